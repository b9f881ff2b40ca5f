#!/usr/bin/env python3
"""Draws the widget themes: for each theme an RGBA image sheet holding every
frame its widgets use, a switch mask, the sheet's description module and the
theme module, all written into libvex/scripts/widgets/.

    tools/widget-themes.py [OUTDIR]

Every frame is drawn here from signed distance functions (rounded rectangles,
circles, strokes), antialiased over one pixel; nothing is read from anywhere.
The output is committed: run this again after changing a look.
"""
import math
import os
import struct
import sys
import zlib

# --- PNG ----------------------------------------------------------------------


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, width, height, pixels, channels):
    """pixels: bytearray of width*height*channels bytes (4: RGBA, 1: grey)."""
    colour_type = 6 if channels == 4 else 0
    stride = width * channels
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw += pixels[y * stride:(y + 1) * stride]
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


# --- Shapes -------------------------------------------------------------------
# A shape is a signed distance function of a pixel centre (negative inside).


def rrect(x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hw, hh = (x1 - x0) / 2.0, (y1 - y0) / 2.0
    r = min(r, hw, hh)

    def sdf(x, y):
        qx = abs(x - cx) - hw + r
        qy = abs(y - cy) - hh + r
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r
    return sdf


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(shape, width):
    return lambda x, y: abs(shape(x, y)) - width / 2.0


def segment(ax, ay, bx, by, width):
    def sdf(x, y):
        px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
        return math.hypot(px - dx * t, py - dy * t) - width / 2.0
    return sdf


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def everywhere(x, y):
    return -1.0


# --- Paint --------------------------------------------------------------------
# A paint is an RGBA tuple (0-255) or a function of the pixel giving one.


def rgba(hexcode, alpha=255):
    h = hexcode.lstrip("#")
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), alpha)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(4))


def vertical(top, bottom, y0, y1, gloss=False):
    """A gradient from top to bottom; glossy: a brighter upper half."""
    def paint(x, y):
        t = max(0.0, min(1.0, (y - y0) / max(1.0, y1 - y0)))
        c = mix(top, bottom, t)
        if gloss and t < 0.5:
            c = mix(c, (255, 255, 255, c[3]), 0.35 * (1 - t * 2) + 0.1)
        return c
    return paint


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0.0, 0.0, 0.0, 0.0)] * w for _ in range(h)]

    def draw(self, shape, paint):
        for y in range(self.h):
            row = self.px[y]
            for x in range(self.w):
                d = shape(x + 0.5, y + 0.5)
                cover = max(0.0, min(1.0, 0.5 - d))
                if cover <= 0.0:
                    continue
                c = paint(x + 0.5, y + 0.5) if callable(paint) else paint
                a = c[3] / 255.0 * cover
                r0, g0, b0, a0 = row[x]
                na = a + a0 * (1 - a)
                if na <= 0:
                    continue
                row[x] = tuple((c[i] / 255.0 * a + (r0, g0, b0)[i] * a0 * (1 - a)) / na for i in range(3)) + (na,)
        return self

    def rgba(self):
        out = bytearray()
        for row in self.px:
            for r, g, b, a in row:
                out += bytes((int(round(r * 255)), int(round(g * 255)), int(round(b * 255)), int(round(a * 255))))
        return out


# --- Looks ----------------------------------------------------------------------

