#!/usr/bin/env python3
"""Writes the battle's music into assets/music.json: two sets of nine pieces (the first two
campaigns' set in B-flat major, the later campaigns' darker set in C minor), each a recipe the
game's synthesiser renders. The menu theme and any other piece already in the file stay as they
are; the battle pieces are replaced.

    tools/compose_music.py            rewrite the battle pieces in assets/music.json

Every battle phrase is four bars of 4/4 at 120 beats a minute, less its last sixteenth: 7.875 s,
the phrase the game cuts its battle music into. All pieces of a set share the tempo, the key,
the bar grid and the chords' shape (each phrase opens on the tonic or its relative and closes on
the dominant), so any phrase can follow any other. Nothing rings over the phrase's end: the last
notes are released, and the snare's pick-up has died away, before the game stops the piece and
starts the next from its beginning, so no join cuts a sounding note."""
import json
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
MUSIC = ROOT / "assets" / "music.json"

BPM = 120
STEP_MS = 60000 / BPM / 4  # a sixteenth
PHRASE_STEPS = 63  # four bars less the last sixteenth
PHRASE_MS = PHRASE_STEPS * STEP_MS  # 7875
BAR = 16
QUIET_FROM_MS = 7850  # every note of a phrase has rung out by here

# --- instruments ------------------------------------------------------------------------------

CORNET = [
    {"osc": "saw", "ratio": [0.99, 1], "sweepMs": 35, "attackMs": 22, "decayMs": 160,
     "sustain": 0.7, "releaseMs": 110, "vibrato": {"hz": 5.5, "cents": 6}, "drive": 0.9,
     "gain": 0.5, "filter": {"type": "lowpass", "hz": [3000, 1500], "q": 0.8}},
    {"osc": "square", "ratio": [0.99, 1], "sweepMs": 35, "duty": 0.4, "attackMs": 22,
     "decayMs": 160, "sustain": 0.7, "releaseMs": 110, "gain": 0.18,
     "filter": {"type": "lowpass", "hz": 1600}},
]
HORN = [
    {"osc": "triangle", "ratio": 1, "attackMs": 70, "decayMs": 250, "sustain": 0.8,
     "releaseMs": 160, "gain": 0.6},
    {"osc": "saw", "ratio": 1, "attackMs": 90, "decayMs": 250, "sustain": 0.7,
     "releaseMs": 160, "gain": 0.22, "filter": {"type": "lowpass", "hz": 850, "q": 0.7}},
]
STRINGS = [
    {"osc": "saw", "ratio": 1, "attackMs": 140, "decayMs": 300, "sustain": 0.85,
     "releaseMs": 220, "vibrato": {"hz": 5, "cents": 8}, "gain": 0.3,
     "filter": {"type": "lowpass", "hz": 1700, "q": 0.7}},
    {"osc": "saw", "ratio": 1.004, "attackMs": 160, "decayMs": 300, "sustain": 0.85,
     "releaseMs": 220, "gain": 0.25, "filter": {"type": "lowpass", "hz": 1400, "q": 0.7}},
    {"osc": "triangle", "ratio": 0.5, "attackMs": 160, "decayMs": 300, "sustain": 0.8,
     "releaseMs": 220, "gain": 0.3},
]
ORGAN = [
    {"osc": "square", "ratio": 1, "duty": 0.5, "attackMs": 25, "decayMs": 60, "sustain": 0.9,
     "releaseMs": 90, "gain": 0.25, "filter": {"type": "lowpass", "hz": 1300, "q": 0.6}},
    {"osc": "triangle", "ratio": 2, "attackMs": 25, "decayMs": 60, "sustain": 0.9,
     "releaseMs": 90, "gain": 0.3},
    {"osc": "sine", "ratio": 0.5, "attackMs": 25, "decayMs": 60, "sustain": 0.9,
     "releaseMs": 90, "gain": 0.4},
]
TREMOLO = [  # bowed sixteenths, a nervous shimmer under the lament
    {"osc": "saw", "ratio": 1, "attackMs": 12, "decayMs": 60, "sustain": 0.6, "releaseMs": 40,
     "gain": 0.4, "filter": {"type": "lowpass", "hz": 1500, "q": 0.7}},
]
TUBA = [
    {"osc": "saw", "ratio": 1, "attackMs": 18, "decayMs": 200, "sustain": 0.55,
     "releaseMs": 90, "gain": 0.5, "filter": {"type": "lowpass", "hz": [600, 320], "q": 0.9}},
    {"osc": "sine", "ratio": 1, "attackMs": 15, "decayMs": 200, "sustain": 0.7,
     "releaseMs": 90, "gain": 0.55},
]
STAB = [  # the band's off-beat chords
    {"osc": "saw", "ratio": 1, "attackMs": 12, "decayMs": 90, "sustain": 0.4, "releaseMs": 60,
     "drive": 0.6, "gain": 0.35, "filter": {"type": "lowpass", "hz": 1500, "q": 0.7}},
]
SNARE = [
    {"osc": "white", "attackMs": 1, "decayMs": 85, "gain": 0.75,
     "filter": [{"type": "bandpass", "hz": 2600, "q": 0.7}, {"type": "lowpass", "hz": 6500}],
     "about": "the snares"},
    {"osc": "triangle", "ratio": [1.0, 0.8], "sweepMs": 35, "attackMs": 1, "decayMs": 60,
     "gain": 0.45, "about": "the skin"},
]
BASS_DRUM = [
    {"osc": "sine", "ratio": [1.6, 1], "sweepMs": 45, "attackMs": 2, "decayMs": 320,
     "gain": 0.9},
    {"osc": "brown", "attackMs": 1, "decayMs": 120, "gain": 0.4,
     "filter": {"type": "lowpass", "hz": 250}},
]
TIMPANI = [
    {"osc": "sine", "ratio": [1.03, 1], "sweepMs": 60, "attackMs": 3, "decayMs": 650,
     "gain": 0.7},
    {"osc": "brown", "attackMs": 2, "decayMs": 220, "gain": 0.45,
     "filter": {"type": "lowpass", "hz": 320}},
]
CYMBAL = [
    {"osc": "white", "attackMs": 2, "decayMs": 700, "gain": 0.5,
     "filter": [{"type": "highpass", "hz": 5200, "q": 0.7}, {"type": "lowpass", "hz": 11000}]},
]

