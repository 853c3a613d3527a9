"""The biplane and the bomber, flying and shot down (see assets/ART.md).

A plane is built from parts (tail, wings, struts, fuselage, nose, gear, propeller) so the dying
frames can tear parts off and turn them on their own while the whole plane noses over.
"""
import math
from common import *


def prop(cx, cy, length, frame, side, broken=False):
    """A two-blade propeller seen from the side; frame 0..2 steps its turn."""
    it = [ellipse(cx, cy, 2.2, length, CREAM, 0, OUT, ' opacity="0.22"'),
          ellipse(cx, cy, 1.2, length * 0.92, CREAM, 0, OUT, ' opacity="0.22"')]
    reach = (1.0, 0.52, 0.52)[frame % 3]
    width = (1.5, 2.8, 2.8)[frame % 3]
    face = (WOOD, WOOD_HI, "#3E2C1A")[frame % 3]
    up = length * reach
    down = length * reach * (0.35 if broken else 1.0)
    it.append(path(f"M{f(cx - width / 2)} {f(cy)} L{f(cx - width * 0.35)} {f(cy - up)} "
                   f"Q{f(cx)} {f(cy - up - 1.2)} {f(cx + width * 0.35)} {f(cy - up)} "
                   f"L{f(cx + width / 2)} {f(cy)} L{f(cx + width * 0.35)} {f(cy + down)} "
                   f"Q{f(cx)} {f(cy + down + 1.2)} {f(cx - width * 0.35)} {f(cy + down)} Z", face, 1.0))
    it.append(circle(cx, cy, 1.5, "#3C4240" if side == "p" else "#2A2E2D", 0.9))
    return it


# ---- biplane: 96 x 48, origin (48, 24) -------------------------------------------------------

