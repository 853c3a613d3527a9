"""Shared drawing helpers for the vehicle and aircraft sprites (flat-shaded SVG, #1E1A14 outline).

Each sprite is written by hand as shape lists in vehicles.py / aircraft.py; this module only
owns the palettes of the two sides, the markings and the small pieces every vehicle repeats
(rivets, spoked wheels, flames, smoke), so the player's and the computer's art stay in step.
"""
import math

OUT = "#1E1A14"

SIDES = {
    "p": {"light": "#8A7A4A", "mid": "#6B6A3A", "dark": "#4A4A2A", "hi": "#A8976A",
          "track": "#2F2E1C", "metal": "#3C4240", "metal_hi": "#565C5A", "rivet": "#4A4A2A"},
    "e": {"light": "#6E7472", "mid": "#565C5A", "dark": "#3C4240", "hi": "#8A908D",
          "track": "#262A29", "metal": "#2A2E2D", "metal_hi": "#454B49", "rivet": "#3C4240"},
}

CREAM = "#F4EEDC"
ROUNDEL_RED = "#6B2A1C"
WOOD = "#5A4128"
WOOD_HI = "#7A5A3A"
TYRE = "#2B2116"
LEATHER = "#553C24"
SKIN = "#D9B48A"
SOOT = "#2B2116"
FIRE = ("#BC1212", "#E8742A", "#FFF09B")
SMOKE = ("#3A3632", "#55504A", "#6E6862")


def f(v):
    s = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


def path(d, fill, sw=1.5, stroke=OUT, extra=""):
    st = f' stroke="{stroke}" stroke-width="{f(sw)}" stroke-linejoin="round"' if sw else ""
    return f'<path d="{d}" fill="{fill}"{st}{extra}/>'


def line(d, color, sw, cap="round", extra=""):
    return (f'<path d="{d}" fill="none" stroke="{color}" stroke-width="{f(sw)}" '
            f'stroke-linecap="{cap}" stroke-linejoin="round"{extra}/>')


def circle(cx, cy, r, fill, sw=0, stroke=OUT, extra=""):
    st = f' stroke="{stroke}" stroke-width="{f(sw)}"' if sw else ""
    return f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="{fill}"{st}{extra}/>'


def ellipse(cx, cy, rx, ry, fill, sw=0, stroke=OUT, extra=""):
    st = f' stroke="{stroke}" stroke-width="{f(sw)}"' if sw else ""
    return f'<ellipse cx="{f(cx)}" cy="{f(cy)}" rx="{f(rx)}" ry="{f(ry)}" fill="{fill}"{st}{extra}/>'


def group(items, transform=None, extra=""):
    t = f' transform="{transform}"' if transform else ""
    return f"<g{t}{extra}>" + "\n".join(items) + "</g>"


def poly(points, fill, sw=1.5, stroke=OUT, extra=""):
    d = "M" + " L".join(f"{f(x)} {f(y)}" for x, y in points) + " Z"
    return path(d, fill, sw, stroke, extra)


def svg(w, h, comment, items):
    body = "\n  ".join(items)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">\n  <!-- {comment} -->\n  {body}\n</svg>\n')


def rivets(points, color, r=1.1):
    return [circle(x, y, r, color) for x, y in points]


def roundel(cx, cy, r):
    """The player's marking: cream ring, red disc, cream eye."""
    return [circle(cx, cy, r, CREAM, 1.0), circle(cx, cy, r * 0.62, ROUNDEL_RED),
            circle(cx, cy, r * 0.26, CREAM)]


def _cross_points(cx, cy, s, w0, w1):
    pts = [(w0, -w0), (s, -w1), (s, w1), (w0, w0), (w1, s), (-w1, s), (-w0, w0), (-s, w1),
           (-s, -w1), (-w0, -w0), (-w1, -s), (w1, -s)]
    return [(cx + x, cy + y) for x, y in pts]


