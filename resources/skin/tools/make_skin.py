#!/usr/bin/env python3
"""Writes the panel's skin as SVG files beside this folder.

The SVGs are the sources the program bundles; this script exists because the
fader scales, the meter strip and the brushed backgrounds are easier to keep
exact (tick rows where the thumb lands, one line per pixel row) as arithmetic
than by hand. Edit here and rerun, or edit an SVG directly for a one-off change.

    python3 resources/skin/tools/make_skin.py
"""
import math
import os
import random

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

# Palette: dark blue-grey metal, cyan light.
INK = "#07090c"
BAR_TOP, BAR_BOTTOM = "#343c48", "#181d25"
LIT_TOP, LIT_BOTTOM = "#1f6774", "#0f3a44"
LIT_ZONE_TOP, LIT_ZONE_BOTTOM = "#2f93a4", "#17606d"
CYAN = "#19d3e6"
CYAN_HOT = "#8af5ff"
TYPE_LIT_TOP, TYPE_LIT_BOTTOM = "#17a5ab", "#0b6d72"  # around the popup's selection colour (13,133,138)
TICK_MINOR, TICK_MAJOR, TICK_ZERO = "#56626f", "#c3ced9", "#5fe6f3"


def svg(w, h, body, defs=""):
    d = f"<defs>{defs}</defs>\n" if defs else ""
    return (f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
            f'width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n{d}{body}</svg>\n')


def vgrad(gid, stops):
    s = "".join(f'<stop offset="{o}" stop-color="{c}"/>' for o, c in stops)
    return f'<linearGradient id="{gid}" x1="0" y1="0" x2="0" y2="1">{s}</linearGradient>'


def rgrad(gid, cx, cy, r, stops):
    s = "".join(f'<stop offset="{o}" stop-color="{c}"/>' for o, c in stops)
    return (f'<radialGradient id="{gid}" gradientUnits="userSpaceOnUse" cx="{cx}" cy="{cy}" '
            f'r="{r}" fx="{cx}" fy="{cy}">{s}</radialGradient>')


def rect(x, y, w, h, fill, extra=""):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{fill}" {extra}/>\n'


def write(name, text):
    with open(os.path.join(OUT, name), "w", encoding="utf-8") as f:
        f.write(text)


# ---- tiny pixel font (3 x 5) for printed scales: crisp at 1x and 2x -------
PIXEL_FONT = {
    "0": ["###", "#.#", "#.#", "#.#", "###"],
    "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["###", "..#", "###", "#..", "###"],
    "3": ["###", "..#", ".##", "..#", "###"],
    "4": ["#.#", "#.#", "###", "..#", "..#"],
    "5": ["###", "#..", "###", "..#", "###"],
    "6": ["###", "#..", "###", "#.#", "###"],
    "7": ["###", "..#", ".#.", ".#.", ".#."],
    "8": ["###", "#.#", "###", "#.#", "###"],
    "9": ["###", "#.#", "###", "..#", "###"],
    "+": ["...", ".#.", "###", ".#.", "..."],
    "-": ["...", "...", "###", "...", "..."],
    "d": ["..#", "..#", "###", "#.#", "###"],
    "B": ["##.", "#.#", "##.", "#.#", "##."],
}


def pixel_text_width(text):
    return 4 * len(text) - 1


def pixel_text(text, x, y, fill):
    """Top-left at (x, y); one rect per lit run of a glyph row."""
    out = []
    for ch in text:
        rows = PIXEL_FONT[ch]
        for ry, row in enumerate(rows):
            cx = 0
            while cx < 3:
                if row[cx] == "#":
                    run = cx
                    while run < 3 and row[run] == "#":
                        run += 1
                    out.append(rect(x + cx, y + ry, run - cx, 1, fill))
                    cx = run
                else:
                    cx += 1
        x += 4
    return "".join(out)