THEMES = {
    "widget_theme_ios7": dict(
        gloss=False, radius=6, stroke=1.5,
        face=rgba("#ffffff"), faceOver=rgba("#d6e8ff"), edge=rgba("#007aff"),
        accent=rgba("#007aff"), track=rgba("#b8b8bd"), handle=rgba("#ffffff"), handleEdge=rgba("#c8c8cc"),
        off=rgba("#e5e5ea"), bar=rgba("#f7f7f7"), barEdge=rgba("#b2b2b2"), selected=rgba("#007aff", 40),
        field=rgba("#e0e0e6"), icon=rgba("#8e8e93"), wheel=rgba("#ffffff"), text=(0, 0.48, 1), textOver=(0, 0.3, 0.7),
        labelColor=(0, 0.48, 1), emboss=False, font="HelveticaNeue-Light", fontSize=17,
        listBack=(1, 1, 1), line=(0.88, 0.88, 0.9), category=(0.94, 0.94, 0.96), rowOver=(0.85, 0.85, 0.87)),
    "widget_theme_ios": dict(
        gloss=True, radius=9, stroke=1.0,
        face=rgba("#f4f6fa"), faceOver=rgba("#5b8fde"), edge=rgba("#6d7fa0"),
        accent=rgba("#3b7ddd"), track=rgba("#a9b0ba"), handle=rgba("#f2f2f2"), handleEdge=rgba("#8a8f96"),
        off=rgba("#eeeeee"), bar=rgba("#3a3a3a"), barEdge=rgba("#111111"), selected=rgba("#ffffff", 50),
        field=rgba("#c9d1dc"), icon=rgba("#6a6a6a"), wheel=rgba("#f0f0f0"), text=(0.2, 0.3, 0.5), textOver=(1, 1, 1),
        labelColor=(0.2, 0.3, 0.5), emboss=True, font="Helvetica-Bold", fontSize=16,
        listBack=(1, 1, 1), line=(0.85, 0.85, 0.85), category=(0.6, 0.66, 0.72), rowOver=(0.2, 0.45, 0.85)),
    "widget_theme_android": dict(
        gloss=False, radius=3, stroke=1.0,
        face=rgba("#dcdcdc"), faceOver=rgba("#b4b4b4"), edge=rgba("#8c8c8c"),
        accent=rgba("#7a7a7a"), track=rgba("#c4c4c4"), handle=rgba("#eeeeee"), handleEdge=rgba("#7d7d7d"),
        off=rgba("#c8c8c8"), bar=rgba("#4a4a4a"), barEdge=rgba("#2a2a2a"), selected=rgba("#ffffff", 45),
        field=rgba("#e8e8e8"), icon=rgba("#666666"), wheel=rgba("#e6e6e6"), text=(0.1, 0.1, 0.1), textOver=(0, 0, 0),
        labelColor=(0.1, 0.1, 0.1), emboss=False, font="Roboto", fontSize=15,
        listBack=(0.94, 0.94, 0.94), line=(0.75, 0.75, 0.75), category=(0.55, 0.55, 0.55), rowOver=(0.75, 0.75, 0.75)),
    "widget_theme_android_holo_dark": dict(
        gloss=False, radius=2, stroke=1.0,
        face=rgba("#3c3c3c"), faceOver=rgba("#1f6f8b"), edge=rgba("#585858"),
        accent=rgba("#33b5e5"), track=rgba("#555555"), handle=rgba("#33b5e5"), handleEdge=rgba("#0f7fa8"),
        off=rgba("#4a4a4a"), bar=rgba("#1c1c1c"), barEdge=rgba("#33b5e5"), selected=rgba("#33b5e5", 70),
        field=rgba("#2b2b2b"), icon=rgba("#9a9a9a"), wheel=rgba("#262626"), text=(0.9, 0.9, 0.9), textOver=(1, 1, 1),
        labelColor=(0.9, 0.9, 0.9), emboss=False, font="Roboto", fontSize=15,
        listBack=(0.13, 0.13, 0.13), line=(0.25, 0.25, 0.25), category=(0.2, 0.2, 0.2), rowOver=(0.2, 0.71, 0.9)),
    "widget_theme_android_holo_light": dict(
        gloss=False, radius=2, stroke=1.0,
        face=rgba("#e2e2e2"), faceOver=rgba("#9fdcf2"), edge=rgba("#bdbdbd"),
        accent=rgba("#33b5e5"), track=rgba("#c6c6c6"), handle=rgba("#33b5e5"), handleEdge=rgba("#0f7fa8"),
        off=rgba("#d0d0d0"), bar=rgba("#f2f2f2"), barEdge=rgba("#33b5e5"), selected=rgba("#33b5e5", 60),
        field=rgba("#ffffff"), icon=rgba("#888888"), wheel=rgba("#fafafa"), text=(0.15, 0.15, 0.15), textOver=(0, 0, 0),
        labelColor=(0.15, 0.15, 0.15), emboss=False, font="Roboto", fontSize=15,
        listBack=(1, 1, 1), line=(0.85, 0.85, 0.85), category=(0.88, 0.88, 0.88), rowOver=(0.6, 0.86, 0.95)),
}


def fill_paint(t, colour, y0, y1):
    if t["gloss"]:
        return vertical(mix(colour, (255, 255, 255, colour[3]), 0.25), mix(colour, (0, 0, 0, colour[3]), 0.15), y0, y1, True)
    return colour


