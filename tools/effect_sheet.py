#!/usr/bin/env python3
"""Lays the rendered prettle effects out as contact sheets, one per page of
the effect browser, three effects a row in browser order, each labelled with
its id and label; the original photo heads every sheet.

    effect_sheet.py RENDER-DIR OUT-STEM

RENDER-DIR holds original.png and <id>.png for every effect (made by
effect_sheet_render.py inside GIMP); the sheets are OUT-STEM-<n>-<page>.png.
Pages, ids and labels are read from prettle/catalogue.cc.
"""
import os
import re
import sys

from PIL import Image, ImageDraw, ImageFont

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TILE = 400
GAP = 12
LABEL = 44
COLUMNS = 3


def catalogue():
    text = open(os.path.join(REPO, "prettle", "catalogue.cc")).read()
    tables = dict(re.findall(r"constexpr gint32 (\w+)_effects\[\] = \{([^}]*)\}", text))
    tabs = re.findall(r'\{"([^"]+)", (\w+)_effects\}', text)
    labels = {int(i): l.replace("\\n", "\n") for i, l in re.findall(r'\{(\d+), "([^"]*)"\}', text)}
    pages = [(tab, [int(i) for i in tables[key].split(",")]) for tab, key in tabs]
    return pages, labels


def font(size):
    for path in ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                 "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf"):
        if os.path.exists(path):
            return ImageFont.truetype(path, size)
    return ImageFont.load_default()


def fitted(path):
    picture = Image.open(path).convert("RGB")
    picture.thumbnail((TILE, TILE), Image.LANCZOS)
    return picture


def sheet(tab, effects, labels, renders):
    original = Image.open(os.path.join(renders, "original.png")).convert("RGB")
    cell = min(TILE, round(TILE * original.height / original.width))
    rows = (len(effects) + COLUMNS - 1) // COLUMNS
    head = TILE // 2 + GAP
    width = COLUMNS * (TILE + GAP) + GAP
    height = head + rows * (cell + LABEL + GAP) + GAP
    page = Image.new("RGB", (width, height), (46, 46, 46))
    draw = ImageDraw.Draw(page)
    original.thumbnail((TILE // 2, TILE // 2), Image.LANCZOS)
    page.paste(original, (GAP, GAP))
    draw.text((2 * GAP + original.width, GAP), "%s   (original at the left)" % tab, fill=(235, 235, 235),
              font=font(26))
    small = font(15)
    for n, effect in enumerate(effects):
        x = GAP + (n % COLUMNS) * (TILE + GAP)
        y = head + (n // COLUMNS) * (cell + LABEL + GAP)
        path = os.path.join(renders, "%d.png" % effect)
        if os.path.exists(path):
            picture = fitted(path)
            page.paste(picture, (x + (TILE - picture.width) // 2, y + (cell - picture.height) // 2))
        else:
            draw.rectangle((x, y, x + TILE - 1, y + cell - 1), outline=(200, 60, 60), width=3)
            draw.text((x + 10, y + 10), "failed", fill=(230, 90, 90), font=small)
        label = "%d  %s" % (effect, labels.get(effect, "?"))
        draw.multiline_text((x + TILE // 2, y + cell + 4), label, fill=(235, 235, 235), font=small, anchor="ma",
                            align="center")
    return page


def main():
    renders, stem = sys.argv[1], sys.argv[2]
    pages, labels = catalogue()
    for n, (tab, effects) in enumerate(pages):
        out = "%s-%d-%s.png" % (stem, n + 1, tab)
        sheet(tab, effects, labels, renders).save(out)
        print(out)


if __name__ == "__main__":
    main()