# ---- stroke digits for the slot pictures (box 4 wide, 7 high) -------------
STROKE_DIGITS = {
    "1": [[(1, 1.2), (2.3, 0), (2.3, 7)], [(1, 7), (3.6, 7)]],
    "2": [[(0.3, 1.4), (1.2, 0.2), (2.8, 0.2), (3.7, 1.3), (3.5, 2.8), (0.3, 7), (3.8, 7)]],
    "3": [[(0.3, 0.2), (3.6, 0.2), (1.6, 3.1), (2.8, 3.2), (3.8, 4.4), (3.6, 6.1), (2.4, 7), (1.1, 7), (0.2, 6.1)]],
    "4": [[(2.9, 7), (2.9, 0), (0.2, 5), (3.9, 5)]],
    "5": [[(3.6, 0.2), (0.7, 0.2), (0.4, 3.2), (1.6, 2.7), (2.9, 2.9), (3.8, 4.2), (3.6, 6.2), (2.4, 7), (1.1, 7), (0.2, 6.2)]],
    "6": [[(3.3, 0.4), (1.8, 0.2), (0.6, 1.6), (0.2, 4.5), (0.7, 6.5), (2.1, 7), (3.4, 6.3), (3.8, 4.8), (3.1, 3.4), (1.8, 3.1), (0.4, 4.0)]],
    "7": [[(0.2, 0.2), (3.8, 0.2), (1.5, 7)]],
}


def stroke_digit(d, x, y, scale, color, width):
    out = []
    for line in STROKE_DIGITS[d]:
        pts = " ".join(f"{x + px * scale:.2f},{y + py * scale:.2f}" for px, py in line)
        out.append(f'<polyline points="{pts}" fill="none" stroke="{color}" stroke-width="{width}" '
                   f'stroke-linecap="round" stroke-linejoin="round"/>\n')
    return "".join(out)


# ---- value bars (64 x 14): zones are columns 0..10, 11..51, 52..63 --------
def arrow_left(fill):
    return f'<polygon points="3,7 8,3.5 8,10.5" fill="{fill}"/>\n'


def arrow_right(fill):
    return f'<polygon points="61,7 56,3.5 56,10.5" fill="{fill}"/>\n'


def bar_body(gid, top, bottom, border):
    defs = vgrad(gid, [(0, top), (1, bottom)])
    body = (rect(0, 0, 64, 14, INK)
            + f'<rect x="0.5" y="0.5" width="63" height="13" rx="2" fill="url(#{gid})" stroke="{border}"/>\n'
            + rect(2, 1, 60, 1, "#ffffff", 'fill-opacity="0.10"'))
    return defs, body


def zone_dividers(dark, light):
    return (rect(11, 2, 1, 10, dark) + rect(12, 2, 1, 10, light, 'fill-opacity="0.10"')
            + rect(51, 2, 1, 10, dark) + rect(52, 2, 1, 10, light, 'fill-opacity="0.10"'))


def lit_zone(x, w, gid):
    return f'<rect x="{x}" y="1" width="{w}" height="12" fill="url(#{gid})"/>\n'


def value_bars():
    defs, body = bar_body("b", BAR_TOP, BAR_BOTTOM, "#0b0e13")
    write("137-value-bar-idle.svg", svg(64, 14, body + zone_dividers("#0a0d11", "#ffffff")
                                        + arrow_left("#6e7d8c") + arrow_right("#6e7d8c"), defs))
    lit_defs, lit = bar_body("b", LIT_TOP, LIT_BOTTOM, "#08262d")
    lit_defs += vgrad("z", [(0, LIT_ZONE_TOP), (1, LIT_ZONE_BOTTOM)])
    left_zone, right_zone = lit_zone(1, 10, "z"), lit_zone(52, 11, "z")
    dims = "#7fd2de"
    write("135-value-bar-left.svg", svg(64, 14, lit + left_zone + zone_dividers("#062027", "#ffffff")
                                        + arrow_left("#f0fdff") + arrow_right(dims), lit_defs))
    write("136-value-bar-right.svg", svg(64, 14, lit + right_zone + zone_dividers("#062027", "#ffffff")
                                         + arrow_left(dims) + arrow_right("#f0fdff"), lit_defs))
    write("134-value-bar-both.svg", svg(64, 14, lit + zone_dividers("#062027", "#ffffff")
                                        + arrow_left("#d8f8fc") + arrow_right("#d8f8fc"), lit_defs))
    flat = rect(0, 0, 64, 14, "#1b1e23") + '<rect x="0.5" y="0.5" width="63" height="13" rx="2" fill="#2a2e34" stroke="#15171b"/>\n'
    write("157-value-bar-disabled.svg", svg(64, 14, flat + arrow_left("#3b4047") + arrow_right("#3b4047")))