def panel(t, w, h, face, edge=None, r=None):
    """A rounded panel filling w x h with an outline."""
    r = t["radius"] if r is None else r
    c = Canvas(w, h)
    s = t["stroke"]
    c.draw(rrect(0, 0, w, h, r), fill_paint(t, edge or t["edge"], 0, h))
    c.draw(rrect(s, s, w - s, h - s, max(0, r - s)), fill_paint(t, face, 0, h))
    return c


def cut(canvas, x0, y0, w, h):
    out = Canvas(w, h)
    for y in range(h):
        out.px[y] = canvas.px[y0 + y][x0:x0 + w]
    return out


def nine(prefix, canvas, piece):
    names = [("topLeft", 0, 0), ("topMiddle", 1, 0), ("topRight", 2, 0),
             ("middleLeft", 0, 1), ("middle", 1, 1), ("middleRight", 2, 1),
             ("bottomLeft", 0, 2), ("bottomMiddle", 1, 2), ("bottomRight", 2, 2)]
    return {prefix + n: cut(canvas, i * piece, j * piece, piece, piece) for n, i, j in names}


def track_piece(t, w, h, colour, left, right, vertical_=False):
    """A piece of a track of thickness 4 centred in w x h; rounded at the open ends."""
    c = Canvas(w, h)
    th = 4.0
    if not vertical_:
        x0 = w / 2.0 if left else -4
        x1 = w / 2.0 if right else w + 4
        if left:
            x0 = 2
        if right:
            x1 = w - 2
        c.draw(rrect(x0, h / 2.0 - th / 2, x1, h / 2.0 + th / 2, th / 2), fill_paint(t, colour, h / 2 - 2, h / 2 + 2))
    else:
        y0 = 2 if left else -4
        y1 = h - 2 if right else h + 4
        c.draw(rrect(w / 2.0 - th / 2, y0, w / 2.0 + th / 2, y1, th / 2), colour)
    return c


def knob(t, size, over=False):
    c = Canvas(size, size)
    m = size / 2.0
    if t["handle"] == t["accent"]:  # holo: a dot in a halo
        c.draw(circle(m, m, m - 1), mix(t["accent"], (0, 0, 0, 0), 0.6 if not over else 0.3))
        c.draw(circle(m, m, m * 0.42), t["accent"])
        return c
    c.draw(circle(m, m + 0.8, m - 1), (0, 0, 0, 50))
    c.draw(circle(m, m, m - 1.5), t["handleEdge"])
    face = t["handle"] if not over else mix(t["handle"], (0, 0, 0, 255), 0.12)
    c.draw(circle(m, m, m - 2.5), fill_paint(t, face, 0, size))
    return c


