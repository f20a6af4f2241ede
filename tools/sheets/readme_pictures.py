#!/usr/bin/env python3
"""The README's pictures, as small JPEGs in docs/images.

    readme_pictures.py strips OUT-DIR IMAGES-DIR    before/after strips from tools/prettle-looks' results
    readme_pictures.py dialogs SHOT-DIR IMAGES-DIR  the dialog screenshots, cut to the dialog
"""
import os
import sys

from PIL import Image, ImageChops, ImageDraw

from effect_sheet import font

WIDTH = 300
# (file, [(render, label)]): the original first, then a few looks.
STRIPS = [
    ("prettle.jpg", [("sample-effects/original.png", "Original"), ("sample-effects/2.png", "2 Warm"),
                     ("sample-effects/9.png", "9 Black and White"), ("sample-effects/6.png", "6 Strong Contrast")]),
    ("rimline.jpg", [("sample-frames/original.png", "Original"), ("sample-frames/frame-200377.png", "frame 200377"),
                     ("sample-frames/frame-15357.png", "frame 15357"),
                     ("sample-frames/frame-21926.png", "frame 21926")]),
    ("frayedge.jpg", [("sample-edges/original.png", "Original"), ("sample-edges/edge-1-white.png", "mask 1, white"),
                      ("sample-edges/edge-11-black.png", "mask 11, black"),
                      ("sample-edges/edge-7-white.png", "mask 7, white")]),
]


def strip(out, tiles):
    pictures = []
    for path, label in tiles:
        picture = Image.open(os.path.join(out, path)).convert("RGB")
        picture.thumbnail((WIDTH, WIDTH), Image.LANCZOS)
        pictures.append((picture, label))
    cell = max(p.height for p, _ in pictures)
    page = Image.new("RGB", (len(pictures) * (WIDTH + 8) + 8, cell + 34), (255, 255, 255))
    draw = ImageDraw.Draw(page)
    for n, (picture, label) in enumerate(pictures):
        x = 8 + n * (WIDTH + 8)
        page.paste(picture, (x + (WIDTH - picture.width) // 2, 8 + (cell - picture.height) // 2))
        draw.text((x + WIDTH // 2, cell + 12), label, fill=(40, 40, 40), font=font(14), anchor="ma")
    return page


def dialog(path):
    screen = Image.open(path).convert("RGB")
    # No window manager: the dialog sits at the top left of a black screen.
    background = Image.new("RGB", screen.size, screen.getpixel((screen.width - 1, screen.height - 1)))
    box = ImageChops.difference(screen, background).getbbox()
    return screen.crop(box)


def main():
    kind, source, images = sys.argv[1:4]
    if kind == "strips":
        for name, tiles in STRIPS:
            strip(source, tiles).save(os.path.join(images, name), quality=82)
    else:
        for name in ("prettle", "rimline", "frayedge"):
            dialog(os.path.join(source, name + ".png")).save(os.path.join(images, name + "-dialog.jpg"), quality=85)
    for name in sorted(os.listdir(images)):
        print(os.path.join(images, name))


if __name__ == "__main__":
    main()