def type_bars():
    defs, body = bar_body("b", BAR_TOP, BAR_BOTTOM, "#0b0e13")
    sep = rect(50, 2, 1, 10, "#0a0d11") + rect(51, 2, 1, 10, "#ffffff", 'fill-opacity="0.10"')
    write("138-type-bar-normal.svg", svg(64, 14, body + sep
                                         + '<polygon points="53.5,5 60.5,5 57,9.5" fill="#d4dde6"/>\n', defs))
    defs, body = bar_body("b", TYPE_LIT_TOP, TYPE_LIT_BOTTOM, "#05383b")
    sep = rect(50, 2, 1, 10, "#05383b") + rect(51, 2, 1, 10, "#ffffff", 'fill-opacity="0.18"')
    write("139-type-bar-hover.svg", svg(64, 14, body + sep
                                        + '<polygon points="53.5,5 60.5,5 57,9.5" fill="#06181b"/>\n', defs))


# ---- button bars (82 x 23) with the lamp at the left ----------------------
LAMP_X, LAMP_Y = 10, 11.5


def button_bar(lit):
    defs = vgrad("b", [(0, "#3a4350"), (0.5, "#262d37"), (1, "#171b22")])
    body = (rect(0, 0, 82, 23, INK)
            + '<rect x="0.5" y="0.5" width="81" height="22" rx="3" fill="url(#b)" stroke="#090b0f"/>\n'
            + rect(3, 1, 76, 1, "#ffffff", 'fill-opacity="0.12"')
            + rect(3, 21, 76, 1, "#000000", 'fill-opacity="0.35"'))
    # Lamp bezel.
    body += f'<circle cx="{LAMP_X}" cy="{LAMP_Y}" r="5" fill="#0b0e12"/>\n'
    body += f'<circle cx="{LAMP_X}" cy="{LAMP_Y}" r="5" fill="none" stroke="#ffffff" stroke-opacity="0.08" stroke-width="0.8"/>\n'
    if lit:
        defs += rgrad("glow", LAMP_X, LAMP_Y, 9, [(0, CYAN), (1, "#19d3e6")])
        defs += rgrad("lamp", LAMP_X - 0.8, LAMP_Y - 0.8, 4.2, [(0, CYAN_HOT), (0.55, CYAN), (1, "#0a8a9a")])
        body += f'<circle cx="{LAMP_X}" cy="{LAMP_Y}" r="8" fill="{CYAN}" fill-opacity="0.10"/>\n'
        body += f'<circle cx="{LAMP_X}" cy="{LAMP_Y}" r="3.8" fill="url(#lamp)"/>\n'
    else:
        defs += rgrad("lamp", LAMP_X - 0.8, LAMP_Y - 0.8, 4.2, [(0, "#2f3c43"), (1, "#10171b")])
        body += f'<circle cx="{LAMP_X}" cy="{LAMP_Y}" r="3.8" fill="url(#lamp)"/>\n'
    body += f'<ellipse cx="{LAMP_X - 1}" cy="{LAMP_Y - 1.6}" rx="1.6" ry="0.9" fill="#ffffff" fill-opacity="{0.55 if lit else 0.18}"/>\n'
    return svg(82, 23, body, defs)


