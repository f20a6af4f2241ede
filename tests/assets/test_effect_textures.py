#!/usr/bin/env python3
"""Checks the committed prettle textures and frayedge masks.

    python3 tests/assets/test_effect_textures.py

Needs numpy and Pillow (run it through tools/gimp3-env).  The last group
regenerates every picture into a scratch folder, so it takes as long as one
run of tools/gen_effect_textures.py.
"""

import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
import PIL
from PIL import Image

from picture_tolerance import MAX_LEVELS, MAX_SHARE, difference

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ASSETS = os.path.join(REPO, "assets")
GENERATOR = os.path.join(REPO, "tools", "pictures", "gen_effect_textures.py")

# The sizes and layouts the embedded streams are declared with.
PRETTLE = {
    "classic_LOMO_1": (354, 493, "RGB"),
    "classic_LOMO_2": (333, 500, "RGBA"),
    "yellowing_dark_corners": (333, 500, "RGBA"),
    "recall": (480, 640, "RGB"),
    "milk": (433, 650, "RGB"),
    "old_photos": (333, 500, "RGB"),
    "bright_red": (765, 1024, "RGB"),
    "christmas_eve": (400, 600, "RGB"),
    "night_view": (598, 800, "RGB"),
    "astral": (598, 800, "RGB"),
    "colorful_glow": (598, 800, "RGB"),
    "pick_light_1": (578, 800, "RGB"),
    "pick_light_2": (578, 800, "RGB"),
    "glass_drops": (333, 500, "RGBA"),
    "life_sketch_1": (400, 536, "RGB"),
    "life_sketch_2": (400, 536, "RGB"),
    "classic_sketch_1": (400, 536, "RGB"),
    "classic_sketch_2": (400, 536, "RGBA"),
    "classic_sketch_3": (333, 500, "RGBA"),
    "color_pencil": (400, 536, "RGB"),
    "beam_gradient": (333, 500, "RGBA"),
    "sunset_gradient": (333, 500, "RGB"),
    "rainbow_gradient": (333, 500, "RGBA"),
    "pink_purple_gradient": (333, 500, "RGB"),
    "pink_blue_gradient": (333, 500, "RGBA"),
}
FRAYEDGE = {
    "14911": (400, 360), "12847": (525, 750), "201301": (800, 1000),
    "201185": (800, 1000), "111601": (800, 1000), "201072": (800, 1000),
    "15614": (500, 500), "201106": (800, 1000), "12858": (525, 750),
    "200836": (800, 1000), "15618": (600, 800), "200773": (800, 1000),
    "200623": (800, 1000), "200549": (800, 1000), "200442": (800, 1000),
}
# Textures screened onto the photo whose ground must be black, so that
# screen mode leaves the photo alone there.
# The committed pictures were drawn with the Pillow of the GIMP 3.0
# environment (Debian 13).  Pillow 13 (Debian sid) rasterises small polygons
# differently: dust specks of old_photos and stars of 12847 move by up to 29
# levels on a few pixels, no floating point in it.  A regenerated picture is
# only comparable when drawn by the same Pillow.
DRAWN_WITH_PILLOW = "11."
BLACK_GROUND = ["old_photos", "bright_red", "night_view", "pick_light_1",
                "pick_light_2"]


def path(folder, name):
    return os.path.join(ASSETS, folder, "texture_%s.png" % name)


def read_bytes(p):
    with open(p, "rb") as f:
        return f.read()


def pixels(p):
    with Image.open(p) as im:
        return im.mode, np.asarray(im)


