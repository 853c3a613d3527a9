"""The heavy tank, the gun tank, the field gun and the two shells (see assets/ART.md)."""
from common import *


# ---- heavy tank: 128 x 64, origin (64, 64); sponson gun muzzle at (111, 21) ----------------

def tank(side, damaged):
    c = SIDES[side]
    it = []
    if side == "e":
        # exhaust stack at the rear of the roof (the computer's tank only)
        it.append(path("M26 21 L26 9 L31 8 L31 21 Z", c["metal"], 1.5))
        it.append(path("M25 9 L32 7.5 L32 10 L25 11 Z", c["metal_hi"], 1.2))
    else:
        # the player's tank trails its steering tail: a frame and two small wheels
        it.append(path("M14 40 L3 50 L5 53 L17 45 Z", c["dark"], 1.5))
        it.append(circle(5.5, 53.5, 4.8, TYRE, 1.6))
        it.append(circle(5.5, 53.5, 1.6, c["mid"], 0.8))
    # the track run: a rhomboid with the horn raised at the front
    run = "M10 46 Q8 27 26 21 L98 18 Q116 17 124 29 L125 35 L109 62 L24 62 Q14 60 10 46 Z"
    it.append(path(run, c["track"], 2))
    # track shoes: a dashed band inside the run's edge
    shoes = "M13.5 46 Q12 30 27 24.5 L98 21.5 Q113 21 120.5 30.5 L121 35 L107 58.5 L25 58.5 Q16.5 57 13.5 46"
    it.append(line(shoes, c["dark"], 3.4, "butt", ' stroke-dasharray="3 2.4"'))
    # hull side plate
    hull = "M18 44 Q17 31 30 27.5 L96 25.5 Q110 25.5 115 33 L114 38 L103 54 L29 54 Q20 52 18 44 Z"
    it.append(path(hull, c["light"], 1.8))
    it.append(path("M19.5 47 L110 47 L103 54 L29 54 Q22 52.5 19.5 47 Z", c["mid"], 0))
    it.append(line("M22 36 Q24 30 31 29 L64 28", c["hi"], 1.2))
    it.append(line("M19.5 47 L110 47", OUT, 1.0))
    it += rivets([(30, 32), (42, 31.6), (54, 31.2), (66, 30.9), (78, 30.6), (90, 30.3), (104, 30.5),
                  (26, 44), (40, 50.5), (56, 50.5), (72, 50.5), (88, 50.5), (102, 50.5)], c["rivet"])
    # door plate behind the sponson
    it.append(path("M36 33 L50 32.5 L50 45 L36 45 Z", c["mid"], 1.3))
    it.append(line("M38.5 35 L47.5 34.8", c["light"], 1.0))
    it.append(circle(47.5, 39.5, 1.0, OUT))
    # the marking
    it += marking(side, 28, 38.5, 4.6)
    # sponson and its gun
    it.append(path("M68 31 L92 30 L98 37 L96 46 L68 46 Z", c["mid"], 1.6))
    it.append(path("M69.5 41 L96.7 41 L96 46 L68 46 Z", c["dark"], 0))
    it.append(line("M70.5 33 L90 32.3", c["light"], 1.1))
    barrel_end = (111.5, 21)
    # (the damaged tank still fires: its barrel keeps the muzzle where the game puts it)
    it.append(path("M90 33 L108 22.5 L110.2 25.8 L92 37.5 Z", c["metal"], 1.5))
    it.append(path("M107 21.5 L110.6 19.2 L112.8 22.5 L109.2 24.9 Z", c["metal_hi"], 1.2))
    it.append(line("M93 33.5 L106 25.7", c["metal_hi"], 0.9))
    if damaged:
        it.append(line("M99 27.5 L101.5 31.5", "#141210", 1.6))
    it.append(path("M86 31.5 L94 31.5 L96 39 L88 40 Z", c["dark"], 1.3))
    # cab on the roof
    if side == "p":
        it.append(path("M46 26.4 L47 16 L73 15.5 L76 25.8 Z", c["mid"], 1.6))
        it.append(path("M55 16 L55 12.5 L65 12.3 L65 15.7 Z", c["dark"], 1.3))
        it.append(line("M51 20 L59 19.8", OUT, 1.6, "butt"))
        it.append(line("M63 19.8 L70 19.6", OUT, 1.6, "butt"))
        it.append(line("M48.5 17.8 L72 17.4", c["light"], 1.0))
    else:
        it.append(path("M46 26.4 L48 17 L72 16.5 L75 25.8 Z", c["mid"], 1.6))
        it.append(path("M53 17 Q53 9.5 60 9.3 Q67 9.5 67 16.8 Z", c["dark"], 1.4))
        it.append(path("M58 9.6 L58 7.2 L62 7.2 L62 9.6 Z", c["metal"], 1.0))
        it.append(line("M55.5 13.5 Q57 11 60 10.8", c["mid"], 1.0))
        it.append(line("M50 21 L70 20.7", OUT, 1.6, "butt"))
        it.append(line("M49.5 18.6 L71.5 18.3", c["light"], 1.0))
    # road wheels seen below the hull
    for x in (33, 48, 63, 78, 93):
        it.append(circle(x, 58, 2.6, TYRE, 1.2))
        it.append(circle(x, 58, 0.9, c["dark"]))
    if damaged:
        # torn track guard: a bite out of the run's top edge with bent teeth
        it.append(path("M40 23.3 L45 19.6 L48 24.5 L52 18.9 L55 23.8 L60 19 L64 22.6 L64 27.2 L40 28.2 Z",
                       "#141210", 1.3))
        it.append(path("M45 19.6 L43 15.5 L46.5 18 Z", c["dark"], 1.0))
        it.append(path("M60 19 L62.5 14.5 L63 19.6 Z", c["dark"], 1.0))
        # scorch and smoke stains
        it.append(scorch(84, 38, 11, 6.5, -8))
        it.append(scorch(40, 40, 9, 6, 12))
        it.append(scorch(106, 40, 5, 7, 20))
        it.append(scorch(60, 22, 10, 4, 0))
        it += hole(79, 37, 2.2, c["dark"])
        it += hole(44, 42, 1.8, c["dark"])
        it += hole(101, 45, 1.5, c["dark"])
        # shell-split plate on the hull front
        it.append(line("M108 32 L103 37 L106 40 L100 46", OUT, 1.3))
        # broken shoes: a gap at the bottom run
        it.append(path("M66 58 L76 58 L75 63 L67 63 Z", "#141210", 1.2))
        it.append(path("M76 58.5 L80 63.5 L77.5 63.6 Z", c["dark"], 0.8))
        # smoke rising from the cab's hatch
        it += smoke([(66, 11, 3.6, 0), (62, 6.5, 4.2, 1), (68, 3.6, 3.2, 1), (57, 3.4, 2.8, 2)], 0.85)
    tag = "damaged" if damaged else "whole"
    who = "player" if side == "p" else "computer"
    return svg(128, 64, f"{who} heavy tank, frame {1 if damaged else 0} ({tag}); origin (64, 64) "
                        f"bottom-centre; facing right; sponson muzzle at (111, 21)", it)