def biplane_parts(side, pframe=0, dmg=0):
    c = SIDES[side]
    P = {}
    if side == "p":
        P["tail"] = [path("M5 20 L6.5 12 Q7.5 7.2 12 7.4 Q16.5 8 17.5 13 L19.5 20 Z", c["mid"], 1.5),
                     line("M8.2 18.5 L9 11.5 Q10 9.3 12 9.3", c["light"], 1.0),
                     line("M12.8 8 L13.5 19.6", OUT, 0.9),
                     path("M3 19.6 L23 19 L23.5 22.2 L4.5 22.8 Z", c["dark"], 1.3)]
    else:
        P["tail"] = [path("M3.5 21 L3.5 9.5 Q4 7 6.5 6.8 L10 6.6 L21 19.6 Z", c["mid"], 1.5),
                     path("M3.9 10 L9.8 9.5 L9.8 19 L3.9 20 Z", CREAM, 0),
                     line("M10 6.8 L10 20", OUT, 0.9),
                     path("M2.5 19.6 L24 19 L24 22.2 L3 22.8 Z", c["dark"], 1.3)]
        P["tail"] += cross(6.9, 14.6, 3.0)
    P["lower_wing"] = [path("M30 30 L70 29.4 Q74 30.3 72.5 32.5 L31 33.2 Q29 32 30 30 Z", c["mid"], 1.4),
                       line("M32 31.2 L70 30.7", c["light"], 0.9)]
    if side == "p":
        struts = [(36, 30.5, 36.5, 9), (41, 30.4, 41.5, 9), (65, 30, 65.5, 9), (70, 29.8, 70.5, 9)]
        cab = [(60, 14, 61, 9), (67, 14, 68, 9)]
    else:
        struts = [(38.5, 30.4, 35, 9), (38.5, 30.4, 42.5, 9), (67, 29.9, 63.5, 9), (67, 29.9, 71, 9)]
        cab = [(60, 14, 63, 9), (68, 14, 65, 9)]
    P["struts"] = []
    for x0, y0, x1, y1 in struts + cab:
        P["struts"].append(line(f"M{x0} {y0} L{x1} {y1}", OUT, 2.4))
        P["struts"].append(line(f"M{x0} {y0} L{x1} {y1}", WOOD_HI if side == "p" else c["dark"], 1.0))
    P["struts"].append(line("M37 29.5 L70 9.8 M41 10 L65 29.2", OUT, 0.5, extra=' opacity="0.45"'))
    fus = "M8 19.2 Q30 14.2 56 13.6 L76 13.6 L76 31.6 L56 31.2 Q30 28.4 8 22.6 Z"
    P["fuselage"] = [path(fus, c["light"], 1.6),
                     path("M9 22.2 Q32 27.2 56 29 L76 29.2 L76 31.6 L56 31.2 Q30 28.4 8 22.6 Z", c["mid"], 0),
                     line("M12 19.4 Q32 15.6 55 15.1", c["hi"], 1.0),
                     line("M40 16 L40 28.4", OUT, 0.7, extra=' opacity="0.6"'),
                     path("M49 14 Q53 11.2 58.5 13.6 Z", "#1E1A14", 1.0),
                     circle(53.5, 10.6, 2.9, LEATHER, 1.1),
                     path("M54 9.6 L57 9.6 L57 11.4 L54 11.4 Z", "#8A908D", 0.7),
                     line("M59.5 13.3 L61 10.5", "#9CB0B0", 1.2)]
    P["fuselage"] += marking(side, 31, 20.6, 4.0)
    if side == "p":
        P["nose"] = [path("M76 13.6 L83 14.5 L85.6 18 L85.6 27.4 L83 30.8 L76 31.6 Z", "#565C5A", 1.5),
                     line("M77.5 15.6 L82.5 16.4 L84 19", "#8A908D", 0.9),
                     line("M78 24 L84 24 M78 26.4 L84 26.2", OUT, 0.8),
                     path("M60 11.6 L76.5 11.6 L76.5 13.4 L60 13.4 Z", "#3C4240", 1.0)]
        P["prop_at"] = (87, 22.6)
    else:
        P["nose"] = [path("M76 13.6 L81.5 14 L83.5 16.4 L83.5 29 L81.5 31.2 L76 31.6 Z", c["dark"], 1.5),
                     path("M76 13.7 L70 13.7 L70 17.5 L76 17.5 Z", c["metal"], 1.0),
                     line("M73 17.5 L73 22 L60 22.6", c["metal"], 1.5),
                     path("M59 11 L76.5 11 L76.5 13.6 L59 13.6 Z", c["metal"], 1.0),
                     line("M61 12.3 L76 12.3", c["hi"], 0.6)]
        P["prop_at"] = (85, 22.6)
        P["spinner"] = [path("M84.5 17.2 Q89.5 19 90.6 22.6 Q89.5 26.2 84.5 28 Z", c["light"], 1.3)]
    P["upper_wing"] = [path("M28 6.6 Q30 4.6 36 4.4 L74 4.4 Q78 4.8 78 6.8 Q78 8.9 74 9.3 L30 9.3 Q28 8.9 28 6.6 Z",
                            c["light"], 1.4),
                       path("M29 7.8 L78 7.8 Q77.5 8.9 74 9.3 L30 9.3 Q28.5 8.8 29 7.8 Z", c["mid"], 0),
                       line("M32 5.8 L72 5.7", c["hi"], 0.9)]
    wheel_hub = c["light"] if side == "p" else c["dark"]
    P["gear"] = [line("M55 31 L60 41.5 L66 31", OUT, 2.6), line("M55 31 L60 41.5 L66 31", c["dark"], 1.1),
                 circle(60, 41.5, 4.8, TYRE, 1.3), circle(60, 41.5, 2.2, wheel_hub, 0.8)]
    if side == "e":
        P["gear"].append(line("M58.4 41.5 L61.6 41.5 M60 39.9 L60 43.1", OUT, 0.7))
    return P


def biplane(side, pframe):
    P = biplane_parts(side, pframe)
    it = P["tail"] + P["lower_wing"] + P["gear"] + P["fuselage"] + P["struts"] + P["nose"] + P["upper_wing"]
    it += prop(*P["prop_at"], 14.5, pframe, side)
    it += P.get("spinner", [])
    who = "player" if side == "p" else "computer"
    return svg(96, 48, f"{who} biplane, propeller frame {pframe}; origin (48, 24) centre; facing right", it)


def _tear(points, fill):
    return poly(points, fill, 1.0)


