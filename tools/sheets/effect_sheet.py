#!/usr/bin/env python3
"""Lays the rendered prettle effects out as contact sheets, one per page of
the effect browser, three effects a row in browser order, each labelled with
its id and label; the original photo heads every sheet.

    effect_sheet.py RENDER-DIR OUT-STEM
    effect_sheet.py effect-ids           prints the effects' ids in browser order

RENDER-DIR holds original.png and <id>.png for every effect (made by
sheet_render.py inside GIMP); the sheets are OUT-STEM-<n>-<page>.png.
Pages, ids and labels are read from prettle/catalogue.cc.
"""
import os
import re
import sys

from PIL import Image, ImageDraw, ImageFont

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TILE = 400
GAP = 12
LABEL = 44
COLUMNS = 3


def catalogue():
    # The pages are in the header, the labels in the source.
    text = "".join(open(os.path.join(REPO, "prettle", name)).read() for name in ("catalogue.h", "catalogue.cc"))
    tables = dict(re.findall(r"constexpr gint32 (\w+)_effects\[\] = \{([^}]*)\}", text))
    # Each name marked for the message catalogue: N_("...").
    tabs = re.findall(r'\{(?:N_\()?"([^"]+)"\)?, (\w+)_effects\}', text)
    labels = {int(i): l.replace("\\n", "\n") for i, l in re.findall(r'\{(\d+), (?:N_\()?"([^"]*)"\)?\}', text)}
    pages = [(tab, [int(i) for i in tables[key].split(",")]) for tab, key in tabs]
    if not pages or not labels:
        sys.exit("effect_sheet: no effect pages found in prettle/catalogue.*")
    return pages, labels


def font(size):
    for path in ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                 "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf"):
        if os.path.exists(path):
            return ImageFont.truetype(path, size)
    return ImageFont.load_default()


def fitted(path, tile=TILE):
    picture = Image.open(path).convert("RGB")
    picture.thumbnail((tile, tile), Image.LANCZOS)
    return picture


def contact_sheet(title, original_path, tiles, columns=COLUMNS, tile=TILE):
    """A dark page headed by the original photo and TITLE, then the pictures
    of TILES ((path, label) pairs) in rows of COLUMNS, each fitted into a
    TILE-wide cell with its label below; a missing picture shows as a red
    "failed" box."""
    original = Image.open(original_path).convert("RGB")
    cell = min(tile, round(tile * original.height / original.width))
    for path, _ in tiles:
        if os.path.exists(path):
            with Image.open(path) as picture:
                cell = max(cell, min(tile, round(tile * picture.height / picture.width)))
    rows = (len(tiles) + columns - 1) // columns
    head = TILE // 2 + GAP
    width = columns * (tile + GAP) + GAP
    height = head + rows * (cell + LABEL + GAP) + GAP
    page = Image.new("RGB", (width, height), (46, 46, 46))
    draw = ImageDraw.Draw(page)
    original.thumbnail((TILE // 2, TILE // 2), Image.LANCZOS)
    page.paste(original, (GAP, GAP))
    draw.text((2 * GAP + original.width, GAP), "%s   (original at the left)" % title, fill=(235, 235, 235),
              font=font(26))
    small = font(15)
    for n, (path, label) in enumerate(tiles):
        x = GAP + (n % columns) * (tile + GAP)
        y = head + (n // columns) * (cell + LABEL + GAP)
        if os.path.exists(path):
            picture = fitted(path, tile)
            page.paste(picture, (x + (tile - picture.width) // 2, y + (cell - picture.height) // 2))
        else:
            draw.rectangle((x, y, x + tile - 1, y + cell - 1), outline=(200, 60, 60), width=3)
            draw.text((x + 10, y + 10), "failed", fill=(230, 90, 90), font=small)
        draw.multiline_text((x + tile // 2, y + cell + 4), label, fill=(235, 235, 235), font=small, anchor="ma",
                            align="center")
    return page


def sheet(tab, effects, labels, renders):
    tiles = [(os.path.join(renders, "%d.png" % effect), "%d  %s" % (effect, labels.get(effect, "?")))
             for effect in effects]
    return contact_sheet(tab, os.path.join(renders, "original.png"), tiles)


def main():
    pages, labels = catalogue()
    if sys.argv[1] == "effect-ids":
        print(" ".join(str(effect) for _, effects in pages for effect in effects))
        return
    renders, stem = sys.argv[1], sys.argv[2]
    for n, (tab, effects) in enumerate(pages):
        out = "%s-%d-%s.png" % (stem, n + 1, tab)
        sheet(tab, effects, labels, renders).save(out)
        print(out)


if __name__ == "__main__":
    main()
