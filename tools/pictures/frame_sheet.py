#!/usr/bin/env python3
"""Contact sheet of the rimline frames around test photos.

    tools/pictures/frame_sheet.py OUT.png [--only KEY...] [--pictures DIR] [--full DIR]

Each row shows one frame, composited by the pixel model of rimline
(frame_geometry.composite) around five test photos: small (the corners meet
without edges), one whose canvas equals the picture, a large one, a portrait
and a landscape.  The photo sizes are deliberately not multiples of the
repeat, so the far corners meet the band in an arbitrary phase.  --full
writes every composite at full size as well, for looking at joins.
"""

import argparse
import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import frame_geometry as fg  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CELL = 200


def test_photo(w, h):
    """A calm landscape-like test picture with a fine grid, so that frame
    edges and any misplaced piece stand out."""
    y = np.linspace(0, 1, h, dtype=np.float32)[:, None]
    x = np.linspace(0, 1, w, dtype=np.float32)[None, :]
    sky = np.array([0.45, 0.62, 0.85], np.float32)
    ground = np.array([0.48, 0.56, 0.32], np.float32)
    mix = np.clip((y - 0.55) * 8, 0, 1)[..., None]
    img = sky * (1 - mix) + ground * mix
    img = img * (0.85 + 0.15 * x[..., None])
    cx, cy, r = 0.68, 0.3, 0.12
    sun = ((x - cx) * w) ** 2 + ((y - cy) * h) ** 2 < (r * min(w, h)) ** 2
    img = np.where(sun[..., None], np.array([0.98, 0.86, 0.55], np.float32), img)
    grid = ((np.arange(w) % 50 == 0)[None, :] | (np.arange(h) % 50 == 0)[:, None])
    img = np.where(grid[..., None], img * 0.9, img)
    return np.clip(np.rint(img * 255), 0, 255).astype(np.uint8)


def photo_sizes(frame):
    f = frame
    hw, hh = f.width - f.left - f.right, f.height - f.top - f.bottom
    return [
        ("small", max(24, int(hw * 0.42) | 1), max(24, int(hh * 0.42) | 1)),
        ("= picture", hw, hh),
        ("large", int(hw * 1.9) + 3, int(hh * 1.9) + 7),
        ("portrait", int(hw * 0.9) + 1, int(hh * 2.2) + 5),
        ("landscape", int(hw * 2.6) + 7, int(hh * 0.8) + 3),
    ]


def checker(w, h, n=8):
    yy, xx = np.mgrid[0:h, 0:w]
    c = ((xx // n + yy // n) % 2).astype(np.float32)
    v = 0.8 + 0.1 * c
    return np.repeat(v[..., None], 3, axis=2)


def on_checker(rgba):
    h, w = rgba.shape[:2]
    a = rgba[..., 3:4].astype(np.float32) / 255
    out = rgba[..., :3].astype(np.float32) / 255 * a + checker(w, h) * (1 - a)
    return Image.fromarray(np.clip(np.rint(out * 255), 0, 255).astype(np.uint8), "RGB")


def composites(frame, picture):
    for label, w, h in photo_sizes(frame):
        yield label, w, h, fg.composite(frame, picture, test_photo(w, h))


def write_sheet(path, items, full_dir=None):
    """items: (Frame, picture array) pairs; writes one PNG."""
    try:
        fnt = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 13)
    except OSError:
        fnt = ImageFont.load_default()
    pad, label_w = 10, 110
    rows = []
    for frame, pic in items:
        cells = []
        for label, w, h, comp in composites(frame, pic):
            if full_dir:
                os.makedirs(full_dir, exist_ok=True)
                Image.fromarray(comp, "RGBA").save(os.path.join(
                    full_dir, "%s_%s.png" % (frame.key, label.replace(" ", "").replace("=", "eq"))))
            im = on_checker(comp)
            k = min(CELL / im.width, CELL / im.height)
            im = im.resize((max(1, round(im.width * k)), max(1, round(im.height * k))), Image.LANCZOS)
            cells.append(("%s %dx%d" % (label, w, h), im))
        rows.append((frame, cells))
    width = label_w + 5 * (CELL + pad) + pad
    height = len(rows) * (CELL + 28) + pad
    sheet = Image.new("RGB", (width, height), (255, 255, 255))
    d = ImageDraw.Draw(sheet)
    y = pad
    for frame, cells in rows:
        d.text((pad, y + 4), frame.key, fill=(0, 0, 0), font=fnt)
        d.text((pad, y + 22), "%dx%d" % (frame.width, frame.height), fill=(90, 90, 90), font=fnt)
        d.text((pad, y + 40), "S %d" % frame.repeat, fill=(90, 90, 90), font=fnt)
        x = label_w
        for text, im in cells:
            sheet.paste(im, (x + (CELL - im.width) // 2, y + (CELL - im.height) // 2))
            d.text((x, y + CELL + 4), text, fill=(60, 60, 60), font=fnt)
            x += CELL + pad
        y += CELL + 28
    sheet.save(path)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("out")
    ap.add_argument("--only", nargs="+", metavar="KEY")
    ap.add_argument("--pictures", default=os.path.join(REPO, "assets", "rimline"))
    ap.add_argument("--full", metavar="DIR", help="also write each composite at full size")
    args = ap.parse_args(argv)
    frames = [fg.BY_KEY[k] for k in args.only] if args.only else fg.FRAMES
    items = []
    for f in frames:
        with Image.open(os.path.join(args.pictures, f.file_name)) as im:
            items.append((f, np.asarray(im.convert("RGBA"))))
    write_sheet(args.out, items, args.full)
    return 0


if __name__ == "__main__":
    sys.exit(main())