def biplane_die(side, k):
    """k = 0..5: fire and smoke grow, the upper wing's trailing half breaks away, the tail goes."""
    P = biplane_parts(side)
    c = SIDES[side]
    tilt = (3, 5, 8, 10, 12, 14)[k]
    drop = (0, 0, 0.5, 1, 1.5, 2)[k]
    it_plane = []
    # tail: bent at k>=4, snapped and dropping at 5
    tail_t = None
    if k == 4:
        tail_t = "rotate(8 20 20)"
    elif k == 5:
        tail_t = "translate(-2 5) rotate(24 20 20)"
    it_plane.append(group(P["tail"], tail_t))
    lw = list(P["lower_wing"])
    if k >= 3:
        lw.append(_tear([(30, 30), (37, 29.8), (35, 31.5), (38, 33.1), (31, 33.2)], "#141210"))
    it_plane += lw + (P["gear"][:4] if k < 4 else [line("M55 31 L57 35.5 M66 31 L64.5 34", OUT, 2.2)])
    fus = list(P["fuselage"])
    if k >= 1:
        fus += hole(44, 21, 1.3, c["dark"]) + hole(36, 24.5, 1.1, c["dark"])
    if k >= 2:
        fus.append(scorch(66, 21, 9, 6))
    if k >= 4:
        # fabric burnt off the rear fuselage shows the frame
        fus.append(path("M18 18.6 L26 17 L27 24.8 L19 23.4 Z", "#141210", 1.0))
        fus.append(line("M20 18.4 L21 23.6 M23.5 17.8 L24.5 24.2 M18.5 21 L26.5 21", c["dark"], 0.9))
    it_plane += fus
    struts = P["struts"] if k < 2 else P["struts"][4:]
    it_plane += struts
    it_plane += P["nose"]
    uw = P["upper_wing"]
    # the upper wing splits at x = 50: the front half stays, the trailing half tears away
    if k < 2:
        it_plane += uw
        if k == 1:
            it_plane.append(line("M49 4.6 L51 6.8 L48.5 9.1", "#141210", 1.3))
    else:
        front_half = [path("M50 4.4 L74 4.4 Q78 4.8 78 6.8 Q78 8.9 74 9.3 L50 9.3 L52 7.6 L49 6.2 Z", c["light"], 1.4),
                      path("M51.8 7.8 L78 7.8 Q77.5 8.9 74 9.3 L50 9.3 Z", c["mid"], 0)]
        rear_half = [path("M28 6.6 Q30 4.6 36 4.4 L50 4.4 L49 6.2 L52 7.6 L50 9.3 L30 9.3 Q28 8.9 28 6.6 Z", c["light"], 1.4),
                     path("M29 7.8 L51.8 7.8 L50 9.3 L30 9.3 Q28.5 8.8 29 7.8 Z", c["mid"], 0),
                     line("M32 5.8 L48 5.7", c["hi"], 0.9),
                     line("M36 9.3 L35 12.5 M41 9.3 L42 12", OUT, 1.6)]
        moves = {2: "rotate(-9 50 8)", 3: "translate(-4 -2) rotate(-20 50 8)",
                 4: "translate(-10 -1) rotate(-36 50 8)", 5: "translate(-17 2) rotate(-58 50 8)"}
        it_plane += front_half
        it_plane.append(group(rear_half, moves[k]))
    it_plane += prop(*P["prop_at"], 14.5, k, side, broken=k >= 3)
    it_plane += P.get("spinner", [])
    # fire at the engine, growing and spreading back along the fuselage
    fx, fy = 72, 15
    sizes = (5, 8, 11, 13, 15, 17)
    fires = flame(fx, fy, sizes[k], -0.5)
    if k >= 2:
        fires += flame(60, 14, sizes[k] * 0.6, -0.6)
    if k >= 3:
        fires += flame(64, 30, sizes[k] * 0.5, -0.7)
    if k >= 4:
        fires += flame(46, 16, sizes[k] * 0.55, -0.7)
    if k == 5:
        fires += flame(28, 19, 8, -0.8) + flame(78, 30, 7, -0.6)
    it_plane += fires
    plane = group(it_plane, f"translate(0 {drop}) rotate({tilt} 48 24)")
    # the smoke trails back and up, behind the way it falls
    trail = [[(62, 8, 3.0, 0), (56, 6, 2.4, 1)],
             [(62, 8, 3.6, 0), (55, 5.5, 3.0, 1), (49, 4.4, 2.4, 2)],
             [(63, 9, 4.2, 0), (56, 5.6, 3.8, 0), (48, 4, 3.2, 1), (41, 3.5, 2.6, 2)],
             [(63, 10, 4.6, 0), (55, 6, 4.4, 0), (46, 4.2, 3.8, 1), (38, 3.6, 3.2, 1), (31, 3.4, 2.6, 2)],
             [(64, 11, 5.0, 0), (56, 6.5, 5.0, 0), (46, 4.5, 4.6, 1), (36, 4, 4.0, 1), (27, 4, 3.4, 2), (19, 4.4, 2.6, 2)],
             [(66, 12, 5.4, 0), (57, 7, 5.6, 0), (47, 5, 5.2, 0), (37, 4.8, 4.8, 1), (27, 5, 4.2, 1), (17, 5.6, 3.6, 2), (9, 6.4, 3.0, 2)]][k]
    it = smoke(trail, 0.88) + [plane]
    if k >= 3:
        # splinters flung off
        bits = [(22, 36, 20), (30, 42, -35), (80, 42, 50), (14, 30, 70)][: k - 2 + (1 if k == 5 else 0)]
        for x, y, r in bits:
            it.append(group([poly([(x - 2, y - 0.8), (x + 2, y - 0.6), (x + 1.5, y + 0.9), (x - 1.8, y + 0.7)],
                                  c["mid"], 0.9)], f"rotate({r} {x} {y})"))
    who = "player" if side == "p" else "computer"
    return svg(96, 48, f"{who} biplane shot down, frame {k} of 6; origin (48, 24) centre; facing right", it)


