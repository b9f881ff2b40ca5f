#!/usr/bin/env python3
"""Summarises repeated paired benchmark runs (the log bench/repeat.sh writes).

Rows of the form "key | playshell figures | LOVE figures [| ...]" are matched
across runs by key (and by the "scene:" line above them); each figure's
median over the runs is printed, with the median of the per-run ratios
playshell / LOVE and their range. The start-to-exit line of the sprite
benchmark is summarised the same way."""
import re
import statistics
import sys
from collections import OrderedDict


def number(text):
    try:
        return float(text)
    except ValueError:
        return None


def fmt(x):
    if x is None:
        return "-"
    if abs(x) >= 100:
        return "%.0f" % x
    if abs(x) >= 10:
        return "%.1f" % x
    return "%.2f" % x


def main(path):
    rows = OrderedDict()      # (scene, key) -> list of (ps, love) per run
    heads = {}                # (scene, key) -> column names
    loads = []
    scene = ""
    header = None
    for line in open(path, encoding="utf-8", errors="replace"):
        line = line.rstrip("\n")
        m = re.match(r"=== run (\d+) load ([0-9.]+)", line)
        if m:
            loads.append(float(m.group(2)))
            scene = ""
            continue
        m = re.match(r"\s*scene:\s*(\S+)", line)
        if m:
            scene = m.group(1)
            continue
        m = re.search(r"start-to-exit.*playshell (\d+) ms, love 11.4 (\d+) ms", line)
        if m:
            key = ("", "start-to-exit ms")
            rows.setdefault(key, []).append(([float(m.group(1))], [float(m.group(2))]))
            heads[key] = ["ms"]
            continue
        groups = [g.split() for g in line.split("|")]
        if len(groups) < 3 or not groups[0] or len(groups[1]) != len(groups[2]) or not groups[1]:
            continue
        key = " ".join(groups[0])
        ps = [number(x) for x in groups[1]]
        love = [number(x) for x in groups[2]]
        if all(v is None for v in ps + love):
            header = groups[1]
            continue
        if groups[1][0] == "failed" or groups[2][0] == "failed":
            continue
        rows.setdefault((scene, key), []).append((ps, love))
        heads[(scene, key)] = header or ["#%d" % (i + 1) for i in range(len(ps))]
    if loads:
        print("runs: %d, 1-minute load average before each: %s" % (len(loads), ", ".join("%.2f" % l for l in loads)))
    for (scene, key), runs in rows.items():
        cols = []
        for j in range(len(runs[0][0])):
            ps = [r[0][j] for r in runs if r[0][j] is not None]
            love = [r[1][j] for r in runs if r[1][j] is not None]
            if not ps or not love:
                continue
            ratios = [r[0][j] / r[1][j] for r in runs if r[0][j] is not None and r[1][j]]
            name = heads[(scene, key)][j] if j < len(heads[(scene, key)]) else "#%d" % (j + 1)
            text = "%s %s / %s" % (name, fmt(statistics.median(ps)), fmt(statistics.median(love)))
            if ratios and name not in ("live", "draws"):
                text += " ratio %.2f (%.2f - %.2f)" % (statistics.median(ratios), min(ratios), max(ratios))
            cols.append(text)
        label = (scene + " " if scene else "") + key
        print("%-24s n=%d  %s" % (label, len(runs), "; ".join(cols)))


if __name__ == "__main__":
    main(sys.argv[1])