class CommittedPictures(unittest.TestCase):
    def test_sizes_and_layouts(self):
        cases = [("prettle", n, w, h, m) for n, (w, h, m) in PRETTLE.items()]
        cases += [("frayedge", k, w, h, "RGB") for k, (w, h) in FRAYEDGE.items()]
        for folder, name, w, h, mode in cases:
            with self.subTest(name):
                with Image.open(path(folder, name)) as im:
                    self.assertEqual((im.width, im.height, im.mode), (w, h, mode))

    def test_alpha_opaque_except_two_clear_columns(self):
        for name, (w, h, mode) in PRETTLE.items():
            if mode != "RGBA":
                continue
            with self.subTest(name):
                a = pixels(path("prettle", name))[1][:, :, 3]
                if name == "classic_sketch_2":
                    self.assertTrue((a[:, -2:] == 0).all())
                    self.assertTrue((a[:, :-2] == 255).all())
                else:
                    self.assertTrue((a == 255).all())

    def test_classic_sketch_1_is_life_sketch_2(self):
        a = pixels(path("prettle", "classic_sketch_1"))
        b = pixels(path("prettle", "life_sketch_2"))
        self.assertEqual(a[0], b[0])
        self.assertTrue(np.array_equal(a[1], b[1]))

    def test_screened_grounds_are_black(self):
        # Most of each of these pictures must be (near) black, else the
        # texture fogs the whole photo in screen mode.
        for name in BLACK_GROUND:
            with self.subTest(name):
                px = pixels(path("prettle", name))[1][:, :, :3].max(axis=2)
                self.assertGreater((px <= 8).mean(), 0.3)

    def test_masks_grey_white_centre_dark_edges(self):
        for key in FRAYEDGE:
            with self.subTest(key):
                px = pixels(path("frayedge", key))[1].astype(int)
                self.assertTrue((px[:, :, 0] == px[:, :, 1]).all()
                                and (px[:, :, 1] == px[:, :, 2]).all())
                g = px[:, :, 0]
                h, w = g.shape
                centre = g[int(h * 0.35):int(h * 0.65), int(w * 0.35):int(w * 0.65)]
                self.assertTrue((centre == 255).all(), "photo centre not clear")
                frame = np.concatenate([g[:h // 25].ravel(), g[-h // 25:].ravel(),
                                        g[:, :w // 25].ravel(), g[:, -w // 25:].ravel()])
                self.assertLess(frame.mean(), 200, "edges not dark enough")

    def test_masks_differ(self):
        small = {}
        for key in FRAYEDGE:
            with Image.open(path("frayedge", key)) as im:
                small[key] = np.asarray(im.convert("L").resize((64, 64), Image.BILINEAR),
                                        dtype=float)
        keys = sorted(small)
        for i, a in enumerate(keys):
            for b in keys[i + 1:]:
                with self.subTest(a + "/" + b):
                    self.assertGreater(np.abs(small[a] - small[b]).mean(), 4.0)


class Tolerance(unittest.TestCase):
    def test_what_passes_for_the_committed_picture(self):
        committed = np.random.default_rng(7).integers(2, 254, (500, 400, 3)).astype(np.uint8)
        over = int(MAX_SHARE * 500 * 400) + 1

        def changed(rows, step):
            made = committed.astype(int)
            made.reshape(-1, 3)[:rows, 1] += step
            return made.astype(np.uint8)
        cases = [("the same", committed, True),
                 ("one pixel one level up", changed(1, MAX_LEVELS), True),
                 ("one pixel one level down", changed(1, -MAX_LEVELS), True),
                 ("0.1 % of pixels one level off", changed(over - 1, 1), True),
                 ("one pixel two levels off", changed(1, MAX_LEVELS + 1), False),
                 ("more than 0.1 % one level off", changed(over, 1), False),
                 ("an alpha channel more", np.dstack([committed, committed[..., :1]]), False),
                 ("a row fewer", committed[1:], False)]
        for what, made, passes in cases:
            with self.subTest(what):
                self.assertEqual(difference(made, committed) is None, passes, difference(made, committed))


class Generator(unittest.TestCase):
    def run_gen(self, *args):
        return subprocess.run([sys.executable, GENERATOR] + list(args),
                              capture_output=True, text=True)

    @unittest.skipUnless(PIL.__version__.startswith(DRAWN_WITH_PILLOW),
                         "the pictures were drawn with Pillow %sx, this is %s" % (DRAWN_WITH_PILLOW, PIL.__version__))
    def test_committed_pictures_are_what_the_generator_makes(self):
        with tempfile.TemporaryDirectory() as out:
            r = self.run_gen("--out", out)
            self.assertEqual(r.returncode, 0, r.stderr)
            cases = [("prettle", n) for n in PRETTLE] + [("frayedge", k) for k in FRAYEDGE]
            for folder, name in cases:
                with self.subTest(name):
                    made = pixels(os.path.join(out, folder, "texture_%s.png" % name))
                    have = pixels(path(folder, name))
                    self.assertEqual(made[0], have[0])
                    off = difference(made[1], have[1])
                    self.assertIsNone(off, "texture_%s.png differs from the generator's: %s; run %s"
                                      % (name, off, GENERATOR))

    def test_only_one_picture_matches_full_run(self):
        with tempfile.TemporaryDirectory() as out:
            r = self.run_gen("--out", out, "--only", "astral", "14911")
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(sorted(os.listdir(os.path.join(out, "prettle"))),
                             ["texture_astral.png"])
            self.assertIsNone(difference(pixels(os.path.join(out, "frayedge", "texture_14911.png"))[1],
                                         pixels(path("frayedge", "14911"))[1]))

    def test_refuses_to_change_size_or_channels(self):
        cases = [("milk", (433, 651), "RGB"),        # one row too many
                 ("milk", (433, 650), "RGBA"),       # an alpha too many
                 ("glass_drops", (333, 500), "RGB")]  # its alpha lost
        for name, size, mode in cases:
            with self.subTest(name + " " + mode + " %dx%d" % size):
                with tempfile.TemporaryDirectory() as out:
                    os.makedirs(os.path.join(out, "prettle"))
                    p = os.path.join(out, "prettle", "texture_%s.png" % name)
                    Image.new(mode, size).save(p)
                    before = read_bytes(p)
                    r = self.run_gen("--out", out, "--only", name)
                    self.assertNotEqual(r.returncode, 0)
                    self.assertIn("refusing to overwrite", r.stderr)
                    self.assertEqual(read_bytes(p), before)

    def test_unknown_name_is_an_error(self):
        r = self.run_gen("--out", tempfile.gettempdir(), "--only", "no_such_texture")
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("no_such_texture", r.stderr)


if __name__ == "__main__":
    unittest.main()
