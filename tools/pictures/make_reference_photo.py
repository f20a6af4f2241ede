#!/usr/bin/env python3
"""Writes the photo the reference pictures are made from: 160 x 120 RGB, with
a sky gradient, a face in skin tones with a shadow side, saturated colour
bars, fine stripes and grain, deep shadows and a white highlight, and a hard
diagonal edge, so that every effect has something to show on.

    make_reference_photo.py OUT.png

Integer arithmetic only, so that every machine writes the same pixels.
"""
import sys

import numpy as np
from PIL import Image

W, H = 160, 120


def grain(y, x, amplitude):
    """A fixed pseudo-random value in -amplitude..amplitude for each pixel."""
    h = ((x * 73856093) ^ (y * 19349663)) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return (h >> 8) % (2 * amplitude + 1) - amplitude


def photo():
    y, x = np.mgrid[0:H, 0:W].astype(np.int64)
    rgb = np.zeros((H, W, 3), np.int64)

    # Sky: deep blue at the top to a warm haze at the horizon (y = 70).
    for c, (top, low) in enumerate(((40, 236), (96, 206), (196, 168))):
        rgb[..., c] = top + (low - top) * np.minimum(y, 70) // 70
    # Ground: dark green grass with grain, darker towards the bottom.
    ground = y >= 70
    for c, base in enumerate((70, 112, 40)):
        rgb[..., c] = np.where(ground, base - (y - 70) * base // 90 + grain(y, x, 18), rgb[..., c])

    # A face: an ellipse of skin, lit from the left, its right side in shadow.
    fx, fy, rx, ry = 52, 56, 24, 31
    inside = ((x - fx) * ry) ** 2 + ((y - fy) * rx) ** 2 <= (rx * ry) ** 2
    for c, (lit, shade) in enumerate(((236, 150), (188, 100), (156, 80))):
        rgb[..., c] = np.where(inside, lit + (shade - lit) * np.clip(x - (fx - rx), 0, 2 * rx) // (2 * rx),
                               rgb[..., c])
    # Hair over the top of the face, and dark eyes and a red mouth.
    hair = inside & (y < fy - 16 + np.abs(x - fx) // 3)
    rgb[hair] = (58, 36, 24)
    for ex in (fx - 9, fx + 9):
        rgb[(np.abs(x - ex) <= 3) & (np.abs(y - (fy - 4)) <= 1)] = (24, 20, 22)
    rgb[(np.abs(x - fx) <= 7) & (np.abs(y - (fy + 14)) <= 1)] = (178, 52, 64)

    # Saturated bars: red, yellow, green, cyan, blue, magenta.
    for i, colour in enumerate(((230, 20, 30), (250, 220, 0), (20, 200, 40), (0, 210, 230), (30, 40, 220),
                                (220, 20, 200))):
        rgb[6:44, 104 + 9 * i:112 + 9 * i] = colour
    # Fine detail: one-pixel stripes, then a checkerboard, beside each other.
    stripes = (y >= 48) & (y < 66) & (x >= 104) & (x < 130)
    rgb[stripes] = np.where((x[stripes] % 2)[:, None] == 0, (232, 232, 224), (40, 44, 52))
    checks = (y >= 48) & (y < 66) & (x >= 130) & (x < 158)
    rgb[checks] = np.where(((x[checks] + y[checks]) % 2)[:, None] == 0, (200, 120, 60), (60, 90, 160))

    # A dark wall with a hard diagonal edge in the bottom right, nearly black
    # in its corner, and a white highlight.
    wall = (x - 100) * 2 > (120 - y) * 3
    rgb[..., 0] = np.where(wall, 30 + (W - x) // 2, rgb[..., 0])
    rgb[..., 1] = np.where(wall, 26 + (W - x) // 2, rgb[..., 1])
    rgb[..., 2] = np.where(wall, 34 + (W - x) // 3, rgb[..., 2])
    rgb[(x >= 148) & (y >= 108)] = (4, 3, 6)
    rgb[(np.abs(x - 86) <= 2) & (np.abs(y - 20) <= 2)] = (255, 255, 255)
    return np.clip(rgb, 0, 255).astype(np.uint8)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    Image.fromarray(photo(), "RGB").save(sys.argv[1], optimize=True)