def frames_for(t):
    f = {}
    # Button: a 24 x 24 panel cut into nine 8 x 8 pieces, default and over.
    f.update(nine("button_", panel(t, 24, 24, t["face"]), 8))
    f.update(nine("button_over_", panel(t, 24, 24, t["faceOver"]), 8))
    # Slider: 10 x 10 track pieces, a 28 x 28 handle.
    f["slider_left"] = track_piece(t, 10, 10, t["accent"], True, False)
    f["slider_fill"] = track_piece(t, 10, 10, t["accent"], False, False)
    f["slider_middle"] = track_piece(t, 10, 10, t["track"], False, False)
    f["slider_right"] = track_piece(t, 10, 10, t["track"], False, True)
    f["slider_top"] = track_piece(t, 10, 10, t["track"], True, False, True)
    f["slider_middleVertical"] = track_piece(t, 10, 10, t["track"], False, False, True)
    f["slider_fillVertical"] = track_piece(t, 10, 10, t["accent"], False, False, True)
    f["slider_bottom"] = track_piece(t, 10, 10, t["accent"], False, True, True)
    f["slider_handle"] = knob(t, 28)
    # Switch: background = on part, handle place, off part (2W - H wide).
    W, H = 52, 32
    bw = 2 * W - H
    bg = Canvas(bw, H)
    bg.draw(lambda x, y: -1 if x < W - H / 2.0 else 1, fill_paint(t, t["accent"], 0, H))
    bg.draw(lambda x, y: -1 if x >= W - H / 2.0 else 1, fill_paint(t, t["off"], 0, H))
    f["switch_background"] = bg
    # What shows under (and through) the handle: the on part's paint while on,
    # the off part's while off.
    f["switch_handleBackOn"] = Canvas(H, H).draw(lambda x, y: -1, fill_paint(t, t["accent"], 0, H))
    f["switch_handleBackOff"] = Canvas(H, H).draw(lambda x, y: -1, fill_paint(t, t["off"], 0, H))
    f["switch_overlay"] = Canvas(W, H).draw(ring(rrect(0.75, 0.75, W - 0.75, H - 0.75, H / 2.0), 1.5), t["handleEdge"])
    f["switch_handle"] = knob(t, H)
    f["switch_handleOver"] = knob(t, H, True)
    # Radio and check box, 24 x 24.
    f["radio_off"] = Canvas(24, 24).draw(ring(circle(12, 12, 10), 1.5), t["edge"])
    f["radio_on"] = Canvas(24, 24).draw(ring(circle(12, 12, 10), 1.5), t["accent"]).draw(circle(12, 12, 5.5), t["accent"])
    f["checkbox_off"] = Canvas(24, 24).draw(ring(rrect(2, 2, 22, 22, 4), 1.5), t["edge"])
    on = Canvas(24, 24).draw(rrect(2, 2, 22, 22, 4), t["accent"])
    on.draw(union(segment(7, 12.5, 10.5, 16, 2.5), segment(10.5, 16, 17, 8, 2.5)), (255, 255, 255, 255))
    f["checkbox_on"] = on
    # Stepper: 94 x 29, a minus and a plus half.
    SW, SH = 94, 29

    def stepper(minus_on, plus_on, minus_active, plus_active):
        c = panel(t, SW, SH, t["face"])
        half = SW / 2.0
        if minus_active:
            c.draw(rrect(t["stroke"], t["stroke"], half, SH - t["stroke"], t["radius"]), t["faceOver"])
        if plus_active:
            c.draw(rrect(half, t["stroke"], SW - t["stroke"], SH - t["stroke"], t["radius"]), t["faceOver"])
        c.draw(lambda x, y: -1 if abs(x - half) < 0.5 and 2 < y < SH - 2 else 1, t["edge"])
        dim = mix(t["accent"], (0, 0, 0, 0), 0.7)
        c.draw(segment(half / 2 - 6, SH / 2.0, half / 2 + 6, SH / 2.0, 2), t["accent"] if minus_on else dim)
        px = half * 1.5
        plus = union(segment(px - 6, SH / 2.0, px + 6, SH / 2.0, 2), segment(px, SH / 2.0 - 6, px, SH / 2.0 + 6, 2))
        c.draw(plus, t["accent"] if plus_on else dim)
        return c
    f["stepper_default"] = stepper(True, True, False, False)
    f["stepper_noMinus"] = stepper(False, True, False, False)
    f["stepper_noPlus"] = stepper(True, False, False, False)
    f["stepper_minusActive"] = stepper(True, True, True, False)
    f["stepper_plusActive"] = stepper(True, True, False, True)
    # Spinner: twelve spokes fading round, 40 x 40.
    sp = Canvas(40, 40)
    for i in range(12):
        a = i / 12.0 * 2 * math.pi
        alpha = int(40 + 215 * i / 11.0)
        col = t["accent"][:3] + (alpha,)
        sp.draw(segment(20 + 9 * math.sin(a), 20 - 9 * math.cos(a), 20 + 17 * math.sin(a), 20 - 17 * math.cos(a), 3.5), col)
    f["spinner"] = sp
    # Progress view: outer 6 x 10 pieces, inner 4 x 6 pieces.
    outer = panel(t, 18, 10, t["off"], t["track"], 5)
    f["progress_outerLeft"] = cut(outer, 0, 0, 6, 10)
    f["progress_outerMiddle"] = cut(outer, 6, 0, 6, 10)
    f["progress_outerRight"] = cut(outer, 12, 0, 6, 10)
    inner = Canvas(12, 6).draw(rrect(0, 0, 12, 6, 3), fill_paint(t, t["accent"], 0, 6))
    f["progress_innerLeft"] = cut(inner, 0, 0, 4, 6)
    f["progress_innerMiddle"] = cut(inner, 4, 0, 4, 6)
    f["progress_innerRight"] = cut(inner, 8, 0, 4, 6)
    # Segmented control: 8 x 29 pieces and a 1 x 29 divider.
    seg = panel(t, 24, 29, t["face"])
    segSel = panel(t, 24, 29, t["accent"] if not t["gloss"] else t["faceOver"])
    for name, canvas in (("", seg), ("Selected", segSel)):
        f["segment_left" + name] = cut(canvas, 0, 0, 8, 29)
        f["segment_middle" + name] = cut(canvas, 8, 0, 8, 29)
        f["segment_right" + name] = cut(canvas, 16, 0, 8, 29)
    f["segment_divider"] = Canvas(1, 29).draw(everywhere, t["edge"])
    # Search field: 15 x 30 edges and middle, 14 x 14 icons.
    sf = panel(t, 45, 30, t["field"], t["field"], 10 if not t["gloss"] else 15)
    f["search_left"] = cut(sf, 0, 0, 15, 30)
    f["search_middle"] = cut(sf, 15, 0, 15, 30)
    f["search_right"] = cut(sf, 30, 0, 15, 30)
    f["search_magnifyingGlass"] = Canvas(14, 14).draw(
        union(ring(circle(6, 6, 4.5), 1.6), segment(9.3, 9.3, 13, 13, 2)), t["icon"])
    cancel = Canvas(14, 14).draw(circle(7, 7, 7), t["icon"])
    cancel.draw(union(segment(4.5, 4.5, 9.5, 9.5, 1.5), segment(9.5, 4.5, 4.5, 9.5, 1.5)), (255, 255, 255, 255))
    f["search_cancel"] = cancel
    # Tab bar: a 25 x 52 background and 10 x 52 selected-tab pieces.
    tb = Canvas(25, 52).draw(everywhere, fill_paint(t, t["bar"], 0, 52))
    tb.draw(lambda x, y: -1 if y < 1 else 1, t["barEdge"])
    f["tabBar_background"] = tb
    tsel = Canvas(30, 52).draw(rrect(2, 3, 28, 49, 4), t["selected"])
    if t["barEdge"] == t["accent"]:  # holo: an underline
        tsel.draw(lambda x, y: -1 if y > 48 else 1, t["accent"])
    f["tabBar_selectedLeft"] = cut(tsel, 0, 0, 10, 52)
    f["tabBar_selectedMiddle"] = cut(tsel, 10, 0, 10, 52)
    f["tabBar_selectedRight"] = cut(tsel, 20, 0, 10, 52)
    # Picker wheel: 8-wide strips of the wheel's 222 height.
    PH, RH = 222, 40
    mid0, mid1 = PH / 2.0 - RH / 2.0, PH / 2.0 + RH / 2.0
    f["picker_background"] = Canvas(8, PH).draw(everywhere, fill_paint(t, t["wheel"], 0, PH))
    ov = Canvas(8, PH)
    ov.draw(lambda x, y: -1 if y < mid0 else 1, vertical(t["wheel"][:3] + (230,), t["wheel"][:3] + (60,), 0, mid0))
    ov.draw(lambda x, y: -1 if y > mid1 else 1, vertical(t["wheel"][:3] + (60,), t["wheel"][:3] + (230,), mid1, PH))
    ov.draw(lambda x, y: -1 if abs(y - mid0) < 0.5 or abs(y - mid1) < 0.5 else 1, t["track"])
    if t["gloss"]:
        ov.draw(lambda x, y: -1 if mid0 < y < mid1 else 1, vertical((120, 140, 200, 90), (60, 80, 160, 90), mid0, mid1, True))
    f["picker_overlay"] = ov
    f["picker_separator"] = Canvas(2, PH).draw(everywhere, t["track"][:3] + (120,))
    border = panel(t, 24, 24, (0, 0, 0, 0), t["track"], 4)
    f.update(nine("picker_", border, 8))
    f["picker_topFade"] = Canvas(8, 40).draw(everywhere, vertical(t["wheel"][:3] + (255,), t["wheel"][:3] + (0,), 0, 40))
    f["picker_bottomFade"] = Canvas(8, 40).draw(everywhere, vertical(t["wheel"][:3] + (0,), t["wheel"][:3] + (255,), 0, 40))
    f["picker_middleSpanTop"] = Canvas(8, 2).draw(lambda x, y: -1 if y < 1 else 1, t["track"])
    f["picker_middleSpanBottom"] = Canvas(8, 2).draw(lambda x, y: -1 if y > 1 else 1, t["track"])
    # Scroll bar: 5 x 5 pieces of a rounded dark bar.
    sb = Canvas(5, 15).draw(rrect(0, 0, 5, 15, 2.5), (0, 0, 0, 128))
    f["scrollBar_top"] = cut(sb, 0, 0, 5, 5)
    f["scrollBar_middle"] = cut(sb, 0, 5, 5, 5)
    f["scrollBar_bottom"] = cut(sb, 0, 10, 5, 5)
    return f


