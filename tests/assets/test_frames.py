#!/usr/bin/env python3
"""Checks the committed rimline frame pictures (assets/rimline).

    python3 tests/assets/test_frames.py

Needs numpy and Pillow (run it through tools/gimp3-env).  The pieces are cut
and repeated by the pixel model of rimline's compositing in
tools/pictures/frame_geometry.py; one group checks that model against GIMP itself
(where a GIMP 3 console is installed), and one regenerates every picture, so
the whole takes about as long as two runs of tools/gen_frames.py.
"""

import contextlib
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tools", "pictures"))
import frame_geometry as fg  # noqa: E402
from picture_tolerance import difference  # noqa: E402
import gen_frames  # noqa: E402

ASSETS = os.path.join(REPO, "assets", "rimline")

# rimline's frame table (border/rimline/textures.cc, which frame_geometry and
# the generator read) as it must stay, in display order: key, width, height,
# top, bottom, left, right, repeat.
DECLARED = """
15356 200 200 0 0 0 0 10      15327 770 761 24 37 29 41 10   201544 220 220 12 12 12 12 10
15352 213 244 9 35 7 6 10     201365 245 243 24 23 23 23 10  15349 367 400 56 63 54 56 10
24252 373 383 40 43 35 38 90  114844 220 220 14 13 14 14 10  200832 228 228 14 14 14 14 10
200878 220 220 12 12 12 12 10 201017 196 196 0 0 0 0 10      114568 200 195 0 0 0 0 10
111026 200 200 0 0 0 0 10     200377 240 386 20 166 20 20 10 201385 218 218 11 12 12 12 10
111025 221 278 25 56 16 16 10 200547 232 232 21 21 17 17 10  200776 200 200 16 16 16 16 10
200646 200 236 18 18 8 8 18   200282 186 199 0 0 0 0 16      111020 300 300 16 18 17 19 10
113579 216 226 28 28 25 25 42 111569 287 281 0 0 0 0 10      200031 172 183 0 0 0 0 10
113576 246 264 39 39 40 40 36 114907 198 198 0 0 0 0 16      114577 185 159 0 0 0 0 44
113575 266 266 38 38 38 38 34 113573 250 249 27 22 26 24 10  114576 200 199 0 0 0 0 10
111013 270 270 35 35 35 35 10 114575 199 200 0 0 0 0 10      111017 260 260 31 31 31 31 10
114573 217 217 10 10 10 10 10 111027 235 232 17 16 16 19 10  111021 215 218 18 18 21 22 22
114572 228 228 16 16 14 14 10 114570 234 237 20 22 21 19 21  22753 270 270 34 36 34 36 53
20130 200 318 59 59 0 0 10    114569 229 237 20 20 20 19 21  20129 200 365 83 82 0 0 10
15354 505 475 30 45 47 58 10  15357 200 290 45 45 0 0 32     15353 521 261 13 48 10 11 10
15351 433 288 15 73 16 17 10  15328 214 214 7 7 7 7 16       15350 200 200 0 0 0 0 10
15329 539 427 13 14 20 19 10  15330 552 449 26 23 25 27 10   114567 217 212 14 13 13 13 10
15870 528 683 39 50 41 192 63 21926 1055 896 43 53 43 212 429
21959 660 692 42 50 44 216 74 21927 555 796 43 53 43 212 23  15871 947 784 39 50 41 210 16
"""

# Ornaments, stamp values and the like may sit over the photo this far from
# its corners; frames with no bands cover this much of the photo's edge.
CORNER_ART = 44
OVERLAY_EDGE = 22

_pictures = {}


def picture(frame):
    if frame.key not in _pictures:
        with Image.open(os.path.join(ASSETS, frame.file_name)) as im:
            _pictures[frame.key] = np.asarray(im.convert("RGBA"))
    return _pictures[frame.key]


def premultiplied(layer):
    return np.concatenate([layer[..., :3] * layer[..., 3:4], layer[..., 3:4]], axis=-1)


def is_overlay(f):
    return not (f.top or f.bottom or f.left or f.right)


def canvas_for(f, extra_w, extra_h):
    """Canvas size for a photo that is the frame's opening plus the extras."""
    pw = f.width - f.left - f.right + extra_w
    ph = f.height - f.top - f.bottom + extra_h
    return fg.canvas_size(f, pw, ph)


