#!/usr/bin/env python3
"""Checks docs/ against the API the engine gives a game.

Runs playshell on tests/docs/api_walk, which lists every key of every library
table, the properties each kind of object lists and the public keys of each
widget, then checks that
  - every library key appears in docs/ as `lib.key` (`Runtime:key` for
    Runtime; an `al` constant may also appear bare in docs/audio.md),
  - every object property and widget key appears in a code span of docs/,
  - every reference heading (### or ####) that names `lib.name(...)`, `lib.name`
    or `kind:method(...)` names something that exists: a library key, or a
    method of a representative object of that kind (the kinds api_walk makes).

  check_api_docs.py PLAYSHELL SOURCE_DIR WORK_DIR [--self-test]

--self-test also checks that the check fails when a documented name is
removed from a copy of docs/ and when a heading names an API that is gone.
"""
import os
import re
import shutil
import subprocess
import sys

# Identity fields of library tables made by the plug-in library class,
# documented once for all libraries by the sentence below.
IDENTITY_KEYS = {"name", "publisherId", "version", "revision"}
IDENTITY_SENTENCE = "`name`, `publisherId`, `version` and `revision`"
HEADING = re.compile(r"^#{3,4}\s+`?([A-Za-z_]\w*)([.:])([A-Za-z_]\w*)`?\s*(\(|$|`)")
CODE_SPAN = re.compile(r"`([^`\n]+)`")
WORD = re.compile(r"[A-Za-z_]\w*")


def read_docs(docs_dir):
    texts = {}
    for root, _, files in os.walk(docs_dir):
        for name in sorted(files):
            if name.endswith(".md"):
                path = os.path.join(root, name)
                with open(path, encoding="utf-8") as f:
                    texts[os.path.relpath(path, docs_dir)] = f.read()
    return texts


def headings(texts):
    found = []
    for file, text in texts.items():
        in_code = False
        for number, line in enumerate(text.split("\n"), 1):
            if line.startswith("```"):
                in_code = not in_code
            if in_code:
                continue
            m = HEADING.match(line)
            if m:
                found.append((file, number, m.group(1), m.group(2), m.group(3), m.group(4) == "("))
    return found


def walk(playshell, source_dir, work_dir, methods):
    game = os.path.join(work_dir, "api_walk")
    shutil.rmtree(game, ignore_errors=True)
    shutil.copytree(os.path.join(source_dir, "tests", "docs", "api_walk"), game)
    with open(os.path.join(game, "methods.txt"), "w") as f:
        for kind, name in sorted(methods):
            f.write("%s %s\n" % (kind, name))
    run = subprocess.run([playshell, "--headless", "--frames", "1", "--data", os.path.join(work_dir, "data"), game],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
    records = []
    for line in run.stdout.split("\n"):
        m = re.match(r"^playshell\[\d+\] (LIB|PROP|WIDGET|METHOD|WALK) ?(.*)$", line)
        if m:
            records.append((m.group(1), m.group(2).split()))
    if ("WALK", ["DONE"]) not in records:
        sys.exit("check_api_docs: the API walk did not finish:\n" + run.stdout)
    return records


def check(playshell, source_dir, work_dir, docs_dir):
    texts = read_docs(docs_dir)
    everything = "\n".join(texts.values())
    words = set()
    for span in CODE_SPAN.findall(everything):
        words.update(WORD.findall(span))
    for text in texts.values():  # words of fenced code blocks count as code too
        for block in re.findall(r"```.*?```", text, re.S):
            words.update(WORD.findall(block))
    heads = headings(texts)
    methods = {(h[2], h[4]) for h in heads if h[3] == ":"}
    # Library keys a heading names are also looked up by indexing (a library
    # may answer some keys through its metatable, which pairs() does not list).
    methods |= {("lib:" + h[2], h[4]) for h in heads if h[3] == "."}
    records = walk(playshell, source_dir, work_dir, methods)

    library = {}
    problems = []
    for kind, fields in records:
        if kind == "LIB":
            lib, key, type_ = fields
            library[(lib, key)] = type_
            names = ["%s.%s" % (lib, key), "%s:%s" % (lib, key)]
            if key in IDENTITY_KEYS and type_ in ("string", "number") and IDENTITY_SENTENCE in everything:
                continue
            if not any(n in everything for n in names):
                if not (lib == "al" and key in words and "`%s`" % key in texts.get("audio.md", "")):
                    problems.append("undocumented: %s.%s (%s)" % (lib, key, type_))
        elif kind in ("PROP", "WIDGET"):
            owner, key = fields
            if key not in words:
                problems.append("undocumented: %s property `%s` of %s" % (kind.lower(), key, owner))
    answers = {(f[0], f[1]): f[2] for k, f in records if k == "METHOD"}
    for file, number, owner, sep, name, call in heads:
        where = "docs/%s:%d" % (file, number)
        if sep == ".":
            libs = {lib for lib, _ in library}
            if owner not in libs:
                continue  # e.g. event.phase, a field of an event table
            type_ = library.get((owner, name)) or answers.get(("lib:" + owner, name))
            if type_ in (None, "nil"):
                problems.append("%s: %s.%s is documented but does not exist" % (where, owner, name))
            elif call and type_ != "function":
                problems.append("%s: %s.%s is documented as a function but is a %s" % (where, owner, name, type_))
        else:
            answer = answers.get((owner, name))
            if answer == "unknown-kind":
                problems.append("%s: unknown object kind '%s' in %s:%s (api_walk makes no such object)"
                                % (where, owner, owner, name))
            elif answer != "yes":
                problems.append("%s: %s:%s is documented but is not a method of a %s" % (where, owner, name, owner))
    return problems


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    playshell, source_dir, work_dir = sys.argv[1:4]
    os.makedirs(work_dir, exist_ok=True)
    docs_dir = os.path.join(source_dir, "docs")
    problems = check(playshell, source_dir, work_dir, docs_dir)
    for p in problems:
        print(p)
    if problems:
        print("check_api_docs: %d problem(s)" % len(problems))
        return 1
    print("check_api_docs: every API name is documented and every documented name exists")
    if "--self-test" in sys.argv[4:]:
        copy = os.path.join(work_dir, "docs-copy")
        # A library function removed from the docs is found undocumented.
        shutil.rmtree(copy, ignore_errors=True)
        shutil.copytree(docs_dir, copy)
        for root, _, files in os.walk(copy):
            for name in files:
                if not name.endswith(".md"):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text.replace("display.newRect", "display.removedName"))
        removed = check(playshell, source_dir, work_dir, copy)
        if not any("undocumented: display.newRect " in p for p in removed):
            print("self-test: removing display.newRect from the docs was not noticed")
            return 1
        # A heading for an API that is gone is found, for a library and a method.
        with open(os.path.join(copy, "gone.md"), "w") as f:
            f.write("### display.newRect()\n\n### `display.newGone( x )`\n\n### object:spinAround( n )\n")
        gone = check(playshell, source_dir, work_dir, copy)
        if not any("display.newGone is documented but does not exist" in p for p in gone) or \
           not any("object:spinAround is documented" in p for p in gone):
            print("self-test: a heading naming an API that is gone was not noticed")
            return 1
        print("check_api_docs: self-test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