# ---- meter segments (11 x 4): one exact colour, nothing else --------------
def segments():
    for name, colour in (("147-segment-black", "#000000"), ("148-segment-green", "#00a537"),
                         ("150-segment-red", "#ae0000"), ("151-segment-yellow", "#dcd200")):
        write(name + ".svg", svg(11, 4, rect(0, 0, 11, 4, colour)))


# ---- thumbs (11 x 25) -----------------------------------------------------
def thumb_cap(top, mid, bottom, border, grip):
    defs = vgrad("t", [(0, top), (0.6, mid), (1, bottom)])
    body = (rect(0, 0, 11, 25, border) + rect(1, 1, 9, 23, "url(#t)")
            + rect(1, 1, 9, 1, "#ffffff", 'fill-opacity="0.6"')
            + rect(2, 3, 7, 1, grip) + rect(2, 21, 7, 1, grip))
    return defs, body


def thumbs():
    defs, body = thumb_cap("#ffffff", "#f4f6f8", "#d3d9df", "#1a1e24", "#aab3bc")
    write("142-thumb-white.svg", svg(11, 25, body, defs))
    defs, body = thumb_cap("#7aeefa", "#35d2e5", "#1397a8", "#05363d", "#0e7f8d")
    write("143-thumb-cyan.svg", svg(11, 25, body, defs))
    # White is the key colour: only whole-pixel rects, and no white anywhere
    # on the cap, so the mask cuts exactly the background.
    defs = vgrad("t", [(0, "#e8413b"), (0.45, "#c81f1c"), (1, "#8e0f0d")])
    body = (rect(0, 0, 11, 25, "#ffffff")
            + rect(2, 0, 7, 1, "#4a0606") + rect(1, 1, 9, 23, "#4a0606") + rect(2, 24, 7, 1, "#4a0606")
            + rect(2, 1, 7, 23, "url(#t)")
            + rect(2, 1, 7, 1, "#f08a86")
            + rect(2, 12, 7, 1, "#2a0303") + rect(2, 13, 7, 1, "#f07e7a")
            + rect(3, 4, 5, 1, "#a51613") + rect(3, 20, 5, 1, "#a51613"))
    write("144-thumb-red-keyed.svg", svg(11, 25, body, defs))


# ---- fader tracks ---------------------------------------------------------
def thumb_centre(position, height):
    """Where the fader puts the thumb centre: 12 + floor(position / 30 x travel)."""
    return 12 + (position * (height - 25)) // 30