# --- the two sets -------------------------------------------------------------------------------
# A line is "NOTE:SIXTEENTHS ..." ("-" a rest; chords as A+B+C); "|" marks a bar for the reader.

FRONT = {
    "about": "B-flat major, the band's own key",
    "march": ["Bb", "Eb", "Cm", "F"],      # I IV ii V
    "lament": ["Gm", "Eb", "Cm", "F"],     # vi IV ii V
    "before": ["Gm", "Cm", "Eb", "F"],
    "chords": {"Bb": "D3+F3+Bb3", "Eb": "Eb3+G3+Bb3", "Cm": "C3+Eb3+G3", "F": "C3+F3+A3",
               "Gm": "D3+G3+Bb3"},
    "roots": {"Bb": ("Bb1", "F2"), "Eb": ("Eb2", "Bb1"), "Cm": ("C2", "G1"), "F": ("F1", "C2"),
              "Gm": ("G1", "D2")},
    "tune": "F4:3 F4:1 Bb4:2 D5:2 F5:6 D5:2 | Eb5:4 G5:4 Eb5:2 D5:2 C5:4 | "
            "C5:3 C5:1 Eb5:2 C5:2 A4:4 C5:4 | C5:4 A4:2 Bb4:2 C5:5 -:3",
    "counter": "D4:8 F4:8 | Eb4:8 Bb3:8 | C4:8 Eb4:8 | C4:8 A3:5 -:3",
    "lament_tune": "D5:6 C5:2 Bb4:4 A4:2 G4:2 | G4:6 F4:2 Eb4:4 G4:4 | "
                   "C5:6 Bb4:2 G4:4 Eb4:4 | F4:8 A4:5 -:3",
    "before_tune": "G3:4 -:4 D4:8 | Eb4:4 -:4 C4:8 | Bb3:4 -:4 G3:8 | A3:8 C4:5 -:3",
    "win": ["Bb", "Eb", "F", "Bb"],
    "win_tune": "F4:2 Bb4:2 D5:2 F5:10 | Eb5:2 G5:2 Bb5:4 G5:4 Eb5:4 | "
                "F5:3 F5:1 A5:4 C6:4 A5:4 | Bb5:16",
    "win_last": "D4+F4+Bb4+D5",
}
DARK = {
    "about": "C minor, lower and darker",
    "march": ["Cm", "Ab", "Fm", "G"],      # i VI iv V
    "lament": ["Cm", "Fm", "Db", "G"],     # i iv bII V
    "before": ["Cm", "Fm", "Ab", "G"],
    "chords": {"Cm": "C3+Eb3+G3", "Ab": "C3+Eb3+Ab3", "Fm": "C3+F3+Ab3", "G": "B2+D3+G3",
               "Db": "Db3+F3+Ab3", "C": "C3+E3+G3", "F": "C3+F3+A3"},
    "roots": {"Cm": ("C2", "G1"), "Ab": ("Ab1", "Eb2"), "Fm": ("F1", "C2"), "G": ("G1", "D2"),
              "Db": ("Db2", "Ab1"), "C": ("C2", "G1"), "F": ("F1", "C2")},
    "tune": "G4:3 G4:1 C5:2 Eb5:2 G5:6 Eb5:2 | Eb5:4 C5:4 Ab4:2 C5:2 Eb5:4 | "
            "F5:3 F5:1 Ab5:2 F5:2 C5:4 Ab4:4 | B4:4 D5:2 F5:2 D5:5 -:3",
    "counter": "Eb4:8 G4:8 | C4:8 Eb4:8 | Ab3:8 C4:8 | B3:8 G3:5 -:3",
    "lament_tune": "G4:6 F4:2 Eb4:4 D4:2 C4:2 | C4:6 Ab3:2 F4:4 Eb4:4 | "
                   "Db4:6 F4:2 Ab4:4 F4:4 | D4:8 B3:5 -:3",
    "before_tune": "C3:4 -:4 G3:8 | F3:4 -:4 Ab3:8 | Eb3:4 -:4 C3:8 | D3:8 B2:5 -:3",
    "win": ["C", "F", "G", "C"],           # the dark set wins in C major
    "win_tune": "G4:2 C5:2 E5:2 G5:10 | F5:2 A5:2 C6:4 A5:4 F5:4 | "
                "G5:3 G5:1 B5:4 D6:4 B5:4 | C6:16",
    "win_last": "E4+G4+C5+E5",
}


