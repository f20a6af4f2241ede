#!/usr/bin/env python3
"""Lays the rendered rimline frames and frayedge edges out as labelled
contact sheets, in the order of the plug-ins' dialogs, the original photo
heading every sheet.

    looks_sheet.py frames RENDER-DIR OUT-STEM   ->  OUT-STEM-1.png, OUT-STEM-2.png (28 frames each)
    looks_sheet.py edges RENDER-DIR OUT-STEM    ->  OUT-STEM.png (each mask in white and in black)
    looks_sheet.py frame-numbers                 prints the frames' numbers in dialog order

Frame numbers are read from border/rimline/textures.cc.
"""
import os
import re
import sys

from effect_sheet import REPO, contact_sheet

EDGE_COUNT = 15
FRAMES_PER_SHEET = 28


def frame_numbers():
    text = open(os.path.join(REPO, "border", "rimline", "textures.cc")).read()
    return [int(key) for key in re.findall(r'^\s*\{"(\d+)",', text, re.MULTILINE)]


def main():
    kind = sys.argv[1]
    if kind == "frame-numbers":
        print(" ".join(str(key) for key in frame_numbers()))
        return
    renders, stem = sys.argv[2], sys.argv[3]
    original = os.path.join(renders, "original.png")
    if kind == "frames":
        keys = frame_numbers()
        for first in range(0, len(keys), FRAMES_PER_SHEET):
            part = keys[first:first + FRAMES_PER_SHEET]
            tiles = [(os.path.join(renders, "frame-%d.png" % key), "%d   frame %d" % (first + n + 1, key))
                     for n, key in enumerate(part)]
            title = "Rimline frames %d to %d" % (first + 1, first + len(part))
            out = "%s-%d.png" % (stem, first // FRAMES_PER_SHEET + 1)
            contact_sheet(title, original, tiles, columns=4).save(out)
            print(out)
    else:
        tiles = [(os.path.join(renders, "edge-%d-%s.png" % (n, colour)), "mask %d, %s" % (n, colour))
                 for n in range(1, EDGE_COUNT + 1) for colour in ("white", "black")]
        out = stem + ".png"
        contact_sheet("Frayedge masks 1 to %d, white and black" % EDGE_COUNT, original, tiles, columns=6,
                      tile=300).save(out)
        print(out)


if __name__ == "__main__":
    main()