class Table(unittest.TestCase):
    def test_table_is_the_declared_one(self):
        nums = DECLARED.split()
        rows = [tuple(nums[i:i + 8]) for i in range(0, len(nums), 8)]
        self.assertEqual(len(rows), 56)
        got = [(f.key, f.width, f.height, f.top, f.bottom, f.left, f.right, f.repeat) for f in fg.FRAMES]
        want = [(r[0],) + tuple(int(v) for v in r[1:]) for r in rows]
        self.assertEqual(got, want)
        self.assertEqual(set(gen_frames.DESIGNS), {f.key for f in fg.FRAMES})

    def test_a_table_that_does_not_read_whole_is_refused(self):
        # Each case breaks one record of the real table the way an edit
        # might; reading on past it would let the model drift from rimline.
        with open(fg.TABLE_SOURCE, encoding="utf-8") as fh:
            source = fh.read()
        rows = [line.strip() for line in source.splitlines() if fg._ROW.match(line.strip())]
        self.assertEqual(len(rows), 56)
        first, row, last = fg.FRAMES[0], fg.FRAMES[1], fg.FRAMES[-1]

        def renumbered(line, n):
            return re.sub(r"// *\d+", "// %d" % n, line)

        def top_in_hex(line):
            return re.sub(r'^(\{"\d+", *)(\d+)', lambda m: "%s%#x" % (m.group(1), int(m.group(2))), line)

        cases = [
            ("size missing", rows[1], rows[1].split("//")[0].rstrip()),
            ("another picture", rows[1], rows[1].replace("texture_" + row.key, "texture_" + first.key)),
            ("out of order", rows[1], renumbered(rows[1], 3)),
            ("a key twice", rows[1], rows[1].replace(row.key, first.key)),
            ("a band in hex", rows[1], top_in_hex(rows[1])),
            ("a row too many", rows[-1], rows[-1] + "\n" + renumbered(rows[-1].replace(last.key, "99999"), 57)),
        ]
        for name, old, new in cases:
            with self.subTest(name):
                self.assertNotEqual(old, new)
                with self.assertRaises(ValueError):
                    fg.parse_frames(source.replace(old, new, 1))
        self.assertEqual(fg.parse_frames(source), fg.FRAMES)

    def test_cuts(self):
        B = fg.BY_KEY
        cases = [
            # frame, photo size, canvas, (Lc, Rc, Tc, Bc)
            ("15356", (200, 200), (200, 200), (95, 95, 95, 95)),
            ("15356", (100, 100), (100, 100), (50, 50, 50, 50)),
            ("200377", (200, 200), (240, 386), (115, 115, 115, 261)),
            ("200377", (1000, 800), (1040, 986), (115, 115, 115, 261)),
            ("21926", (3000, 2000), (3255, 2096), (228.5, 397.5, 228.5, 238.5)),
            ("15356", (190, 191), (190, 191), (95, 95, 95, 95)),      # W = tw - S: no edges
        ]
        for key, photo, canvas, want in cases:
            with self.subTest(key=key, photo=photo):
                f = B[key]
                self.assertEqual(fg.canvas_size(f, *photo), canvas)
                got = fg.cuts(f, *canvas)
                self.assertEqual(got, want)
        f = B["200377"]
        lc, rc, tc, bc = fg.cuts(f, 1040, 986)
        self.assertEqual((1040 - lc - rc, 986 - tc - bc), (810, 610))
        self.assertIsNone(fg.axis(200, 190, 0, 0, 10).band)
        self.assertEqual(fg.axis(200, 191, 0, 0, 10).span, 1)

    def test_half_cuts_truncate(self):
        # 21926: Lc = 228.5 selects from column 228, 228 wide; the far corner
        # starts at int(W - 397.5) and the picture's last column is not used.
        a = fg.axis(1055, 3255, 43, 212, 429)
        self.assertEqual((a.lo, a.hi, a.far_src, a.far_dst, a.span), (228, 397, 657, 2857, 2629))
        self.assertEqual(a.far_src + a.hi, 1054)