def pack(frames, width=512, pad=2):
    """Shelf packing, tallest first; returns placements and the sheet height."""
    order = sorted(frames, key=lambda n: (-frames[n].h, n))
    x = y = shelf = pad
    place = {}
    for name in order:
        c = frames[name]
        if x + c.w + pad > width:
            x, y = pad, y + shelf + pad
            shelf = 0
        place[name] = (x, y)
        x += c.w + pad
        shelf = max(shelf, c.h)
    height = y + shelf + pad
    return place, height


def lua_colour(c):
    return "{ %s }" % ", ".join(("%g" % v) for v in c)


def theme_module(name, t):
    sheet = name + ".png"
    data = name + "_sheet"
    common = 'sheet = "%s", data = "%s"' % (sheet, data)
    nineNames = ["topLeft", "topMiddle", "topRight", "middleLeft", "middle", "middleRight",
                 "bottomLeft", "bottomMiddle", "bottomRight"]
    btn = ",\n\t\t".join('%sFrame = "button_%s", %sOverFrame = "button_over_%s"' % (n, n, n, n) for n in nineNames)
    pick = ",\n\t\t".join('%sFrame = "picker_%s"' % (n, n) for n in nineNames)
    label = lua_colour(t["text"])
    over = lua_colour(t["textOver"])
    return """-- The "%(name)s" widget theme (drawn by tools/widget-themes.py).
local theme = {}
local native = native or {}
local font, fontBold = native.systemFont, native.systemFontBold

theme.button = {
\t%(common)s, width = 180, height = 40, font = font, fontSize = %(fontSize)d,
\tlabelColor = { default = %(label)s, over = %(over)s }, emboss = %(emboss)s,
\t\t%(btn)s,
}

theme.slider = {
\t%(common)s, width = 200, height = 200, frameWidth = 10, frameHeight = 10, handleWidth = 28, handleHeight = 28,
\tleftFrame = "slider_left", middleFrame = "slider_middle", rightFrame = "slider_right", fillFrame = "slider_fill",
\ttopFrame = "slider_top", middleVerticalFrame = "slider_middleVertical", bottomFrame = "slider_bottom",
\tfillVerticalFrame = "slider_fillVertical", handleFrame = "slider_handle",
}

local onOff = {
\t%(common)s, width = 52, height = 32, offDirection = "right",
\tbackgroundFrame = "switch_background", backgroundWidth = 72, backgroundHeight = 32,
\toverlayFrame = "switch_overlay", overlayWidth = 52, overlayHeight = 32,
\thandleDefaultFrame = "switch_handle", handleOverFrame = "switch_handleOver",
\thandleBackOnFrame = "switch_handleBackOn", handleBackOffFrame = "switch_handleBackOff",
\tmask = "%(name)s_switch_mask.png",
}
theme.switch = {
\tonOff = onOff,
\tradio = { %(common)s, width = 24, height = 24, frameOff = "radio_off", frameOn = "radio_on" },
\tcheckbox = { %(common)s, width = 24, height = 24, frameOff = "checkbox_off", frameOn = "checkbox_on" },
}
for k, v in pairs(onOff) do
\ttheme.switch[k] = v
end

theme.stepper = {
\t%(common)s, width = 94, height = 29,
\tdefaultFrame = "stepper_default", noMinusFrame = "stepper_noMinus", noPlusFrame = "stepper_noPlus",
\tminusActiveFrame = "stepper_minusActive", plusActiveFrame = "stepper_plusActive",
}

theme.spinner = {
\t%(common)s, width = 40, height = 40, startFrame = "spinner", count = 1, time = 1000, deltaAngle = 30, incrementEvery = 80,
}

theme.progressView = {
\t%(common)s, fillXOffset = 2, fillYOffset = 2, fillWidth = 4, fillHeight = 6, fillOuterWidth = 6, fillOuterHeight = 10,
\tfillOuterLeftFrame = "progress_outerLeft", fillOuterMiddleFrame = "progress_outerMiddle",
\tfillOuterRightFrame = "progress_outerRight", fillInnerLeftFrame = "progress_innerLeft",
\tfillInnerMiddleFrame = "progress_innerMiddle", fillInnerRightFrame = "progress_innerRight",
}

theme.segmentedControl = {
\t%(common)s, width = 8, height = 29, dividerFrameWidth = 1, dividerFrameHeight = 29,
\tlabelSize = %(segSize)d, labelFont = font, labelColor = { default = %(segLabel)s, over = %(segOver)s }, emboss = %(emboss)s,
\tleftSegmentFrame = "segment_left", leftSegmentSelectedFrame = "segment_leftSelected",
\trightSegmentFrame = "segment_right", rightSegmentSelectedFrame = "segment_rightSelected",
\tmiddleSegmentFrame = "segment_middle", middleSegmentSelectedFrame = "segment_middleSelected",
\tdividerFrame = "segment_divider",
}

theme.searchField = {
\t%(common)s, width = 150, height = 30, edgeWidth = 15, edgeHeight = 30,
\tmagnifyingGlassFrameWidth = 14, magnifyingGlassFrameHeight = 14, cancelFrameWidth = 14, cancelFrameHeight = 14,
\ttextFieldWidth = 110, textFieldHeight = 20,
\tleftFrame = "search_left", middleFrame = "search_middle", rightFrame = "search_right",
\tmagnifyingGlassFrame = "search_magnifyingGlass", cancelFrame = "search_cancel",
}

theme.tabBar = {
\t%(common)s, height = 52, backgroundFrameWidth = 25, backgroundFrameHeight = 52,
\ttabSelectedFrameWidth = 10, tabSelectedFrameHeight = 52,
\tdefaultLabelFont = font, defaultLabelSize = 10, defaultLabelColor = { default = %(tabLabel)s, over = %(tabOver)s },
\tbackgroundFrame = "tabBar_background", tabSelectedLeftFrame = "tabBar_selectedLeft",
\ttabSelectedMiddleFrame = "tabBar_selectedMiddle", tabSelectedRightFrame = "tabBar_selectedRight",
}

theme.pickerWheel = {
\t%(common)s, width = 320, height = 222, rowHeight = 40, font = fontBold, fontSize = 20,
\tfontColor = %(pickFaint)s, fontColorSelected = %(pickText)s, columnColor = %(pickColumn)s,
\tbackgroundFrame = "picker_background", backgroundFrameWidth = 8, backgroundFrameHeight = 222,
\toverlayFrame = "picker_overlay", overlayFrameWidth = 8, overlayFrameHeight = 222,
\tseperatorFrame = "picker_separator", seperatorFrameWidth = 2, seperatorFrameHeight = 222,
\ttopFadeFrame = "picker_topFade", bottomFadeFrame = "picker_bottomFade",
\tmiddleSpanTopFrame = "picker_middleSpanTop", middleSpanBottomFrame = "picker_middleSpanBottom",
\tmiddleSpanOffset = 0, borderFrameWidth = 8, borderFrameHeight = 8,
\t\t%(pick)s,
}

theme.tableView = {
\t%(common)s,
\tbackgroundColor = %(listBack)s, lineColor = %(line)s, categoryColor = %(category)s,
\trowColor = { default = %(listBack)s, over = %(rowOver)s },
}

theme.scrollBar = {
\t%(common)s, width = 5, height = 5, frameWidth = 5, frameHeight = 5,
\ttopFrame = "scrollBar_top", middleFrame = "scrollBar_middle", bottomFrame = "scrollBar_bottom",
}

return theme
""" % dict(name=name, common=common, font=t["font"], fontSize=t["fontSize"], label=label, over=over,
           emboss="true" if t["emboss"] else "false", btn=btn, pick=pick,
           segSize=13 if name == "widget_theme_ios7" else 12,
           segLabel=lua_colour(t["labelColor"]), segOver=lua_colour((1, 1, 1) if not t["gloss"] else t["textOver"]),
           tabLabel=lua_colour(t["icon"][i] / 255.0 for i in range(3)) if t["bar"][0] > 128 else lua_colour((0.8, 0.8, 0.8)),
           tabOver=lua_colour(t["accent"][i] / 255.0 for i in range(3)) if t["bar"][0] > 128 or t["barEdge"] == t["accent"]
           else lua_colour((1, 1, 1)),
           pickText=lua_colour(t["text"] if t["wheel"][0] < 128 else (0, 0, 0)),
           pickFaint=lua_colour((0.55, 0.55, 0.55)),
           pickColumn=lua_colour(t["wheel"][i] / 255.0 for i in range(3)),
           listBack=lua_colour(t["listBack"]), line=lua_colour(t["line"]), category=lua_colour(t["category"]),
           rowOver=lua_colour(t["rowOver"]))