def cross(cx, cy, s):
    """The computer's marking: a flared black cross edged in white."""
    return [poly(_cross_points(cx, cy, s, s * 0.28, s * 0.62), CREAM, 0.9),
            poly(_cross_points(cx, cy, s * 0.72, s * 0.72 * 0.26, s * 0.72 * 0.5), "#141210", 0)]


def marking(side, cx, cy, r):
    return roundel(cx, cy, r) if side == "p" else cross(cx, cy, r * 1.05)


def spoked_wheel(cx, cy, r, turn_deg, rim, spoke, hub, spokes=10, tyre_sw=None):
    """A wooden spoked wheel turned by turn_deg (positive = rolling right)."""
    tyre_sw = tyre_sw or max(2.4, r * 0.36)
    items = [circle(cx, cy, r, "none", tyre_sw + 2.2, OUT), circle(cx, cy, r, "none", tyre_sw, rim)]
    hr = r * 0.26
    for i in range(spokes):
        a = math.radians(turn_deg + i * 360.0 / spokes)
        x0, y0 = cx + hr * math.cos(a), cy + hr * math.sin(a)
        x1, y1 = cx + (r - tyre_sw * 0.4) * math.cos(a), cy + (r - tyre_sw * 0.4) * math.sin(a)
        items.append(line(f"M{f(x0)} {f(y0)} L{f(x1)} {f(y1)}", OUT, 2.3))
        items.append(line(f"M{f(x0)} {f(y0)} L{f(x1)} {f(y1)}", spoke, 1.1))
    items.append(circle(cx, cy, hr + 0.6, hub, 1.1))
    a = math.radians(turn_deg + 18)
    items.append(circle(cx + hr * 0.35 * math.cos(a), cy + hr * 0.35 * math.sin(a), 0.8, OUT))
    return items


def flame(cx, cy, h, lean=-0.35, width=None):
    """A licking flame rooted at (cx, cy), h tall, leaning back (negative lean = to the left)."""
    w = width or h * 0.55
    out = []
    for k, (col, sc) in enumerate(zip(FIRE, (1.0, 0.68, 0.38))):
        hh, ww = h * sc, w * sc
        tipx, tipy = cx + lean * hh, cy - hh
        d = (f"M{f(cx - ww / 2)} {f(cy)} Q{f(cx - ww * 0.6 + lean * hh * 0.3)} {f(cy - hh * 0.55)} "
             f"{f(tipx)} {f(tipy)} Q{f(cx + ww * 0.15 + lean * hh * 0.5)} {f(cy - hh * 0.45)} "
             f"{f(cx + ww * 0.55)} {f(cy - hh * 0.08)} Q{f(cx + ww * 0.2)} {f(cy + ww * 0.2)} "
             f"{f(cx - ww / 2)} {f(cy)} Z")
        out.append(path(d, col, 1.2 if k == 0 else 0))
    return out


def smoke(puffs, alpha=0.9):
    """Smoke from (x, y, r, shade) puffs, darkest drawn first with an outline on the body."""
    out = []
    for x, y, r, shade in puffs:
        out.append(circle(x, y, r, SMOKE[shade], 1.0, OUT, f' opacity="{f(alpha)}"'))
    for x, y, r, shade in puffs:
        if r > 2.5:
            out.append(circle(x - r * 0.3, y - r * 0.3, r * 0.45, SMOKE[min(shade + 1, 2)], 0, OUT,
                              f' opacity="{f(alpha * 0.8)}"'))
    return out


def scorch(cx, cy, rx, ry, rot=0):
    return ellipse(cx, cy, rx, ry, SOOT, 0, OUT,
                   f' opacity="0.55" transform="rotate({f(rot)} {f(cx)} {f(cy)})"')


def hole(cx, cy, r, rim):
    return [circle(cx, cy, r + 0.9, rim), circle(cx, cy, r, "#141210", 0.8)]