# ---- bomber: 128 x 56, origin (64, 28) -------------------------------------------------------

def bomb(x, y, c):
    return [path(f"M{x} {y - 1.8} L{x + 7} {y - 2} Q{x + 10.5} {y - 1.6} {x + 11} {y} Q{x + 10.5} {y + 1.6} {x + 7} {y + 2} "
                 f"L{x} {y + 1.8} Z", c["dark"], 1.1),
            path(f"M{x + 0.5} {y - 1.6} L{x - 3} {y - 3} L{x - 3} {y + 3} L{x + 0.5} {y + 1.6} Z", c["mid"], 1.0),
            line(f"M{x + 4} {y - 1.9} L{x + 4} {y + 1.9}", c["light"], 0.9)]


def bomber_parts(side):
    c = SIDES[side]
    P = {}
    if side == "p":
        P["tail"] = [path("M6 24 L7 12.5 Q8 6.5 14 6.8 Q19.5 7.6 20.8 13 L23.5 24 Z", c["mid"], 1.6),
                     line("M9.2 22 L10 13.5 Q11 9.4 14 9.2", c["light"], 1.0),
                     line("M15 7.2 L16 23.6", OUT, 0.9),
                     path("M3 23 L29 22.4 L29 26 L5 26.6 Z", c["dark"], 1.4)]
    else:
        P["tail"] = [path("M4 25 L4 9 Q4.5 5.5 8 5.2 L12.5 5 L26 23.5 Z", c["mid"], 1.6),
                     path("M4.4 9.5 L12 9 L12 22 L4.4 23.4 Z", CREAM, 0),
                     line("M12.4 5.2 L12.4 24", OUT, 0.9),
                     path("M2.5 23 L30 22.4 L30 26 L3 26.6 Z", c["dark"], 1.4)]
        P["tail"] += cross(8.2, 16, 3.4)
    P["lower_wing"] = [path("M32 35 L98 34.4 Q102.5 35.4 100.5 38 L33 38.6 Q30.8 37.2 32 35 Z", c["mid"], 1.4),
                       line("M34 36.3 L98 35.8", c["light"], 0.9)]
    P["bombs"] = bomb(44, 42, c) + bomb(58, 42.2, c)
    P["bomb_rack"] = [line("M47 38.4 L47 40.2 M51 38.4 L51 40.2 M61 38.4 L61 40.4 M65 38.4 L65 40.4", OUT, 1.0)]
    if side == "p":
        struts = [(38, 35.4, 38.5, 10.8), (43, 35.3, 43.5, 10.8), (62, 35, 62.5, 10.8), (67, 34.9, 67.5, 10.8),
                  (92, 34.7, 92.5, 10.8), (97, 34.6, 97.5, 10.8)]
    else:
        struts = [(40, 35.3, 36.5, 10.8), (40, 35.3, 44, 10.8), (64, 35, 60.5, 10.8), (64, 35, 68, 10.8),
                  (94, 34.7, 90.5, 10.8), (94, 34.7, 98, 10.8)]
    P["struts"] = []
    for x0, y0, x1, y1 in struts:
        P["struts"].append(line(f"M{x0} {y0} L{x1} {y1}", OUT, 2.5))
        P["struts"].append(line(f"M{x0} {y0} L{x1} {y1}", WOOD_HI if side == "p" else c["dark"], 1.0))
    P["struts"].append(line("M40 34.5 L65 11.5 M43 11.5 L64 34.3 M66 34.2 L93 11.5 M68 11.5 L93 34", OUT, 0.5,
                            extra=' opacity="0.45"'))
    if side == "p":
        fus = "M10 22.8 Q36 18 70 17.4 L104 17.4 Q112 17.6 116.5 22 Q118 26 115 30.5 L104 35 L70 35 Q38 33 10 26.8 Z"
        nose_bits = [path("M104 17.4 Q112 17.6 116.5 22 Q118 26 115 30.5 L104 35 Z", "#565C5A", 1.4),
                     line("M106 19.5 Q112 20 114.8 23.4", "#8A908D", 0.9),
                     circle(108.8, 16.6, 2.4, LEATHER, 1.0),
                     path("M110 15.6 L121 11.2 L121.6 12.6 L110.6 17 Z", "#3C4240", 0.9),
                     line("M104 17.6 Q108.5 15.5 113 17.8", OUT, 1.4)]
    else:
        fus = "M10 22.8 Q36 18 70 17.4 L112 17.4 L115.5 19.5 L115.5 33 L112 35 L70 35 Q38 33 10 26.8 Z"
        nose_bits = [path("M104 17.4 L112 17.4 L115.5 19.5 L115.5 33 L112 35 L104 35 Z", c["dark"], 1.4),
                     path("M108 20.5 L113.5 21 L113.5 25.5 L108 25.5 Z", "#9CB0B0", 1.0),
                     line("M110.8 20.8 L110.8 25.5", OUT, 0.7),
                     circle(108.5, 16.6, 2.4, LEATHER, 1.0),
                     path("M110 15.6 L121 12.6 L121.4 14 L110.4 17.1 Z", c["metal"], 0.9),
                     path("M110 14.2 L120.5 11.2 L120.9 12.5 L110.4 15.5 Z", c["metal"], 0.9),
                     line("M104 17.6 L113 17.6", OUT, 1.4)]
    P["fuselage"] = [path(fus, c["light"], 1.7),
                     path("M11 26 Q38 31.6 70 33 L104 33 L104 35 L70 35 Q38 33 10 26.8 Z", c["mid"], 0),
                     line("M14 23.2 Q38 19.4 70 19", c["hi"], 1.0),
                     line("M50 19 L50 33 M76 17.8 L76 34.6", OUT, 0.7, extra=' opacity="0.55"')]
    P["fuselage"] += marking(side, 34, 25.2, 4.8)
    # rear gunner with his gun on a ring, pilot ahead of the wings
    P["fuselage"] += [path("M42 18.6 Q46 15.6 51 18 Z", "#1E1A14", 1.0),
                      circle(46.5, 15.4, 2.6, LEATHER, 1.0),
                      path("M44 14.4 L33 10.6 L32.6 12 L43.6 15.8 Z", c["metal"] if side == "e" else "#3C4240", 0.9),
                      path("M78 17.6 Q82 15 87 17.4 Z", "#1E1A14", 1.0),
                      circle(82.4, 14.6, 2.7, LEATHER, 1.0),
                      path("M83 13.6 L86 13.6 L86 15.4 L83 15.4 Z", "#8A908D", 0.7),
                      line("M88.5 17.2 L90 14.2", "#9CB0B0", 1.2)]
    P["nose"] = nose_bits
    P["upper_wing"] = [path("M28 8 Q30 5.4 37 5.2 L100 5.2 Q104.5 5.6 104.5 8 Q104.5 10.6 100 10.9 L32 10.9 Q28 10.5 28 8 Z",
                            c["light"], 1.4),
                       path("M29 9.3 L104.4 9.3 Q103.8 10.6 100 10.9 L32 10.9 Q28.8 10.5 29 9.3 Z", c["mid"], 0),
                       line("M33 6.7 L99 6.6", c["hi"], 0.9)]
    # the near engine slung between the wings
    P["nacelle"] = [line("M74 13 L72 10.8 M90 12.6 L92 10.8 M76 25 L74 34.6 M90 25 L92 34.6", OUT, 2.4),
                    line("M74 13 L72 10.8 M90 12.6 L92 10.8 M76 25 L74 34.6 M90 25 L92 34.6", c["dark"], 1.0),
                    path("M70 14.2 L92 12.6 L97.5 14.4 L99 19.2 L97.5 24 L92 25.6 L70 24.4 Q66.5 19.3 70 14.2 Z",
                         "#565C5A" if side == "p" else c["dark"], 1.5),
                    line("M72 15.8 L91 14.6", "#8A908D" if side == "p" else c["light"], 0.9),
                    line("M93.5 15.6 L93.5 23 M95.5 15.8 L95.5 22.8", OUT, 0.8),
                    path("M76 24.6 L86 24.9 L84 27.4 L77 27.2 Z", "#3C4240" if side == "p" else c["metal"], 1.0)]
    if side == "e":
        P["nacelle"] += [path("M80 12.9 L80.6 10.9 L84 10.9 L84 12.7 Z", c["metal"], 0.9)]
    P["prop_at"] = (100.5, 19.2)
    P["gear"] = [line("M74 38.4 L79 48.5 L86 38.2", OUT, 2.6), line("M74 38.4 L79 48.5 L86 38.2", c["dark"], 1.1),
                 circle(84.5, 49.5, 5.0, "#1A1510", 1.2),
                 circle(79, 49.5, 5.0, TYRE, 1.3), circle(79, 49.5, 2.2, c["light"] if side == "p" else c["dark"], 0.8)]
    return P