def line(text):
    """'F4:3 - :1 ...' into the recipe's step notation, one token a sixteenth."""
    out = []
    for tok in text.replace("|", " ").split():
        name, steps = tok.rsplit(":", 1)
        steps = int(steps)
        out += [name] + ["~"] * (steps - 1) if name != "-" else ["-"] * steps
    return out


def bars(tokens):
    return " | ".join(" ".join(tokens[i:i + BAR]) for i in range(0, len(tokens), BAR))


def phrase(tokens):
    """Pads or checks a line to the phrase's 63 sixteenths; a line of 64 loses its last rest."""
    if len(tokens) == PHRASE_STEPS + 1:
        assert tokens[-1] == "-", "the phrase's last sixteenth is the breath"
        tokens = tokens[:-1]
    tokens += ["-"] * (PHRASE_STEPS - len(tokens))
    assert len(tokens) == PHRASE_STEPS, len(tokens)
    return bars(tokens)


def hits(pattern, note="C4"):
    """'x---x---...' (one character a sixteenth) into hits of one note."""
    pattern = pattern.replace("|", "").replace(" ", "")
    return [note if c == "x" else "-" for c in pattern]


def chord_line(s, prog, steps_per_chord=16, gate=15):
    out = []
    for i, name in enumerate(prog):
        g = gate if i < len(prog) - 1 else gate - 2  # the last chord is let go early
        out += [s["chords"][name]] + ["~"] * (g - 1) + ["-"] * (steps_per_chord - g)
    return out


def bass_line(s, prog, pattern):
    """Per bar: 'R' the root, 'F' the fifth, '-' rest; each note an eighth long."""
    out = []
    for name in prog:
        root, fifth = s["roots"][name]
        for c in pattern:
            out += {"R": [root, "-"], "F": [fifth, "-"], "-": ["-", "-"]}[c]
    return out


def stab_line(s, prog):
    """The 'pah' of the oom-pah: a short chord on beats two and four, an octave up."""
    out = []
    for name in prog:
        chord = "+".join(n[:-1] + str(int(n[-1]) + 1) for n in s["chords"][name].split("+"))
        out += (["-"] * 4 + [chord] + ["-"] * 3) * 2
    return out


