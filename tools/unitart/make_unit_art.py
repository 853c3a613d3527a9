#!/usr/bin/env python3
"""Writes the vehicle and aircraft sprites into assets/sprites/ (run from the repository root):
    python3 tools/unitart/make_unit_art.py
The drawings themselves live in vehicles.py and aircraft.py; this only names the files."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import aircraft  # noqa: E402
import vehicles  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "sprites")


def write(rel, text):
    p = os.path.join(ROOT, rel)
    with open(p, "w") as fh:
        fh.write(text)


def main():
    for side in ("p", "e"):
        for fr in range(2):
            write(f"units/{side}_tank_{fr:02d}.svg", vehicles.tank(side, fr == 1))
            write(f"units/{side}_guntank_{fr:02d}.svg", vehicles.guntank(side, fr == 1))
        for fr in range(4):
            write(f"units/{side}_artillery_{fr:02d}.svg", vehicles.artillery(side, fr))
        for fr in range(3):
            write(f"units/{side}_biplane_{fr:02d}.svg", aircraft.biplane(side, fr))
            write(f"units/{side}_bomber_{fr:02d}.svg", aircraft.bomber(side, fr))
        for fr in range(6):
            write(f"units/{side}_biplane_die_{fr:02d}.svg", aircraft.biplane_die(side, fr))
            write(f"units/{side}_bomber_die_{fr:02d}.svg", aircraft.bomber_die(side, fr))
    write("effects/tank_shell.svg", vehicles.tank_shell())
    write("effects/artillery_shell.svg", vehicles.artillery_shell())


if __name__ == "__main__":
    main()