def frames_module(place, frames, width, height):
    # Every theme draws the same frames at the same places: one module holds
    # the layout, and each theme's sheet module makes its own copy of it.
    names = sorted(frames)
    lines = []
    index = []
    for i, n in enumerate(names, 1):
        x, y = place[n]
        lines.append("\t\t\t{ x = %d, y = %d, width = %d, height = %d }, -- %s" % (x, y, frames[n].w, frames[n].h, n))
        index.append('\t\t["%s"] = %d,' % (n, i))
    return """-- The frames of every widget theme's sheet (drawn by tools/widget-themes.py):
-- a function making a fresh sheet-information table.
return function()
\tlocal SheetInfo = {}

\tSheetInfo.sheet = {
\t\tframes = {
%(frames)s
\t\t},
\t\tsheetContentWidth = %(w)d,
\t\tsheetContentHeight = %(h)d,
\t}

\tSheetInfo.frameIndex = {
%(index)s
\t}

\tfunction SheetInfo:getSheet()
\t\treturn self.sheet
\tend

\tfunction SheetInfo:getFrameIndex(name)
\t\treturn self.frameIndex[name]
\tend

\treturn SheetInfo
end
""" % dict(frames="\n".join(lines), index="\n".join(index), w=width, h=height)


def sheet_module(name):
    return """-- The frames of %(png)s (drawn by tools/widget-themes.py).
return require("widget_theme_frames")()
""" % dict(png=name + ".png")