def fader_track(w, h, slot_x, labels, label_side):
    defs = vgrad("bg", [(0, "#1d232c"), (1, "#141920")])
    defs += f'<linearGradient id="groove" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="#000000"/><stop offset="1" stop-color="#0b0f14"/></linearGradient>'
    body = rect(0, 0, w, h, "url(#bg)")
    body += rect(0, 0, w, 1, "#ffffff", 'fill-opacity="0.05"')
    top, bottom = thumb_centre(0, h), thumb_centre(30, h)
    # The groove runs a little past both ends of the thumb's travel.
    body += rect(slot_x - 2, top - 6, 4, bottom - top + 13, "#05070a")
    body += rect(slot_x - 1, top - 5, 2, bottom - top + 11, "url(#groove)")
    body += rect(slot_x + 2, top - 6, 1, bottom - top + 13, "#ffffff", 'fill-opacity="0.10"')
    for p in range(31):
        y = thumb_centre(p, h)
        major = p % 5 == 0
        zero = labels[p // 5] == "0" if major else False
        colour = TICK_ZERO if zero else (TICK_MAJOR if major else TICK_MINOR)
        length = 5 if major else 3
        body += rect(slot_x - 7 - (length - 3), y, length, 1, colour)
        body += rect(slot_x + 7, y, length, 1, colour)
        if major:
            text = labels[p // 5]
            tw = pixel_text_width(text)
            tx = slot_x - 11 - tw if label_side == "left" else slot_x + 15
            body += pixel_text(text, tx, y - 2, TICK_ZERO if zero else "#aeb9c4")
    unit_x = 2 if label_side == "left" else slot_x + 15
    body += pixel_text("dB", unit_x, h - 7, "#6b7784")
    return svg(w, h, body, defs)


def fader_tracks():
    band = ["+15", "+10", "+5", "0", "-5", "-10", "-15"]
    write("141-fader-track-band.svg", fader_track(48, 120, 26 + 5, band, "left"))
    channel = ["0", "-5", "-10", "-15", "-20", "-25", "-30"]
    write("140-fader-track-channel.svg", fader_track(49, 160, 14 + 5, channel, "right"))


# ---- meter scale (39 x 160): segments sit at x 4..14, rows 5 + 5i ---------
def meter_scale():
    defs = vgrad("bg", [(0, "#161b22"), (1, "#0f1318")])
    body = rect(0, 0, 39, 160, "url(#bg)") + rect(0, 0, 39, 1, "#ffffff", 'fill-opacity="0.06"')
    body += rect(2, 3, 15, 154, "#020304") + rect(3, 4, 13, 152, "#07090c")
    zone = {**{i: "#5a1414" for i in range(5)}, **{i: "#5a5514" for i in range(5, 10)}}
    for i in range(30):
        y = 5 + 5 * i
        body += rect(4, y, 11, 4, "#101419")  # where the segment lands; covered when it is placed
        body += rect(18, y + 1, 3, 2, "#3d4955")
        body += rect(33, y, 2, 4, zone.get(i, "#14502a"))
    for k in range(7):
        y = 4 + 25 * k  # the gap rows above every fifth segment, and below the last
        body += rect(17, y, 9, 1, "#c3ced9")
    return svg(39, 160, body, defs)


# ---- backgrounds ----------------------------------------------------------
def brushed(w, h, seed, base):
    rnd = random.Random(seed)
    out = [rect(0, 0, w, h, base)]
    for y in range(h):
        a = rnd.random()
        if a < 0.5:
            out.append(rect(0, y, w, 1, "#ffffff", f'fill-opacity="{0.012 + a * 0.03:.3f}"'))
        else:
            out.append(rect(0, y, w, 1, "#000000", f'fill-opacity="{0.02 + (a - 0.5) * 0.06:.3f}"'))
    for _ in range(h // 3):  # longer streaks give the grain its direction
        y, x = rnd.randrange(h), rnd.randrange(w)
        length = rnd.randrange(w // 8, w // 2)
        out.append(rect(x, y, length, 1, "#ffffff", f'fill-opacity="{0.015 + rnd.random() * 0.025:.3f}"'))
    return "".join(out)


def bay(x, y, w, h, rx=6):
    """A shallow recessed area: darker floor, dark top edge, light bottom edge."""
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" fill="#000000" fill-opacity="0.16"/>\n'
            f'<rect x="{x + 0.5}" y="{y + 0.5}" width="{w - 1}" height="{h - 1}" rx="{rx}" fill="none" stroke="#000000" stroke-opacity="0.45"/>\n'
            f'<rect x="{x + 0.5}" y="{y + 1.5}" width="{w - 1}" height="{h - 1}" rx="{rx}" fill="none" stroke="#ffffff" stroke-opacity="0.05"/>\n')


def main_background():
    w, h = 1000, 580
    defs = vgrad("shade", [(0, "#ffffff"), (0.5, "#000000"), (1, "#000000")])
    defs += rgrad("vig", 500, 260, 640, [(0, "#000000"), (1, "#000000")])
    body = brushed(w, h, 145, "#1a2029")
    body += f'<rect x="0" y="0" width="{w}" height="{h}" fill="url(#shade)" fill-opacity="0.05"/>\n'
    # Top strip with the link controls.
    body += rect(0, 0, w, 23, "#000000", 'fill-opacity="0.28"') + rect(0, 23, w, 1, "#000000", 'fill-opacity="0.5"')
    body += rect(0, 24, w, 1, "#ffffff", 'fill-opacity="0.06"')
    # Preset bay, band bay, channel bay; the graph sits below 315.
    body += bay(42, 28, 912, 86)
    body += bay(42, 108, 712, 208)
    body += bay(756, 108, 198, 208)
    body += rect(0, 318, w, h - 318, "#000000", 'fill-opacity="0.25"') + rect(0, 318, w, 1, "#000000", 'fill-opacity="0.5"')
    body += rect(0, 317, w, 1, "#ffffff", 'fill-opacity="0.05"')
    # A thin cyan rule under the top strip ties the panel to its lamps.
    body += rect(0, 23, w, 1, CYAN, 'fill-opacity="0.18"')
    for sx, sy in ((14, 40), (986, 40), (14, 300), (986, 300)):
        body += screw(sx, sy)
    write("145-main-background.svg", svg(w, h, body, defs))


def screw(x, y):
    return (f'<circle cx="{x}" cy="{y}" r="4.5" fill="#0d1116"/>\n'
            f'<circle cx="{x}" cy="{y}" r="3.5" fill="#3a424d"/>\n'
            f'<circle cx="{x - 0.6}" cy="{y - 0.8}" r="2.2" fill="#ffffff" fill-opacity="0.08"/>\n'
            f'<line x1="{x - 2.4}" y1="{y + 1.2}" x2="{x + 2.4}" y2="{y - 1.2}" stroke="#0b0e12" stroke-width="1.1"/>\n')


def search_background():
    w, h = 700, 460
    defs = vgrad("head", [(0, "#232a35"), (1, "#151a21")])
    body = brushed(w, h, 156, "#1a2029")
    body += f'<rect x="0" y="0" width="{w}" height="80" fill="url(#head)" fill-opacity="0.85"/>\n'
    body += rect(0, 80, w, 1, CYAN, 'fill-opacity="0.35"') + rect(0, 81, w, 1, "#000000", 'fill-opacity="0.5"')
    # A faint level trace across the header, the panel's motif.
    pts = " ".join(f"{x},{40 - 14 * math.exp(-((x - 470) / 90) ** 2) + 9 * math.exp(-((x - 180) / 60) ** 2):.1f}"
                   for x in range(0, w + 1, 10))
    body += f'<polyline points="{pts}" fill="none" stroke="{CYAN}" stroke-opacity="0.22" stroke-width="2"/>\n'
    for gx in range(50, w, 50):
        body += rect(gx, 8, 1, 64, "#ffffff", 'fill-opacity="0.03"')
    body += bay(12, 84, 676, 32, 5)
    body += bay(12, 152, 676, 302, 5)
    for sx, sy in ((10, 10), (690, 10)):
        body += screw(sx, sy)
    write("156-search-background.svg", svg(w, h, body, defs))


# ---- slot pictures (64 x 64) ----------------------------------------------
def slot_frame(accent):
    defs = vgrad("f", [(0, "#28303b"), (1, "#12161c")])
    defs += vgrad("scr", [(0, "#001826"), (1, "#000b13")])
    body = (rect(0, 0, 64, 64, "#07090c")
            + '<rect x="0.5" y="0.5" width="63" height="63" rx="5" fill="url(#f)" stroke="#05070a"/>\n'
            + '<rect x="1.5" y="1.5" width="61" height="61" rx="4.5" fill="none" stroke="#ffffff" stroke-opacity="0.08"/>\n'
            + '<rect x="6" y="31" width="52" height="27" rx="2" fill="url(#scr)" stroke="#000000"/>\n')
    for gx in (19, 32, 45):
        body += rect(gx, 32, 1, 25, "#34506a", 'fill-opacity="0.55"')
    body += rect(7, 44, 50, 1, "#34506a", 'fill-opacity="0.8"')
    body += rect(6, 27, 52, 1, accent, 'fill-opacity="0.5"')
    return defs, body


def curve(fn, colour):
    pts = []
    for i in range(0, 51):
        x = 7 + i
        y = 44.5 - fn(i / 50.0) * 11
        pts.append(f"{x},{max(33.0, min(56.0, y)):.2f}")
    return (f'<polyline points="{" ".join(pts)}" fill="none" stroke="{colour}" stroke-opacity="0.35" stroke-width="3" stroke-linejoin="round"/>\n'
            f'<polyline points="{" ".join(pts)}" fill="none" stroke="{colour}" stroke-width="1.3" stroke-linejoin="round"/>\n')


def bell(c, wdt, g):
    return lambda t: g * math.exp(-((t - c) / wdt) ** 2)


def capsule_glyph(x, y):
    """A side-address capsule: grille body, ring and stem."""
    return (f'<rect x="{x}" y="{y}" width="11" height="17" rx="5.5" fill="#9aa6b2" stroke="#0a0d11" stroke-width="1"/>\n'
            + "".join(f'<rect x="{x + 2}" y="{y + 3 + 2.2 * k:.1f}" width="7" height="1" fill="#3c4550"/>\n' for k in range(5))
            + f'<rect x="{x - 1}" y="{y + 13}" width="13" height="2" rx="1" fill="#c9d2db"/>\n'
            + f'<rect x="{x + 4}" y="{y + 17}" width="3" height="5" fill="#6c7884"/>\n')


def star(cx, cy, r, fill):
    pts = []
    for k in range(10):
        a = -math.pi / 2 + k * math.pi / 5
        rr = r if k % 2 == 0 else r * 0.45
        pts.append(f"{cx + rr * math.cos(a):.2f},{cy + rr * math.sin(a):.2f}")
    return f'<polygon points="{" ".join(pts)}" fill="{fill}" stroke="#3b2a00" stroke-width="0.8" stroke-linejoin="round"/>\n'


def slot_pictures():
    capsules = [
        [bell(0.15, 0.12, -0.9), bell(0.7, 0.16, 0.6)],
        [bell(0.55, 0.2, 0.9)],
        [bell(0.05, 0.18, 0.8), bell(0.85, 0.15, 0.5)],
        [bell(0.35, 0.1, -0.8), bell(0.8, 0.2, 0.7)],
        [bell(0.6, 0.08, -0.9)],
        [bell(0.2, 0.25, 0.6), bell(0.65, 0.1, -0.6)],
        [bell(0.9, 0.25, 0.9), bell(0.1, 0.12, -0.5)],
    ]
    for k, parts in enumerate(capsules):
        defs, body = slot_frame(CYAN)
        body += capsule_glyph(9, 4)
        body += stroke_digit(str(k + 1), 42, 7, 2.2, "#e7f2fa", 1.9)
        body += curve(lambda t, ps=parts: sum(p(t) for p in ps), CYAN)
        write(f"{160 + k}-slot-capsule{k + 1}.svg", svg(64, 64, body, defs))
    # The maker's flat preset: a monogram and a flat line.
    defs, body = slot_frame("#e6edf3")
    body += '<circle cx="16" cy="15" r="10" fill="#0c1117" stroke="#c9d2db" stroke-width="1.5"/>\n'
    body += '<polyline points="11,10.5 21,10.5" fill="none" stroke="#e7f2fa" stroke-width="2" stroke-linecap="round"/>\n'
    body += '<polyline points="16,10.5 16,21" fill="none" stroke="#e7f2fa" stroke-width="2" stroke-linecap="round"/>\n'
    body += '<rect x="32" y="9" width="24" height="2" rx="1" fill="#c9d2db"/>\n<rect x="32" y="14" width="18" height="2" rx="1" fill="#6f7b88"/>\n<rect x="32" y="19" width="21" height="2" rx="1" fill="#6f7b88"/>\n'
    body += curve(lambda t: 0.0, "#e6edf3")
    write("167-slot-tarnovel.svg", svg(64, 64, body, defs))
    gold = "#f2c744"
    for n, parts in ((1, [bell(0.1, 0.2, 0.7), bell(0.9, 0.2, 0.7), bell(0.5, 0.2, -0.3)]),
                     (2, [bell(0.75, 0.18, 0.8), bell(0.02, 0.1, -0.9)])):
        defs, body = slot_frame(gold)
        body += star(16, 15, 10, gold)
        body += stroke_digit(str(n), 42, 7, 2.2, "#e7f2fa", 1.9)
        body += curve(lambda t, ps=parts: sum(p(t) for p in ps), gold)
        write(f"{167 + n}-slot-favorite{n}.svg", svg(64, 64, body, defs))


# ---- the application icon (256 x 256 source) ------------------------------
def icon():
    defs = vgrad("bg", [(0, "#2b3440"), (1, "#0d1116")])
    defs += vgrad("cap", [(0, "#e9eff5"), (1, "#7f8c99")])
    defs += rgrad("glow", 128, 118, 120, [(0, "#0e4a55"), (1, "#0d1116")])
    body = '<rect x="8" y="8" width="240" height="240" rx="44" fill="url(#bg)" stroke="#05070a" stroke-width="4"/>\n'
    body += '<rect x="16" y="16" width="224" height="224" rx="38" fill="url(#glow)" fill-opacity="0.8"/>\n'
    body += '<rect x="14" y="14" width="228" height="228" rx="40" fill="none" stroke="#ffffff" stroke-opacity="0.10" stroke-width="3"/>\n'
    # Wireless arcs on both sides: two channels.
    for r, op in ((62, 1.0), (86, 0.65)):
        for side in (-1, 1):
            a0, a1 = math.radians(-38), math.radians(38)
            x0 = 128 + side * r * math.cos(a0)
            y0 = 112 + r * math.sin(a0)
            x1 = 128 + side * r * math.cos(a1)
            y1 = 112 + r * math.sin(a1)
            sweep = 1 if side == 1 else 0
            body += (f'<path d="M{x0:.1f},{y0:.1f} A{r},{r} 0 0,{sweep} {x1:.1f},{y1:.1f}" fill="none" '
                     f'stroke="{CYAN}" stroke-opacity="{op}" stroke-width="11" stroke-linecap="round"/>\n')
    # Capsule.
    body += '<rect x="100" y="46" width="56" height="100" rx="28" fill="url(#cap)" stroke="#05070a" stroke-width="5"/>\n'
    for k in range(6):
        body += f'<rect x="110" y="{66 + 12 * k}" width="36" height="5" rx="2.5" fill="#3b4550"/>\n'
    body += '<path d="M84,122 C84,168 172,168 172,122" fill="none" stroke="#c9d2db" stroke-width="9" stroke-linecap="round"/>\n'
    body += '<rect x="122" y="160" width="12" height="30" fill="#9aa6b2"/>\n'
    body += '<rect x="92" y="188" width="72" height="12" rx="6" fill="#c9d2db"/>\n'
    body += f'<circle cx="200" cy="204" r="9" fill="{CYAN}"/>\n<circle cx="56" cy="204" r="9" fill="{CYAN}" fill-opacity="0.35"/>\n'
    write("128-icon-app.svg", svg(256, 256, body, defs))


def main():
    value_bars()
    type_bars()
    write("152-button-unlit.svg", button_bar(False))
    write("153-button-lit.svg", button_bar(True))
    segments()
    thumbs()
    fader_tracks()
    write("146-meter-scale.svg", meter_scale())
    main_background()
    search_background()
    slot_pictures()
    icon()


if __name__ == "__main__":
    main()