def timpani_line(s, prog, every_beat=False):
    out = []
    for i, name in enumerate(prog):
        root, fifth = s["roots"][name]
        root = root[:-1] + str(int(root[-1]) + 1) if root[-1] == "1" else root
        if every_beat and i < len(prog) - 1:
            out += [root, "-", "-", "-", "-", "-", "-", "-", root, "-", "-", "-", root, "-", root, "-"]
        else:
            out += [root] + ["-"] * 7 + [root] + ["-"] * 7
    return out


def tremolo_line(s, prog):
    out = []
    for i, name in enumerate(prog):
        tones = s["chords"][name].split("+")
        top = tones[-1][:-1] + str(int(tones[-1][-1]) + 1)  # the chord's top, an octave up
        out += [top] * (BAR if i < len(prog) - 1 else 12)
    return out


def track(about, instrument, notes, gain, **extra):
    t = {"about": about, "instrument": instrument, "notes": notes, "gain": gain}
    t.update(extra)
    return t


# Snare patterns by intensity; each four bars, the last bar's pick-up leads into the next phrase.
SNARE_PATTERNS = {
    1: "----x-------x--- ----x-------x--- ----x-------x--- ----x-------x---",
    2: "x---x-x-x---x-x- x---x-x-x---x-x- x---x-x-x---x-x- x---x-x-x---xxx-",
    3: "x-xxx-x-x-xxx-x- x-xxx-x-x-xxx-x- x-xxx-x-x-xxx-x- x-xxx-x-x---xxx-",
    4: "x-xxx-xxx-xxx-xx x-xxx-xxx-xxx-xx x-xxx-xxx-xxx-xx x-xxx-xxx-x-xxx-",
    5: "xxxxx-xxxxxxx-xx xxxxx-xxxxxxx-xx xxxxx-xxxxxxx-xx xxxxx-xxx-xxxxx-",
}
QUIET_SNARE = "------------x--- ------------x--- ------------x--- --------x-x-x---"


def battle_piece(s, key):
    """The recipe of one phrase of set `s` under situation key `key`."""
    march, lament, before = s["march"], s["lament"], s["before"]
    tracks = []
    if key == "beforeTrench1":
        about = "the line lost: a lone horn over low strings, a muffled drum on the beat"
        tracks.append(track("low strings", STRINGS, phrase(chord_line(s, before)), 0.16))
        tracks.append(track("a lone horn", HORN, phrase(line(s["before_tune"])), 0.3))
        tracks.append(track("muffled bass drum", BASS_DRUM, phrase(
            hits("x-------x------- x-------x------- x-------x------- x-------x-------", "G1")), 0.28))
    elif key in ("lostTrench23", "lostTrench45"):
        deep = key == "lostTrench45"
        about = ("falling back: the lament on horn and strings, timpani" +
                 (", a trembling string figure and a steady snare" if deep else ""))
        tracks.append(track("strings", STRINGS, phrase(chord_line(s, lament)), 0.2))
        tracks.append(track("the lament", HORN if not deep else CORNET,
                            phrase(line(s["lament_tune"])), 0.32 if not deep else 0.26))
        tracks.append(track("bass", TUBA, phrase(bass_line(s, lament, "R-F-R-F-")), 0.3))
        tracks.append(track("timpani", TIMPANI, phrase(timpani_line(s, lament)), 0.3))
        tracks.append(track("snare", SNARE, phrase(hits(SNARE_PATTERNS[1] if deep else QUIET_SNARE)),
                            0.16))
        if deep:
            tracks.append(track("trembling strings", TREMOLO, phrase(tremolo_line(s, lament)),
                                0.07))
            tracks.append(track("a horn below", HORN, phrase(line(s["counter"])), 0.16,
                                transpose=-12))
    else:
        level = int(key[-1])  # trench1 .. trench5
        about = ["", "the march begins: tuba, snare and strings",
                 "the cornets take up the tune", "a horn answers, the bass drum joins",
                 "the tune an octave higher over timpani, a cymbal at the top",
                 "the whole band: tune and counter-tune, organ, rolls on the snare"][level]
        tracks.append(track("strings", STRINGS, phrase(chord_line(s, march)),
                            0.16 if level < 5 else 0.12))
        tracks.append(track("tuba", TUBA, phrase(bass_line(s, march, "R-F-R-F-")), 0.36))
        tracks.append(track("snare", SNARE, phrase(hits(SNARE_PATTERNS[level])),
                            0.15 + 0.015 * level))
        if level >= 2:
            tracks.append(track("the tune", CORNET, phrase(line(s["tune"])),
                                0.22 if level < 4 else 0.2, **({"transpose": 12} if level == 4 else {})))
            tracks.append(track("the band's off-beat", STAB, phrase(stab_line(s, march)),
                                0.06 + 0.01 * level))
        if level >= 3:
            tracks.append(track("a horn's answer", HORN, phrase(line(s["counter"])), 0.22))
            tracks.append(track("bass drum", BASS_DRUM, phrase(
                hits("x-------x------- x-------x------- x-------x------- x-------x-------", "C2")),
                0.24))
        if level >= 4:
            tracks.append(track("timpani", TIMPANI, phrase(timpani_line(s, march, True)), 0.26))
            tracks.append(track("cymbal", CYMBAL, phrase(hits("x" + "-" * 31 + "x" + "-" * 31)), 0.1))
        if level >= 5:
            tracks.append(track("organ", ORGAN, phrase(chord_line(s, march)), 0.1))
            tracks.append(track("the tune doubled below", CORNET, phrase(line(s["tune"])), 0.12,
                                transpose=-12))
    return {"about": f"{s['about']}; {about}. One phrase: 4/4 at {BPM}, four bars less the last "
                     "sixteenth, silent at its end so it joins any phrase of its set.",
            "gain": GAINS[key], "seed": 1914 + len(key) * 7 + (0 if s is FRONT else 100),
            "lengthMs": PHRASE_MS, "bpm": BPM, "stepBeats": 0.25, "tracks": tracks}