def switch_mask(path):
    # A mask of the 52 x 32 switch: white inside its rounded outline, a black
    # border of at least 3 pixels, the size a multiple of 4.
    W, H, B = 60, 40, 4
    shape = rrect(B, B, B + 52, B + 32, 16)
    px = bytearray()
    for y in range(H):
        for x in range(W):
            px.append(int(round(255 * max(0.0, min(1.0, 0.5 - shape(x + 0.5, y + 0.5))))))
    write_png(path, W, H, px, 1)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "libvex", "scripts", "widgets")
    images = os.path.join(out, "images")
    os.makedirs(images, exist_ok=True)
    shared_layout = None
    for name, t in sorted(THEMES.items()):
        frames = frames_for(t)
        place, height = pack(frames)
        width = 512
        sheet = Canvas(width, height)
        for n, c in frames.items():
            x0, y0 = place[n]
            # Each frame with its edge pixels repeated one pixel outwards, so
            # that a stretched frame does not blend in its transparent border.
            for y in range(-1, c.h + 1):
                src = c.px[min(max(y, 0), c.h - 1)]
                row = [src[0]] + list(src) + [src[-1]]
                sheet.px[y0 + y][x0 - 1:x0 + c.w + 1] = row
        write_png(os.path.join(images, name + ".png"), width, height, sheet.rgba(), 4)
        switch_mask(os.path.join(images, name + "_switch_mask.png"))
        layout = frames_module(place, frames, width, height)
        if shared_layout is None:
            shared_layout = layout
            with open(os.path.join(out, "widget_theme_frames.lua"), "w") as f:
                f.write(layout)
        elif layout != shared_layout:
            sys.exit("%s: its frames differ from the other themes'" % name)
        with open(os.path.join(out, name + "_sheet.lua"), "w") as f:
            f.write(sheet_module(name))
        with open(os.path.join(out, name + ".lua"), "w") as f:
            f.write(theme_module(name, t))
        print("%s: %d frames, %d x %d" % (name, len(frames), width, height))


if __name__ == "__main__":
    main()