class Pictures(unittest.TestCase):
    def test_size_and_channels(self):
        for f in fg.FRAMES:
            with self.subTest(key=f.key):
                path = os.path.join(ASSETS, f.file_name)
                self.assertTrue(os.path.exists(path), path)
                with Image.open(path) as im:
                    self.assertEqual(im.mode, "RGBA")
                    self.assertEqual(im.size, (f.width, f.height))

    def test_photo_shows_through(self):
        # A large photo: its pixels must come through unchanged except near
        # its corners (and, for frames that lie over it, near its edges).
        for f in fg.FRAMES:
            with self.subTest(key=f.key):
                pw = 2 * (f.width - f.left - f.right) + 7
                ph = 2 * (f.height - f.top - f.bottom) + 3
                photo = np.full((ph, pw, 3), (40, 120, 200), np.uint8)
                out = fg.composite(f, picture(f), photo)
                region = out[f.top:f.top + ph, f.left:f.left + pw]
                free = np.ones((ph, pw), bool)
                c = CORNER_ART
                for ys in (slice(0, c), slice(ph - c, ph)):
                    for xs in (slice(0, c), slice(pw - c, pw)):
                        free[ys, xs] = False
                if is_overlay(f):
                    e = OVERLAY_EDGE
                    free[:e, :] = free[-e:, :] = free[:, :e] = free[:, -e:] = False
                changed = np.any(region != (40, 120, 200, 255), axis=-1) & free
                self.assertFalse(changed.any(), "frame covers the photo at %s" %
                                 (list(zip(*np.nonzero(changed)))[:3],))

    def test_frame_surrounds_the_photo(self):
        # Where the canvas grows, the added bands are covered by the frame
        # (a half cut leaves the far outer column or row to rimline).
        for f in fg.FRAMES:
            if is_overlay(f):
                continue
            with self.subTest(key=f.key):
                W, H = canvas_for(f, 3 * f.repeat + 5, 2 * f.repeat + 3)
                layer = fg.border_layer(f, picture(f), W, H)
                a = layer[..., 3]
                ax = fg.axis(f.width, W, f.left, f.right, f.repeat)
                ay = fg.axis(f.height, H, f.top, f.bottom, f.repeat)
                x1, y1 = ax.far_dst + ax.hi, ay.far_dst + ay.hi
                mid_x, mid_y = slice(x1 // 3, 2 * x1 // 3), slice(y1 // 3, 2 * y1 // 3)
                for name, band in (("top", a[:f.top, mid_x]), ("bottom", a[H - f.bottom:y1, mid_x]),
                                   ("left", a[mid_y, :f.left]), ("right", a[mid_y, W - f.right:x1])):
                    if band.size:
                        self.assertGreater(band.mean(), 0.6, name)

    def test_bands_join_their_corners(self):
        # The columns (rows) on either side of every join equal the band's
        # own repetition one period away.  Periodic details join the far
        # corners when the photo's side is a multiple of their period;
        # designs that do not change along the edge join at any size.
        for f in fg.FRAMES:
            S = f.repeat
            px, py = gen_frames.periods(f)
            hw, hh = f.width - f.left - f.right, f.height - f.top - f.bottom
            sizes = [(px * (-(-(hw + 3 * S) // px)), py * (-(-(hh + 4 * S) // py)))]
            if px == 1 and py == 1:
                sizes.append((hw + 3 * S + S // 2 + 1, hh + 4 * S + S // 3 + 1))
            for photo in sizes:
                with self.subTest(key=f.key, photo=photo):
                    W, H = fg.canvas_size(f, *photo)
                    layer = premultiplied(fg.border_layer(f, picture(f), W, H))
                    self.assert_joins(f, layer, W, H)

    def assert_joins(self, f, layer, W, H):
        S = f.repeat
        ax = fg.axis(f.width, W, f.left, f.right, S)
        ay = fg.axis(f.height, H, f.top, f.bottom, S)
        self.assertIsNotNone(ax.band)
        self.assertIsNotNone(ay.band)
        rows_top, rows_bottom = slice(0, ay.lo), slice(ay.far_dst, ay.far_dst + ay.hi)
        cols_left, cols_right = slice(0, ax.lo), slice(ax.far_dst, ax.far_dst + ax.hi)
        checks = []
        for rows in (rows_top, rows_bottom):
            for x in range(ax.lo - 3, ax.lo):                     # near corner
                checks.append(("x=%d" % x, layer[rows, x], layer[rows, x + S]))
            for x in range(ax.far_dst, ax.far_dst + 3):           # far corner
                checks.append(("x=%d" % x, layer[rows, x], layer[rows, x - S]))
        for cols in (cols_left, cols_right):
            for y in range(ay.lo - 3, ay.lo):
                checks.append(("y=%d" % y, layer[y, cols], layer[y + S, cols]))
            if cols is cols_right and gen_frames.lines_end_at_bottom(f):
                continue
            for y in range(ay.far_dst, ay.far_dst + 3):
                checks.append(("y=%d" % y, layer[y, cols], layer[y - S, cols]))
        for where, corner, band in checks:
            d = np.abs(corner - band)
            self.assertLess(d.max(), 0.25, "seam at %s" % where)
            self.assertLess(d.mean(), 0.03, "seam at %s" % where)

    def test_band_is_uniform_or_periodic(self):
        # The S-wide band repeats: along an edge where the design does not
        # change all its columns are alike; otherwise its details repeat with
        # a period that divides S.
        for f in fg.FRAMES:
            S = f.repeat
            periods = gen_frames.periods(f)
            pic = premultiplied(picture(f).astype(np.float32) / 255)
            ax = fg.axis(f.width, 1 << 20, f.left, f.right, S)
            ay = fg.axis(f.height, 1 << 20, f.top, f.bottom, S)
            bands = (("top/bottom", pic[:, ax.lo:ax.lo + S], periods[0]),
                     ("left/right", pic[ay.lo:ay.lo + S, :].transpose(1, 0, 2), periods[1]))
            for name, band, p in bands:
                with self.subTest(key=f.key, band=name):
                    self.assertEqual(S % p, 0, "period %d does not divide %d" % (p, S))
                    ref = np.roll(band, -p, axis=1)
                    d = np.abs(band - ref)
                    self.assertLess(d.max(), 0.25)
                    self.assertLess(d.mean(), 0.02)

    def test_top_edge_start_matches_the_rest(self):
        # rimline fills the top edge's first 20 columns twice; that must not
        # show, so they equal the same band columns further along.
        for f in fg.FRAMES:
            with self.subTest(key=f.key):
                S = f.repeat
                k = -(-20 // S) + 1
                W, H = canvas_for(f, k * S + 5, 0)
                layer = fg.border_layer(f, picture(f), W, H)
                ax = fg.axis(f.width, W, f.left, f.right, S)
                ay = fg.axis(f.height, H, f.top, f.bottom, S)
                n = min(20, ax.span - k * S)
                start = layer[:ay.lo, ax.lo:ax.lo + n]
                later = layer[:ay.lo, ax.lo + k * S:ax.lo + k * S + n]
                d = np.abs(premultiplied(start) - premultiplied(later))
                self.assertLess(d.mean(), 0.004)
                self.assertLess(np.abs(start[..., 3] - later[..., 3]).max(), 0.3)


class Generator(unittest.TestCase):
    def test_refuses_another_size_or_channel_count(self):
        f = fg.BY_KEY["15356"]
        for bad in (Image.new("RGBA", (199, 200)), Image.new("RGB", (200, 200))):
            with self.subTest(mode=bad.mode, size=bad.size), tempfile.TemporaryDirectory() as tmp:
                path = os.path.join(tmp, f.file_name)
                bad.save(path)
                err = io.StringIO()
                with contextlib.redirect_stderr(err), contextlib.redirect_stdout(io.StringIO()):
                    rc = gen_frames.main(["--out", tmp, "--only", f.key])
                self.assertEqual(rc, 1)
                self.assertIn("not overwriting", err.getvalue())
                with Image.open(path) as im:
                    self.assertEqual((im.mode, im.size), (bad.mode, bad.size))

    def test_committed_pictures_are_what_the_generator_makes(self):
        for f in fg.FRAMES:
            with self.subTest(key=f.key):
                off = difference(gen_frames.render(f), picture(f))
                self.assertIsNone(off, "%s; run tools/pictures/gen_frames.py" % off)


# rimline's compositing as GIMP requests, run in gimp-console to check the
# pixel model against GIMP itself.
GIMP_REPLAY = r'''
import gi
gi.require_version('Gimp', '3.0')
from gi.repository import Gimp, Gio, GdkPixbuf
import itertools
def run(texname, photoname, T, B, L, R, S, out):
    pix = GdkPixbuf.Pixbuf.new_from_file(texname)
    tw, th = pix.get_width(), pix.get_height()
    timg = Gimp.Image.new(tw, th, Gimp.ImageBaseType.RGB)
    tl = Gimp.Layer.new_from_pixbuf(timg, "texture", pix, 100.0, Gimp.LayerMode.NORMAL, 0.0, 0.0)
    timg.insert_layer(tl, None, -1)
    img = Gimp.file_load(Gimp.RunMode.NONINTERACTIVE, Gio.File.new_for_path(photoname))
    W, H = img.get_width(), img.get_height()
    if T or B or L or R:
        W += L + R; H += T + B
        img.resize(W, H, L, T)
    border = Gimp.Layer.new(img, "border", W, H, Gimp.ImageType.RGBA_IMAGE, 100.0, Gimp.LayerMode.NORMAL)
    img.insert_layer(border, None, -1)
    if W > tw - S:
        Lc = Rc = (tw - L - R - S) / 2.0
    else:
        Lc = Rc = (W - L - R) / 2.0
    Lc += L; Rc += R
    if H > th - S:
        Tc = Bc = (th - T - B - S) / 2.0
    else:
        Tc = Bc = (H - T - B) / 2.0
    Tc += T; Bc += B
    pat = Gimp.Pattern.get_by_name("Clipboard Image")
    Gimp.context_set_pattern(pat)
    temp = Gimp.Layer.new(img, "temp", W, H, Gimp.ImageType.RGBA_IMAGE, 100.0, Gimp.LayerMode.NORMAL)
    img.insert_layer(temp, None, -1)
    def paste(d):
        fl = Gimp.edit_paste(d, False)
        if fl:
            Gimp.floating_sel_anchor(fl[0])
    if W > Lc + Rc:
        Mt = tw - Lc - Rc; Mi = W - Lc - Rc
        timg.select_rectangle(Gimp.ChannelOps.REPLACE, Lc, 0, Mt, Tc); Gimp.edit_copy_visible(timg)
        img.select_rectangle(Gimp.ChannelOps.REPLACE, Lc, 0, 20.0, Tc); border.edit_fill(Gimp.FillType.PATTERN)
        timg.select_rectangle(Gimp.ChannelOps.REPLACE, Lc, 0, Mt, Tc); Gimp.edit_copy_visible(timg)
        img.select_rectangle(Gimp.ChannelOps.REPLACE, Lc, 0, Mi, Tc); border.edit_fill(Gimp.FillType.PATTERN)
        timg.select_rectangle(Gimp.ChannelOps.REPLACE, Lc, th - Bc, Mt, Bc); Gimp.edit_copy_visible(timg)
        Gimp.Selection.none(img); temp.edit_fill(Gimp.FillType.PATTERN)
        img.select_rectangle(Gimp.ChannelOps.REPLACE, Lc, 0, Mi, Bc); ok = Gimp.edit_copy([temp])
        img.select_rectangle(Gimp.ChannelOps.REPLACE, Lc, H - Bc, Mi, Bc)
        if ok: paste(border)
        temp.edit_clear()
    if H > Tc + Bc:
        Nt = th - Tc - Bc; Ni = H - Tc - Bc
        timg.select_rectangle(Gimp.ChannelOps.REPLACE, 0, Tc, Lc, Nt); Gimp.edit_copy_visible(timg)
        img.select_rectangle(Gimp.ChannelOps.REPLACE, 0, Tc, Lc, Ni); border.edit_fill(Gimp.FillType.PATTERN)
        timg.select_rectangle(Gimp.ChannelOps.REPLACE, tw - Rc, Tc, Rc, Nt); Gimp.edit_copy_visible(timg)
        Gimp.Selection.none(img); temp.edit_fill(Gimp.FillType.PATTERN)
        img.select_rectangle(Gimp.ChannelOps.REPLACE, 0, Tc, Rc, Ni); ok = Gimp.edit_copy([temp])
        img.select_rectangle(Gimp.ChannelOps.REPLACE, W - Rc, Tc, Rc, Ni)
        if ok: paste(border)
        temp.edit_clear()
    img.remove_layer(temp)
    for (sx, sy, sw, sh), (dx, dy, dw, dh) in [
        ((0, 0, Lc, Tc), (0, 0, Lc, Tc)),
        ((tw - Rc, 0, Rc, Tc), (W - Rc, 0, Rc, Tc)),
        ((0, th - Bc, Lc, Bc), (0, H - Bc, Lc, Bc)),
        ((tw - Rc, th - Bc, Rc, Bc), (W - Rc, H - Bc, Rc, Bc))]:
        timg.select_rectangle(Gimp.ChannelOps.REPLACE, sx, sy, sw, sh)
        ok = Gimp.edit_copy([tl])
        img.select_rectangle(Gimp.ChannelOps.REPLACE, dx, dy, dw, dh)
        if ok: paste(border)
    img.merge_down(border, Gimp.MergeType.CLIP_TO_IMAGE)
    Gimp.Selection.none(img)
    Gimp.file_save(Gimp.RunMode.NONINTERACTIVE, img, Gio.File.new_for_path(out), None)
    timg.delete(); img.delete()

import json
import os
for job in json.load(open(os.environ['FRAME_REPLAY_JOBS'])):
    run(*job)
'''


def gimp_console():
    """The machine's GIMP 3 console binary (tools/gimp-binary), or None."""
    found = subprocess.run([os.path.join(REPO, "tools", "gimp-binary"), "console"],
                           capture_output=True, text=True)
    return found.stdout.strip() if found.returncode == 0 else None


@unittest.skipUnless(gimp_console(), "needs a GIMP 3 console (tools/gimp3-env)")
class AgainstGimp(unittest.TestCase):
    def test_model_matches_gimp(self):
        # Half-pixel cuts, both branches, a perforated top edge shorter than
        # 20 pixels, a wide right band and a frame that lies over the photo.
        cases = [("21926", 337, 341), ("21926", 1523, 1527), ("201544", 83, 83),
                 ("201544", 196, 196), ("20130", 383, 387), ("200377", 201, 199),
                 ("114568", 383, 377), ("15870", 300, 1203)]
        with tempfile.TemporaryDirectory() as tmp:
            jobs, want = [], {}
            for i, (key, w, h) in enumerate(cases):
                f = fg.BY_KEY[key]
                rng = np.random.default_rng(i)
                photo = rng.integers(0, 256, (h, w, 3)).astype(np.uint8)
                pp, out = os.path.join(tmp, "p%d.png" % i), os.path.join(tmp, "o%d.png" % i)
                Image.fromarray(photo, "RGB").save(pp)
                jobs.append([os.path.join(ASSETS, f.file_name), pp, f.top, f.bottom, f.left,
                             f.right, f.repeat, out])
                want[out] = fg.composite(f, picture(f), photo)
            with open(os.path.join(tmp, "jobs.json"), "w") as fh:
                json.dump(jobs, fh)
            script = os.path.join(tmp, "replay.py")
            with open(script, "w") as fh:
                fh.write(GIMP_REPLAY)
            env = dict(os.environ, FRAME_REPLAY_JOBS=os.path.join(tmp, "jobs.json"), HOME=tmp)
            subprocess.run([gimp_console(), "-i", "-d", "-f", "--batch-interpreter", "python-fu-eval",
                            "-b", "exec(open(%r).read())" % script, "--quit"],
                           env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
            for (key, w, h), out in zip(cases, want):
                with self.subTest(key=key, photo=(w, h)):
                    self.assertTrue(os.path.exists(out), "GIMP wrote no result")
                    got = np.asarray(Image.open(out).convert("RGBA")).astype(int)
                    model = want[out].astype(int)
                    self.assertEqual(got.shape, model.shape)
                    both_clear = (got[..., 3] == 0) & (model[..., 3] == 0)
                    d = np.abs(got - model)
                    d[both_clear] = 0
                    self.assertLessEqual(d.max(), 2)


if __name__ == "__main__":
    unittest.main()