# ---- gun tank: 128 x 64, origin (64, 64); turret MG muzzle at (112, 20) ----------------------

def guntank(side, damaged):
    c = SIDES[side]
    it = []
    # tail skid (the player's) or the rear stowage box (the computer's)
    if side == "p":
        it.append(path("M16 42 L2 46 L3.5 51 L19 48 Z", c["dark"], 1.5))
        it.append(line("M5 48.5 L15 46", c["mid"], 1.0))
    else:
        it.append(path("M10 34 L20 33 L21 44 L11 45 Z", c["dark"], 1.5))
        it.append(line("M12 38.5 L19.5 38", c["mid"], 1.0))
    # the track: a long low run, the big idler wheel up front
    it.append(path("M14 57 Q12 47 22 44 L100 42 Q112 41 116 49 Q118 59 108 62 L24 62 Q15 61.5 14 57 Z",
                   c["track"], 2))
    it.append(line("M17 56.5 Q16 49 23.5 47 L100 45.2 Q110 44.5 113 50.5 Q114 57.5 107 59 L25 59 Q18 58.5 17 56.5",
                   c["dark"], 2.8, "butt", ' stroke-dasharray="2.6 2"'))
    # road wheels
    for x in (27, 40, 53, 66, 79, 92):
        if side == "p":
            it.append(circle(x, 56, 3.6, "#4A4032", 1.2))
            it.append(circle(x, 56, 1.2, TYRE))
        else:
            it.append(circle(x, 56, 3.6, "#3A3F3D", 1.2))
            it.append(line(f"M{x - 2.5} 56 L{x + 2.5} 56 M{x} 53.5 L{x} 58.5", OUT, 0.9))
    it.append(circle(106, 51.5, 6.2, "#4A4032" if side == "p" else "#3A3F3D", 1.5))
    it.append(circle(106, 51.5, 2.0, TYRE, 0.8))
    # the hull: a box body with a sloped glacis
    hull = "M18 46 L19 30 L88 29 L108 41 L108 46 L100 48 L22 48 Z"
    it.append(path(hull, c["light"], 1.8))
    it.append(path("M19 41.5 L108 41.5 L108 46 L100 48 L22 48 Z", c["mid"], 0))
    it.append(line("M19 41.5 L108 41.5", OUT, 1.0))
    it.append(line("M21 31.8 L86 31", c["hi"], 1.1))
    it.append(line("M89 31.2 L105 40.5", c["mid"], 1.3))
    it += rivets([(24, 34.5), (36, 34.3), (48, 34.1), (84, 33.6), (96, 37.5), (24, 44.7), (40, 44.8),
                  (56, 44.8), (72, 44.8), (88, 44.8)], c["rivet"])
    # engine louvres over the rear deck
    for x in (24, 28, 32):
        it.append(line(f"M{x} 36.5 L{x} 40", OUT, 1.2, "butt"))
    # driver's visor
    it.append(path("M92 32 L101 37.4 L99.5 39 L90.5 34 Z", c["mid"], 1.2))
    it.append(line("M93 34.1 L99 37.6", OUT, 1.2, "butt"))
    it += marking(side, 44, 38.2, 4.2)
    # the turret
    if side == "p":
        # round-shouldered cast turret with a mushroom vent
        it.append(path("M56 30 L57 16 Q58 12.5 62 12.5 L80 12.5 Q84 12.5 84.5 16 L85.5 30 Z", c["mid"], 1.7))
        it.append(line("M60 16 L60 28", c["light"], 1.4))
        it.append(path("M65 12.8 Q65.5 8.3 71 8.3 Q76.5 8.3 77 12.8 Z", c["dark"], 1.3))
        it.append(line("M67.5 10.6 Q69 9.3 71 9.3", c["mid"], 0.9))
    else:
        # faceted turret with a flat roof and a square cupola
        it.append(path("M56 30 L56.5 18 L60 13 L82 13 L85 18 L85.5 30 Z", c["mid"], 1.7))
        it.append(line("M59.5 17 L59.5 28", c["light"], 1.4))
        it.append(line("M56.7 18 L85 18", OUT, 1.0))
        it.append(path("M64 13 L64 8.6 L75 8.6 L75 13 Z", c["dark"], 1.3))
        it.append(path("M62.5 8.8 L76.5 8.8 L76.5 7 L62.5 7 Z", c["metal"], 1.0))
    it += rivets([(63, 26.5), (71, 26.5), (79, 26.5)], c["rivet"], 0.9)
    it.append(line("M73 17 L80 17", OUT, 1.5, "butt"))
    # the machine gun: water jacket, barrel, flash guard
    # (the damaged tank still fires: the gun keeps its muzzle where the game puts it)
    it.append(path("M84 17.8 L101 17.8 L101 22.2 L84 22.2 Z", c["metal"], 1.4))
    for x in (88, 92, 96):
        it.append(circle(x, 20, 0.8, c["metal_hi"]))
    it.append(path("M101 19.1 L109.5 19.1 L109.5 20.9 L101 20.9 Z", c["metal_hi"], 1.0))
    it.append(path("M109 17.6 L112.5 17.9 L112.5 22.1 L109 22.4 Z", c["metal"], 1.0))
    if damaged:
        it.append(path("M93 17.6 L95 19.6 L96.5 17.6 Z", "#141210", 0.8))
    it.append(path("M82 16.5 L87 16.5 L87 23.5 L82 23.5 Z", c["dark"], 1.2))
    if damaged:
        it.append(path("M60 44.4 L64 41 L67 44.6 L71 40.6 L74 44.5 L77 42 L77 47.6 L60 47.6 Z",
                       "#141210", 1.2))
        it.append(scorch(70, 22, 9, 6, -5))
        it.append(scorch(96, 38, 8, 5, 25))
        it.append(scorch(34, 36, 8, 5, 0))
        it += hole(68, 21, 2.0, c["dark"])
        it += hole(98, 38.5, 1.6, c["dark"])
        it += hole(30, 37, 1.4, c["dark"])
        it.append(line("M19 33 L23 36 L20.5 39", OUT, 1.2))
        it.append(path("M58 58.6 L68 58.6 L67 63 L59 63 Z", "#141210", 1.1))
        it += smoke([(72, 5.5, 3.4, 0), (67.5, 3, 3.0, 1), (76, 2.6, 2.4, 2)], 0.85)
    tag = "damaged" if damaged else "whole"
    who = "player" if side == "p" else "computer"
    return svg(128, 64, f"{who} gun tank, frame {1 if damaged else 0} ({tag}); origin (64, 64) "
                        f"bottom-centre; facing right; machine-gun muzzle at (112, 20)", it)