def bomber(side, pframe):
    P = bomber_parts(side)
    it = (P["tail"] + P["bomb_rack"] + P["bombs"] + P["lower_wing"] + P["gear"] + P["fuselage"] + P["nose"]
          + P["struts"] + P["upper_wing"] + P["nacelle"])
    it += prop(*P["prop_at"], 15.5, pframe, side)
    who = "player" if side == "p" else "computer"
    return svg(128, 56, f"{who} bomber, propeller frame {pframe}; origin (64, 28) centre; facing right", it)


def bomber_die(side, k):
    """k = 0..5: the engine burns, the upper wing's outer panel and then the tail tear away."""
    P = bomber_parts(side)
    c = SIDES[side]
    tilt = (2, 4, 5, 7, 9, 11)[k]
    drop = (0, 0.5, 1, 1.5, 2.5, 3)[k]
    it_plane = []
    tail_t = {4: "rotate(7 28 22)", 5: "translate(-3 7) rotate(26 28 22)"}.get(k)
    it_plane.append(group(P["tail"], tail_t))
    if k < 5:
        it_plane += P["bomb_rack"] + P["bombs"]
    else:
        it_plane += P["bomb_rack"] + bomb(58, 42.2, c)
    lw = list(P["lower_wing"])
    if k >= 3:
        lw.append(_tear([(32, 35), (42, 34.9), (39, 36.7), (44, 38.4), (33, 38.6)], "#141210"))
    it_plane += lw + (P["gear"] if k < 4 else [line("M74 38.4 L76 43 M86 38.2 L84.5 42", OUT, 2.2)])
    fus = list(P["fuselage"])
    if k >= 1:
        fus += hole(58, 24, 1.4, c["dark"]) + hole(66, 28, 1.2, c["dark"]) + hole(44, 27, 1.1, c["dark"])
    if k >= 2:
        fus.append(scorch(88, 26, 12, 6))
    if k >= 3:
        fus.append(path("M20 22 L30 20.4 L31 27.4 L21 25.6 Z", "#141210", 1.0))
        fus.append(line("M22.5 21.4 L23.4 26 M26.5 20.8 L27.4 26.8 M20.5 23.8 L30.5 23.8", c["dark"], 0.9))
    it_plane += fus + P["nose"]
    it_plane += P["struts"] if k < 3 else P["struts"][:2] + P["struts"][4:]
    uw = P["upper_wing"]
    if k < 2:
        it_plane += uw
        if k == 1:
            it_plane.append(line("M55 5.4 L57.5 8 L54.5 10.7", "#141210", 1.3))
    else:
        stay = [path("M56 5.2 L100 5.2 Q104.5 5.6 104.5 8 Q104.5 10.6 100 10.9 L56 10.9 L58.5 8.8 L55 7 Z", c["light"], 1.4),
                path("M58 9.3 L104.4 9.3 Q103.8 10.6 100 10.9 L56 10.9 Z", c["mid"], 0)]
        go = [path("M28 8 Q30 5.4 37 5.2 L56 5.2 L55 7 L58.5 8.8 L56 10.9 L32 10.9 Q28 10.5 28 8 Z", c["light"], 1.4),
              path("M29 9.3 L58 9.3 L56 10.9 L32 10.9 Q28.8 10.5 29 9.3 Z", c["mid"], 0),
              line("M33 6.7 L54 6.6", c["hi"], 0.9),
              line("M39 10.9 L38.5 14 M44 10.9 L45 13.6", OUT, 1.6)]
        moves = {2: "rotate(-7 56 8)", 3: "translate(-4 -1.5) rotate(-15 56 8)",
                 4: "translate(-11 0) rotate(-28 56 8)", 5: "translate(-20 3) rotate(-46 56 8)"}
        it_plane += stay
        it_plane.append(group(go, moves[k]))
    nac = list(P["nacelle"])
    it_plane += nac
    it_plane += prop(*P["prop_at"], 15.5, k, side, broken=k >= 3)
    sizes = (6, 9, 12, 14, 16, 18)
    fires = flame(88, 13.5, sizes[k], -0.5)
    if k >= 2:
        fires += flame(74, 14.5, sizes[k] * 0.6, -0.6)
    if k >= 3:
        fires += flame(64, 18, sizes[k] * 0.55, -0.7)
    if k >= 4:
        fires += flame(80, 35, sizes[k] * 0.5, -0.7) + flame(46, 19, sizes[k] * 0.5, -0.7)
    if k == 5:
        fires += flame(30, 22, 9, -0.8) + flame(100, 35, 8, -0.6)
    it_plane += fires
    plane = group(it_plane, f"translate(0 {drop}) rotate({tilt} 64 28)")
    trail = [[(84, 8, 3.2, 0), (77, 6, 2.6, 1)],
             [(84, 8, 4.0, 0), (76, 5.6, 3.4, 1), (68, 4.6, 2.8, 2)],
             [(85, 8.5, 4.8, 0), (76, 5.4, 4.4, 0), (66, 4.2, 3.8, 1), (56, 3.8, 3.0, 2)],
             [(85, 9, 5.2, 0), (75, 5.6, 5.0, 0), (64, 4.2, 4.4, 1), (53, 3.8, 3.8, 1), (43, 3.8, 3.0, 2)],
             [(86, 9.5, 5.6, 0), (76, 6, 5.6, 0), (64, 4.6, 5.2, 1), (52, 4.2, 4.6, 1), (40, 4.4, 4.0, 2), (29, 5, 3.2, 2)],
             [(87, 10, 6.0, 0), (77, 6.4, 6.2, 0), (65, 5, 5.8, 0), (52, 4.8, 5.4, 1), (39, 5, 4.8, 1), (27, 5.8, 4.0, 2), (16, 6.8, 3.4, 2)]][k]
    it = smoke(trail, 0.88) + [plane]
    if k >= 3:
        bits = [(20, 44, 25), (34, 50, -30), (104, 48, 60), (12, 38, 75)][: k - 2 + (1 if k == 5 else 0)]
        for x, y, r in bits:
            it.append(group([poly([(x - 2.5, y - 1), (x + 2.5, y - 0.7), (x + 2, y + 1), (x - 2.2, y + 0.9)],
                                  c["mid"], 0.9)], f"rotate({r} {x} {y})"))
    who = "player" if side == "p" else "computer"
    return svg(128, 56, f"{who} bomber shot down, frame {k} of 6; origin (64, 28) centre; facing right", it)