def winning_piece(s):
    """The fanfare for a won battle: played once, so its last chord may ring out."""
    prog = s["win"]
    tune = line(s["win_tune"])
    chords = []
    for name in prog[:-1]:
        chords += [s["chords"][name]] + ["~"] * 15
    last = s["win_last"]
    tracks = [
        track("the fanfare", CORNET, bars(tune), 0.26),
        track("the band's chords", STRINGS, bars(chords + [s["chords"][prog[-1]]] + ["~"] * 15),
              0.2),
        track("the last chord on brass", HORN, bars(["-"] * 48 + [last] + ["~"] * 15), 0.18),
        track("tuba", TUBA, bars(bass_line(s, prog[:-1], "R-F-R-F-") +
                                  [s["roots"][prog[-1]][0]] + ["~"] * 15), 0.36),
        track("timpani roll", TIMPANI, bars(timpani_line(s, prog[:-1], True) +
                                            [s["roots"][prog[-1]][0][:-1] + "2"] * 12 + ["-"] * 4),
              0.26),
        track("snare", SNARE, bars(hits(SNARE_PATTERNS[4].replace(" ", "")[:48] + "x" * 12 + "-" * 4)), 0.17),
        track("cymbal", CYMBAL, bars(hits("x" + "-" * 47 + "x" + "-" * 15)), 0.14),
    ]
    return {"about": f"{s['about']}; the winning fanfare, played once when the battle is won.",
            "gain": GAINS["winning"], "seed": 1918 if s is FRONT else 2018, "bpm": BPM, "stepBeats": 0.25,
            "tracks": tracks}


# Each piece's level, set by ear and by measure: the loudness rises by about 1.3 dB a step from
# "beforeTrench1" (about -31 dBFS RMS) to "trench5" (about -22), all well under the rifle shot.
GAINS = {"beforeTrench1": 0.33, "lostTrench23": 0.33, "lostTrench45": 0.41, "trench1": 0.7,
         "trench2": 0.7, "trench3": 0.675, "trench4": 0.67, "trench5": 0.635, "winning": 0.68}

KEYS = ["beforeTrench1", "lostTrench23", "lostTrench45", "trench1", "trench2", "trench3",
        "trench4", "trench5"]


def main():
    doc = json.loads(MUSIC.read_text())
    sounds = {k: v for k, v in doc["sounds"].items()
              if not k.startswith(("mus_front_", "mus_dark_"))}
    for prefix, s in (("mus_front_", FRONT), ("mus_dark_", DARK)):
        for key in KEYS:
            sounds[prefix + key] = battle_piece(s, key)
        sounds[prefix + "winning"] = winning_piece(s)
    doc["sounds"] = sounds
    doc["about"] = ("Music recipes, synthesised when a piece first plays; the format is described "
                    "in src/engine/audio/synth.hpp. The battle pieces (mus_front_*, mus_dark_*) "
                    "are written by tools/compose_music.py: change them there.")
    MUSIC.write_text(json.dumps(doc, indent=2) + "\n")


if __name__ == "__main__":
    main()