# ---- field gun: 72 x 48, origin (0, 48) at the trail; muzzle at (32, 11) --------------------

def artillery(side, frame):
    c = SIDES[side]
    it = []
    turn = frame * 9.0  # ten spokes: four frames step through one spoke's gap
    # the ammunition limber ahead of the gun, coupled to the axle by its pole
    it.append(line("M22 38 L44 37", OUT, 3.4))
    it.append(line("M22 38 L44 37", WOOD, 1.6))
    if side == "p":
        it.append(path("M42 27 L68 27 L69 38 L41 38 Z", c["mid"], 1.6))
        it.append(path("M41.5 33.5 L68.6 33.5 L69 38 L41 38 Z", c["dark"], 0))
        it.append(line("M44 29.3 L66 29.3", c["light"], 1.0))
        it.append(line("M55 27.5 L55 37.5", OUT, 1.0))
        it.append(path("M43 25 L67 25 L68 27 L42 27 Z", c["light"], 1.2))
    else:
        # the computer's caisson has a gabled lid
        it.append(path("M42 28 L68 28 L69 38 L41 38 Z", c["mid"], 1.6))
        it.append(path("M41.5 33.5 L68.6 33.5 L69 38 L41 38 Z", c["dark"], 0))
        it.append(line("M55 28.5 L55 37.5", OUT, 1.0))
        it.append(path("M41 28 L46 23 L64 23 L69 28 Z", c["light"], 1.3))
    it += rivets([(45, 31), (52, 31), (58, 31), (65, 31)], c["rivet"], 0.8)
    it += spoked_wheel(56, 40, 7.6, turn * 1.45, WOOD, WOOD_HI, c["mid"], 8, 2.6)
    # the trail, from the spade at the origin up to the axle
    it.append(path("M0.8 44 L4 48 L22.5 40 L21 35.5 Z", c["mid"], 1.5))
    it.append(line("M4 45.3 L20 38.6", c["light"], 1.0))
    it.append(path("M0.3 40.5 L4.6 40.2 L5.2 47.6 L0.5 47.7 Z", c["dark"], 1.3))
    # the cradle and barrel, raised toward the right
    it.append(path("M9.5 31.5 L29.2 9.2 L33.6 12.7 L14 35.2 Z", c["metal"], 1.6))
    it.append(line("M11.5 32.2 L30.2 11.2", c["metal_hi"], 0.9))
    it.append(path("M28.4 8.6 L31 6.2 L35.6 11 L33.2 13.4 Z", c["metal_hi"], 1.2))
    it.append(path("M12.5 36.5 L24 23 L28 26 L16.5 39.5 Z", c["dark"], 1.4))
    it.append(path("M7.6 31.6 L12 28.6 L15.8 33.6 L11.4 36.6 Z", c["metal_hi"], 1.2))
    # the shield: two plates with a sighting notch
    if side == "p":
        it.append(path("M24 18 L30 17.5 L31 38 L25 38.5 Z", c["light"], 1.5))
        it.append(path("M25 33 L30.8 32.6 L31 38 L25 38.5 Z", c["mid"], 0))
    else:
        # the computer's shield is taller and cut square with a folding top plate
        it.append(path("M24 15.5 L30 15 L31 38 L25 38.5 Z", c["light"], 1.5))
        it.append(path("M25 33 L30.8 32.6 L31 38 L25 38.5 Z", c["mid"], 0))
        it.append(path("M23.6 15.5 L30.4 15 L31.5 12 L24.8 12.6 Z", c["mid"], 1.2))
    it.append(line("M26 20 L26.6 31", c["hi"], 1.0))
    it += rivets([(28, 21), (28.4, 27), (28.7, 35)], c["rivet"], 0.8)
    # the gun's own wheel
    it += spoked_wheel(20, 37.5, 10.2, turn, WOOD, WOOD_HI, c["mid"], 10, 3.0)
    who = "player" if side == "p" else "computer"
    return svg(72, 48, f"{who} field gun, wheel frame {frame}; origin (0, 48) at the trail; facing "
                       f"right; muzzle at (32, 11)", it)


def tank_shell():
    it = [path("M2 1.6 L10 1.4 Q14.6 1.8 15.4 3 Q14.6 4.2 10 4.6 L2 4.4 Z", "#565C5A", 1.2),
          path("M2.6 3.2 L11 3.4 Q14 3.4 14.8 3.2 Q14.2 4 10 4.2 L2.6 4 Z", "#3C4240", 0),
          path("M3.4 1.5 L5.4 1.5 L5.4 4.5 L3.4 4.5 Z", "#B0702E", 0.8),
          line("M6.5 2.3 L11 2.2", "#8A908D", 0.7),
          path("M0.6 1.8 L2.4 1.6 L2.4 4.4 L0.6 4.2 Z", "#3C4240", 0.9)]
    return svg(16, 6, "tank shell pointing right; origin (8, 3)", it)


def artillery_shell():
    it = [path("M1.2 1.5 L8 1.4 Q11.6 1.7 12.3 3 Q11.6 4.3 8 4.6 L1.2 4.5 Z", "#6B6A3A", 1.2),
          path("M1.8 3.2 L8.6 3.4 Q11 3.4 11.8 3.2 Q11.2 4 8 4.2 L1.8 4 Z", "#4A4A2A", 0),
          path("M2.2 1.5 L3.8 1.5 L3.8 4.5 L2.2 4.5 Z", "#B0702E", 0.8),
          path("M10.6 2.1 L13.3 2.6 L13.3 3.4 L10.6 3.9 Z", "#C9A24A", 0.8),
          line("M5 2.3 L8.5 2.2", "#8A7A4A", 0.7)]
    return svg(14, 6, "artillery shell pointing right; origin (7, 3)", it)
