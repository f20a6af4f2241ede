#!/usr/bin/env python3
"""Generates the 56 rimline frame pictures (assets/rimline/texture_<key>.png).

    tools/pictures/gen_frames.py [--out DIR] [--only KEY...] [--sheet FILE]

Every picture is drawn from its table entry (tools/pictures/frame_geometry.py) so that
the pieces rimline cuts from it fit together at every photo size:

* Along each edge the design between the corner ornaments depends only on the
  depth from the outer edge, so any repetition of the S-wide middle band, in
  any phase, continues it without a seam, and so does cutting the middle out
  when a small photo makes the corners meet.
* Periodic details (perforations, sprocket holes, ruled lines) have a period
  that divides S.  rimline tiles the band from the canvas origin, so the band
  columns are drawn in that phase (column c of the band shows the pattern at
  c - Lc) while the near corners show it at their own position and join the
  band exactly.  The far corners move with the photo size; they are drawn in
  the phase of photos whose side is a multiple of the period (most camera
  sizes for periods of 8 and 16, every multiple of 10 for 10); other sizes
  meet there one detail off.
* The top band is filled twice over its first 20 columns, so its alpha is kept
  to 0 and 1: its horizontal edges lie on whole pixels.
* Where a cut ends in a half, rimline drops the picture's last column (row):
  the design's far outer edge is drawn one pixel in.

The pictures are drawn with 3 x 3 supersampling and seeded noise; the output
is the same on every run.
"""

import argparse
import os
import sys
import time
import zlib

import numpy as np
from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import frame_geometry as fg  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_OUT = os.path.join(REPO, "assets", "rimline")
FONT_DIR = "/usr/share/fonts/truetype/dejavu"
SEED = 20120321
SS = 3

TOP, BOTTOM, LEFT, RIGHT = range(4)
# Light from the upper left: how much a slope facing out of each side is lit.
SIDE_LIGHT = np.array([1.0, -0.9, 0.55, -0.55], np.float32)


def rgb(hexstr):
    h = hexstr.lstrip("#")
    return np.array([int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4)], np.float32)


def font(name, size):
    path = os.path.join(FONT_DIR, name)
    if not os.path.exists(path):
        sys.exit("gen_frames: font %s is missing (package fonts-dejavu-core)" % path)
    return ImageFont.truetype(path, size)


class Picture:
    """A frame picture being drawn, supersampled, with straight-alpha RGBA."""

    def __init__(self, frame, bands=None):
        f = self.frame = frame
        self.w, self.h = f.width, f.height
        S = f.repeat
        ax = fg.axis(f.width, 1 << 30, f.left, f.right, S)
        ay = fg.axis(f.height, 1 << 30, f.top, f.bottom, S)
        self.ax, self.ay = ax, ay
        # Outer edges of the design; one in where a half cut drops the last one.
        self.x1 = ax.far_src + ax.hi
        self.y1 = ay.far_src + ay.hi
        xs = (np.arange(f.width * SS, dtype=np.float32) + 0.5) / SS
        ys = (np.arange(f.height * SS, dtype=np.float32) + 0.5) / SS
        self.xs, self.ys = xs, ys
        # Phase coordinates for periodic details.  The band is drawn in the
        # phase the canvas gives it; the far corners in the phase they take
        # when the photo's side is a multiple of the period (canvas x shows
        # picture column x - (W - tw), and W - tw = photo - opening).
        hole_w = f.width - f.left - f.right
        hole_h = f.height - f.top - f.bottom
        self.px = np.where((xs >= ax.lo) & (xs < ax.lo + S), xs - ax.lo,
                           np.where(xs >= ax.far_src, xs - hole_w, xs))
        self.py = np.where((ys >= ay.lo) & (ys < ay.lo + S), ys - ay.lo,
                           np.where(ys >= ay.far_src, ys - hole_h, ys))
        if bands is None:
            bands = (f.top, f.bottom, f.left, f.right)
        t, b, l, r = bands
        # Band widths of the design measured from its outer edges.
        self.bands = (t, b - (f.height - self.y1), l, r - (f.width - self.x1))
        self.dt = ys[:, None]
        self.db = (self.y1 - ys)[:, None]
        self.dl = xs[None, :]
        self.dr = (self.x1 - xs)[None, :]
        self.rgba = np.zeros((f.height * SS, f.width * SS, 4), np.float32)
        seed = SEED ^ zlib.crc32(f.key.encode())
        self.rng = np.random.default_rng(seed)

    def inset_far(self, n):
        """Moves the design's right and bottom outer edges in by n pixels,
        leaving room for a shadow cast down and to the right."""
        self.x1 -= n
        self.y1 -= n
        t, b, l, r = self.bands
        self.bands = (t, b - n, l, r - n)
        self.db = (self.y1 - self.ys)[:, None]
        self.dr = (self.x1 - self.xs)[None, :]

    def cast_shadow(self, offset, blur, strength):
        """A soft shadow of the design's outer outline (its opening counts as
        filled), placed under what is drawn; it only shows beyond the right
        and bottom edges, so the top band keeps alpha 0 or 1."""
        X, Y = self.xs[None, :], self.ys[:, None]
        sil = ((X < self.x1) & (Y < self.y1)).astype(np.float32)
        sil = np.broadcast_to(sil, self.rgba.shape[:2]).copy()
        k = int(round(offset * SS))
        sil = np.roll(np.roll(sil, k, axis=0), k, axis=1)
        sil[:k, :] = 0
        sil[:, :k] = 0
        r = max(1, int(blur * SS))
        kern = np.exp(-0.5 * (np.arange(-2 * r, 2 * r + 1) / r) ** 2)
        kern /= kern.sum()
        for axis in (0, 1):
            sil = np.apply_along_axis(lambda v: np.convolve(v, kern, "same"), axis, sil)
        card = np.broadcast_to((X < self.x1) & (Y < self.y1), sil.shape)
        under = np.zeros_like(self.rgba)
        # inside the outline only the rounded-off corners take shadow
        under[..., 3] = np.clip(sil * strength, 0, 1) * ~(card & ~self._rounded_off())
        under[..., :3] = 0.08
        drawn = self.rgba.copy()
        self.rgba = under
        self.paint(drawn[..., 3], drawn[..., :3])

    # --- geometry -------------------------------------------------------
    def depths(self):
        return [self.dt, self.db, self.dl, self.dr]

    def ring(self, outer, width):
        """Mitred ring between outer and outer + width on every side.

        outer, width: a number or a (top, bottom, left, right) tuple; a width
        of None runs to the band.  Sides whose band is 0 carry no ring.
        Returns (mask, t, side): t in [0, 1) across the ring, side index.
        """
        o = _four(outer)
        if width is None:
            w = [max(bd - oo, 0) for bd, oo in zip(self.bands, o)]
        else:
            w = _four(width)
        shape = self.rgba.shape[:2]
        inside = np.ones(shape, bool)
        outside_inner = np.zeros(shape, bool)
        best = np.full(shape, np.inf, np.float32)
        side = np.zeros(shape, np.int8)
        for s, d in enumerate(self.depths()):
            if self.bands[s] <= 0 or w[s] <= 0:
                continue
            inside &= np.broadcast_to(d >= o[s], shape)
            outside_inner |= np.broadcast_to(d < o[s] + w[s], shape)
            ts = np.broadcast_to((d - o[s]) / w[s], shape)
            better = ts < best
            best = np.where(better, ts, best)
            side = np.where(better, s, side).astype(np.int8)
        mask = inside & outside_inner
        return mask, np.clip(best, 0, 1), side

    def depth_on(self, side):
        """Depth from the outer edge of the side that owns each sample."""
        d = self.depths()
        shape = self.rgba.shape[:2]
        out = np.zeros(shape, np.float32)
        for s in range(4):
            out = np.where(side == s, np.broadcast_to(d[s], shape), out)
        return out

    # --- painting -------------------------------------------------------
    def paint(self, mask, color, alpha=1.0):
        """color: (3,) or (..., 3) array; composited over what is there."""
        a = mask.astype(np.float32) * alpha
        if np.ndim(a) == 0:
            a = np.full(self.rgba.shape[:2], a, np.float32)
        col = np.broadcast_to(np.asarray(color, np.float32), self.rgba.shape[:2] + (3,))
        da = self.rgba[..., 3]
        oa = a + da * (1 - a)
        safe = np.where(oa > 0, oa, 1)
        for c in range(3):
            self.rgba[..., c] = np.where(
                oa > 0, (col[..., c] * a + self.rgba[..., c] * da * (1 - a)) / safe, 0)
        self.rgba[..., 3] = oa

    def cut(self, mask):
        """Makes the masked samples transparent."""
        self.rgba[mask] = 0

    def grain(self, n, scale, amp):
        """1-D streaks: a smooth random profile over n pixels of depth."""
        base = self.rng.standard_normal(int(n * scale) + 4).astype(np.float32)
        k = np.array([1, 4, 6, 4, 1], np.float32) / 16
        base = np.convolve(base, k, "same")
        fine = self.rng.standard_normal(int(n * SS) + 4).astype(np.float32) * 0.35
        def at(d):
            d = np.clip(d, 0, n - 1)
            i = d * scale
            i0 = np.floor(i).astype(int)
            fr = i - i0
            v = base[i0] * (1 - fr) + base[i0 + 1] * fr
            return amp * (v + fine[np.clip((d * SS).astype(int), 0, len(fine) - 1)])
        return at

    def moulding(self, outer, width, color, profile="flat", light=0.22,
                 grain=0.0, grain_scale=0.6, shine=0.0, tint=None):
        mask, t, side = self.ring(outer, width)
        if not mask.any():
            return mask
        base = rgb(color) if isinstance(color, str) else np.asarray(color, np.float32)
        slope = _profile(profile, t)
        lit = SIDE_LIGHT[side] * slope * light
        col = base[None, None, :] * (1 + lit[..., None])
        if shine:
            # a soft highlight along a rounded surface, stronger on lit sides
            hl = np.exp(-((t - 0.32) / 0.13) ** 2) * np.maximum(SIDE_LIGHT[side] + 0.6, 0)
            col = col + shine * hl[..., None]
        if grain:
            g = self.grain(max(self.bands) + 8, grain_scale, grain)
            col = col * (1 + g(self.depth_on(side))[..., None])
        if tint is not None:
            col = col * np.asarray(tint, np.float32)
        self.paint(mask, np.clip(col, 0, 1))
        return mask

    def _rounded_off(self):
        return getattr(self, "_corner_cut", np.zeros(self.rgba.shape[:2], bool))

    def round_outer(self, radius):
        """Rounds the four outer corners of the design."""
        if radius <= 0:
            return
        self._corner_cut = np.zeros(self.rgba.shape[:2], bool)
        X = self.xs[None, :]
        Y = self.ys[:, None]
        for cx, cy in ((radius, radius), (self.x1 - radius, radius),
                       (radius, self.y1 - radius), (self.x1 - radius, self.y1 - radius)):
            qx = (X < cx) if cx == radius else (X > cx)
            qy = (Y < cy) if cy == radius else (Y > cy)
            far = (X - cx) ** 2 + (Y - cy) ** 2 > radius ** 2
            self.cut(qx & qy & far)
            self._corner_cut |= np.broadcast_to(qx & qy & far, self._corner_cut.shape)

    def perforate(self, period, radius, inset=0.0):
        """Stamp perforation: round bites centred on the outer edge."""
        shape = self.rgba.shape[:2]
        bites = np.zeros(shape, bool)
        ux = (self.px % period - period / 2)[None, :]
        uy = (self.py % period - period / 2)[:, None]
        for d, u in ((self.dt, ux), (self.db, ux), (self.dl, uy), (self.dr, uy)):
            bites |= np.broadcast_to(u ** 2 + (d - inset) ** 2 < radius ** 2, shape)
        self.cut(bites)

    def sprockets(self, period, hole_w, hole_h, depth, radius, sides=(TOP, BOTTOM)):
        """Rounded sprocket holes in the top and bottom bars."""
        shape = self.rgba.shape[:2]
        holes = np.zeros(shape, bool)
        ux = np.abs(self.px % period - period / 2)[None, :]
        for s in sides:
            d = self.dt if s == TOP else self.db
            uy = np.abs(d - depth)
            qx = np.maximum(ux - (hole_w / 2 - radius), 0)
            qy = np.maximum(uy - (hole_h / 2 - radius), 0)
            holes |= np.broadcast_to(qx ** 2 + qy ** 2 < radius ** 2, shape)
        self.cut(holes)

    def layer(self):
        """A blank supersampled PIL layer for drawing ornaments and text."""
        return Image.new("RGBA", (self.w * SS, self.h * SS), (0, 0, 0, 0))

    def put(self, im):
        a = np.asarray(im, np.float32) / 255.0
        self.paint(a[..., 3], a[..., :3])

    def put_haloed(self, im, alpha=0.45):
        """put, over a one-pixel dark edge around what im draws."""
        a = np.asarray(im, np.float32) / 255.0
        drawn = a[..., 3] > 0.5
        self.paint(_grown(drawn, SS) & ~drawn, np.zeros(3, np.float32), alpha)
        self.paint(a[..., 3], a[..., :3])

    def corner_art(self, draw_fn, corners=(0, 1, 2, 3), halo=False):
        """draw_fn(draw, s) draws the top left ornament in supersampled
        coordinates (s = SS); it is mirrored into the other corners."""
        tile = self.layer()
        draw_fn(ImageDraw.Draw(tile), SS)
        out = self.layer()
        dx, dy = (self.x1 - self.w) * SS, (self.y1 - self.h) * SS
        for c in corners:
            im = tile
            ox = oy = 0
            if c in (1, 3):
                im, ox = im.transpose(Image.FLIP_LEFT_RIGHT), dx
            if c in (2, 3):
                im, oy = im.transpose(Image.FLIP_TOP_BOTTOM), dy
            out.alpha_composite(im.crop((-ox, -oy, im.width, im.height)), (0, 0))
        if halo:
            self.put_haloed(out)
        else:
            self.put(out)

    def text(self, s, fnt, size, xy, fill, anchor="la", halo=False):
        im = self.layer()
        ImageDraw.Draw(im).text((xy[0] * SS, xy[1] * SS), s, font=font(fnt, size * SS),
                                fill=fill, anchor=anchor)
        if halo:
            self.put_haloed(im)
        else:
            self.put(im)

    def noise(self, amp, arr):
        """Per-pixel noise on the final RGB (alpha is left alone)."""
        n = self.rng.standard_normal(arr.shape[:2]).astype(np.float32) * amp
        arr[..., :3] = np.clip(arr[..., :3] + n[..., None], 0, 1)

    def result(self, noise=0.0):
        a = self.rgba
        H, W = self.h, self.w
        pm = a[..., :3] * a[..., 3:4]
        pm = pm.reshape(H, SS, W, SS, 3).mean(axis=(1, 3))
        al = a[..., 3].reshape(H, SS, W, SS).mean(axis=(1, 3))
        out = np.zeros((H, W, 4), np.float32)
        nz = al > 1e-6
        out[..., :3] = np.where(nz[..., None], pm / np.where(nz, al, 1)[..., None], 0)
        out[..., 3] = al
        if noise:
            self.noise(noise, out)
        out[..., :3] *= (out[..., 3:4] > 0)
        return np.clip(np.rint(out * 255), 0, 255).astype(np.uint8)


def _four(v):
    if isinstance(v, (tuple, list)):
        return list(v)
    return [v, v, v, v]


def _profile(kind, t):
    if kind == "flat":
        return np.zeros_like(t)
    if kind == "out":          # slope facing away from the photo
        return np.ones_like(t)
    if kind == "in":           # slope facing the photo
        return -np.ones_like(t)
    if kind == "convex":
        return np.cos(np.pi * t)
    if kind == "concave":
        return -np.cos(np.pi * t)
    if kind == "ogee":
        return np.cos(2 * np.pi * t)
    raise ValueError(kind)


# --- designs -------------------------------------------------------------

def rings(p, ring_list, start=0, stretch=None):
    """Lays mitred rings from the outer edge in; ring_list items are
    (width, color, profile, options) with width in pixels or None (to the
    band).  With stretch = i and no None, ring i takes up what the bands
    have beyond the sum of the widths, side by side, so that unequal bands
    keep the other rings equal all round."""
    o = _four(start)
    if stretch is not None:
        total = sum(sp[0] for sp in ring_list)
        ring_list = list(ring_list)
        w, c, pr, op = ring_list[stretch]
        ring_list[stretch] = (tuple(max(1, w + (b - o[i] - total)) if b > 0 else w
                               for i, b in enumerate(p.bands)), c, pr, op)
    for width, color, profile, opts in ring_list:
        p.moulding(o, width, color, profile, **opts)
        if width is None:
            break
        w = _four(width)
        o = [a + b for a, b in zip(o, w)]
    return o


def split(m, fracs):
    """Whole-pixel ring widths from fractions of the narrowest band m."""
    out, used = [], 0
    for fr in fracs:
        w = max(1, int(round(fr * m)))
        out.append(w)
        used += w
    return out


def narrowest(p):
    return min(b for b in p.bands if b > 0)


def corner_blocks(p, face, boss, light=0.25, petals=8):
    """Square corner blocks with a turned rosette, as on classic mouldings."""
    X = p.xs[None, :]
    Y = p.ys[:, None]
    t, b, l, r = p.bands
    for (u, bw, sx), (v, bh, sy) in (((p.dl, l, 1), (p.dt, t, 1)), ((p.dr, r, -1), (p.dt, t, 1)),
                                     ((p.dl, l, 1), (p.db, b, -1)), ((p.dr, r, -1), (p.db, b, -1))):
        if bw <= 0 or bh <= 0:
            continue
        blk = (u < bw) & (v < bh)
        # bevelled edge of the block, lit from the upper left
        e = np.minimum(np.minimum(u, bw - u), np.minimum(v, bh - v))
        edge = e < max(1.5, 0.1 * min(bw, bh))
        facing = np.where(np.minimum(u, bw - u) < np.minimum(v, bh - v),
                          np.where(u < bw - u, sx, -sx) * 0.55,
                          np.where(v < bh - v, sy, -sy) * 1.0)
        col = rgb(face)[None, None, :] * (1 + light * np.where(edge, facing, 0))[..., None]
        p.paint(np.broadcast_to(blk, col.shape[:2]), np.clip(col, 0, 1))
        cu, cv = bw / 2, bh / 2
        du, dv = (u - cu) * sx, (v - cv) * sy     # in picture directions
        rho = np.sqrt(du ** 2 + dv ** 2)
        th = np.arctan2(dv, du)
        R = 0.4 * min(bw, bh)
        petal = rho < R * (0.78 + 0.22 * np.abs(np.cos(petals / 2 * th)))
        centre = rho < 0.38 * R
        ring_ = (rho > 0.5 * R) & (rho < 0.58 * R)
        shade = 1 + 0.45 * (-(du + dv) / (R * 1.4))
        bc = rgb(boss)[None, None, :] * shade[..., None]
        p.paint(blk & petal, np.clip(bc * 0.92, 0, 1))
        p.paint(blk & ring_, np.clip(bc * 0.7, 0, 1))
        p.paint(blk & centre, np.clip(bc * 1.08, 0, 1))


def keyline(p, depth, width, color, alpha=1.0):
    mask, _, _ = p.ring(depth, width)
    p.paint(mask, rgb(color), alpha)


def d_wood(p, c_out, c_main, c_lip, grain=0.06, bead=None, lip_frac=0.12):
    m = narrowest(p)
    w = split(m, [0.14, 0.56, 0.12])
    lip = max(1, m - sum(w) if bead else m - w[0] - w[1])
    ring_list = [(w[0], c_out, "convex", dict(light=0.3, grain=grain * 0.5)),
            (w[1], c_main, "concave", dict(light=0.18, grain=grain, grain_scale=0.45))]
    if bead:
        ring_list.append((w[2], bead, "convex", dict(light=0.35, shine=0.18)))
    ring_list.append((lip, c_lip, "in", dict(light=0.2, grain=grain * 0.5)))
    rings(p, ring_list, stretch=1)
    return 0.01


def d_flat(p, c_face, c_edge, c_inner, bevel=0.1, radius=0):
    m = narrowest(p)
    w = split(m, [bevel, 1 - 2 * bevel])
    rings(p, [(w[0], c_edge, "out", dict(light=0.3)),
              (w[1], c_face, "flat", dict()),
              (max(1, m - w[0] - w[1]), c_inner, "in", dict(light=0.35))], stretch=1)
    p.round_outer(radius)
    return 0.008


def d_gilt(p, gold, lip, blocks=False, boss=None):
    m = narrowest(p)
    w = split(m, [0.1, 0.3, 0.12, 0.28, 0.08])
    rings(p, [(w[0], gold, "convex", dict(light=0.4, shine=0.12)),
              (w[1], gold, "ogee", dict(light=0.35, shine=0.1)),
              (w[2], _scale(gold, 0.62), "concave", dict(light=0.3)),
              (w[3], gold, "convex", dict(light=0.4, shine=0.22)),
              (w[4], _scale(gold, 0.8), "in", dict(light=0.3)),
              (max(1, m - sum(w)), lip, "in", dict(light=0.25))], stretch=1)
    if blocks:
        corner_blocks(p, _hex(_scale(gold, 0.9)), boss or _hex(gold))
    return 0.01


def d_metal(p, metal, inner, brushed=0.04):
    m = narrowest(p)
    w = split(m, [0.22, 0.62])
    rings(p, [(w[0], metal, "convex", dict(light=0.35, grain=brushed, grain_scale=1.5, shine=0.2)),
              (w[1], _scale(metal, 0.93), "out", dict(light=0.22, grain=brushed, grain_scale=1.5)),
              (max(1, m - w[0] - w[1]), inner, "in", dict(light=0.3))], stretch=1)
    return 0.006


def d_mat(p, frame_col, mat, core, frame_frac=0.3, profile="convex", grain=0.03):
    m = narrowest(p)
    fw = max(2, int(round(frame_frac * m)))
    o = rings(p, [(fw, frame_col, profile, dict(light=0.3, grain=grain))])
    mask, _, _ = p.ring(o, None)
    p.paint(mask, rgb(mat))
    # the bevelled cut of the mat shows its light core
    bev = [max(b - 3, oo) for b, oo in zip(p.bands, o)]
    p.moulding(bev, None, core, "in", light=0.18)
    return 0.01


def d_double_mat(p, frame_col, mat1, mat2, core):
    m = narrowest(p)
    fw = max(2, int(round(0.22 * m)))
    o = rings(p, [(fw, frame_col, "convex", dict(light=0.3, grain=0.03))])
    mask, _, _ = p.ring(o, None)
    p.paint(mask, rgb(mat1))
    inner = [max(b - max(3, int(0.18 * m)), oo) for b, oo in zip(p.bands, o)]
    mask, _, _ = p.ring(inner, None)
    p.paint(mask, rgb(mat2))
    p.moulding([max(b - 2, oo) for b, oo in zip(p.bands, inner)], None, core, "in", light=0.15)
    return 0.01


def d_instant(p, paper, edge, radius=3, shadow=3):
    if shadow:
        p.inset_far(shadow)
    mask, _, _ = p.ring(0, None)
    p.paint(mask, rgb(paper))
    # a faint groove where the print sits in the card
    p.moulding([max(b - 1, 0) for b in p.bands], None, edge, "in", light=0.1)
    p.round_outer(radius)
    if shadow:
        p.cast_shadow(shadow * 0.5, shadow * 0.45, 0.45)
    return 0.012


def d_caption_card(p, paper, edge, line, radius=2, shadow=3):
    d_instant(p, paper, edge, radius, shadow)
    # a pencil line for a caption, across the bottom band
    t, b, l, r = p.bands
    y = p.y1 - int(round(b * 0.45))
    X = p.xs[None, :]
    Y = p.ys[:, None]
    m = (Y >= y) & (Y < y + 1) & (X >= l + 6) & (X < p.x1 - r - 6)
    p.paint(np.broadcast_to(m, p.rgba.shape[:2]), rgb(line), 0.55)
    return 0.012


def d_stamp(p, paper, ink, value=None, period=10, radius=3.3):
    mask, _, _ = p.ring(0, None)
    p.paint(mask, rgb(paper))
    m = narrowest(p)
    keyline(p, [max(int(round(b * 0.62)), 3) for b in p.bands], 1, ink, 0.9)
    p.perforate(period, radius, inset=0.0)
    if value:
        t, b, l, r = p.bands
        size = max(9, int(m * 1.05))
        p.text(value, "DejaVuSerif-Bold.ttf", size, (p.x1 - r - 4, p.y1 - b - 3),
               (255, 255, 255, 235), anchor="rs")
    return 0.01


def d_film(p, base, print_col, period, hole_w, hole_h, depth, label=("24", "24A")):
    mask, _, _ = p.ring(0, None)
    p.paint(mask, rgb(base))
    p.sprockets(period, hole_w, hole_h, depth, radius=min(hole_w, hole_h) * 0.28)
    t, b, l, r = p.bands
    size = max(8, int(t * 0.2))
    yb = p.y1 - b + (b - depth - hole_h / 2) / 2 + size * 0.2
    p.text(label[0], "DejaVuSans-Bold.ttf", size, (14, yb), print_col, anchor="lm")
    p.text(label[1], "DejaVuSans-Bold.ttf", size, (p.x1 - 14, yb), print_col, anchor="rm")
    return 0.02


def d_letterbox(p, base, text_col):
    mask, _, _ = p.ring(0, None)
    p.paint(mask, rgb(base))
    t, b, l, r = p.bands
    # small enough to stay inside the corner pieces of a small photo
    size = 10
    p.text("12:04", "DejaVuSansMono.ttf", size, (8, p.y1 - b / 2), text_col, anchor="lm")
    # no aspect ratio: the bars add a fixed height, so the framed photo's
    # ratio depends on the photo
    p.text("TAKE 1", "DejaVuSans.ttf", size, (p.x1 - 8, t / 2), text_col, anchor="rm")
    return 0.015


def d_panel(p, paper, edge, line, margin, period, title, ink, footer=True):
    """A paper card with the photo on the left and a ruled notes panel on
    the wide right band."""
    p.inset_far(4)
    mask, _, _ = p.ring(0, None)
    p.paint(mask, rgb(paper))
    p.moulding([max(b - 1, 0) for b in p.bands], None, edge, "in", light=0.1)
    t, b, l, r = p.bands
    X = p.xs[None, :]
    Y = p.ys[:, None]
    x0, x1 = p.x1 - r + 22, p.x1 - 18
    ay = p.ay
    y_first = t + 2 * period
    # ruled lines in the canvas phase; they stop where the bottom corner starts
    on = (p.py % period >= period - 1.0)[:, None]
    rows = (Y >= y_first) & (Y < ay.lo + fg_repeat(p))
    lines = on & rows & (X >= x0) & (X < x1)
    p.paint(np.broadcast_to(lines, p.rgba.shape[:2]), rgb(line), 0.8)
    mx = p.x1 - r + 38
    mline = (X >= mx) & (X < mx + 1) & (Y >= t + 8)
    foot = p.y1 - max(b, 36) - 8
    mline = mline & (Y < foot) if footer else mline
    p.paint(np.broadcast_to(mline, p.rgba.shape[:2]), rgb(margin), 0.7)
    size = max(12, int(period * 0.9)) if period > 12 else 14
    p.text(title, "DejaVuSerif.ttf", size, (mx + 8, t + period * 1.2), ink, anchor="ls")
    if footer:
        p.text("date", "DejaVuSans.ttf", 11, (mx + 8, p.y1 - b - 10), ink, anchor="ls")
        fl = (Y >= p.y1 - b - 10) & (Y < p.y1 - b - 9) & (X >= mx + 40) & (X < x1)
        p.paint(np.broadcast_to(fl, p.rgba.shape[:2]), rgb(line), 0.9)
    p.round_outer(3)
    p.cast_shadow(2, 2, 0.45)
    return 0.012


def d_lacquer_blocks(p, face, inner, boss):
    d_flat(p, face, _hex(_scale(face, 0.6)), inner, bevel=0.1)
    corner_blocks(p, _hex(_scale(face, 1.25)), boss, light=0.6)
    return 0.008


def fg_repeat(p):
    return p.frame.repeat


def _scale(c, k):
    return np.clip(rgb(c) * k, 0, 1) if isinstance(c, str) else np.clip(np.asarray(c) * k, 0, 1)


def _hex(c):
    c = np.asarray(c)
    return "#" + "".join("%02x" % int(round(v * 255)) for v in c)


# --- designs that lie over the photo (all bands 0) -------------------------

def _corner_uv(p):
    """Per corner: depth from the two outer edges, and the picture direction
    of each (for light)."""
    return (((p.dl, 1), (p.dt, 1)), ((p.dr, -1), (p.dt, 1)),
            ((p.dl, 1), (p.db, -1)), ((p.dr, -1), (p.db, -1)))


def _grown(m, r):
    """A mask grown by r samples in every direction (no wrap at the edges)."""
    m = np.asarray(m, bool)
    out = m.copy()
    h, w = m.shape
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            if not (dx or dy):
                continue
            ys, yd = (slice(0, h - dy), slice(dy, h)) if dy >= 0 else (slice(-dy, h), slice(0, h + dy))
            xs, xd = (slice(0, w - dx), slice(dx, w)) if dx >= 0 else (slice(-dx, w), slice(0, w + dx))
            out[yd, xd] |= m[ys, xs]
    return out


def haloed(p, mask, color, halo="#000000", alpha=0.45):
    """Paints a light line with a one-pixel dark edge on both sides, so that
    it reads on a bright photo as well as on a dark one."""
    m = np.broadcast_to(mask, p.rgba.shape[:2])
    p.paint(_grown(m, SS) & ~m, rgb(halo), alpha)
    p.paint(m, rgb(color) if isinstance(color, str) else color)


def _inner_round(p, depth, radius):
    """Samples outside a rounded rectangle inset by depth, in the corners."""
    shape = p.rgba.shape[:2]
    m = np.zeros(shape, bool)
    c = depth + radius
    for (u, _), (v, _) in _corner_uv(p):
        m |= np.broadcast_to((u < c) & (v < c) & ((u - c) ** 2 + (v - c) ** 2 > radius ** 2), shape)
    return m


def o_rounded(p, bg, radius, line=None, line_depth=6, line_col="#ffffff", halo=False):
    if line and halo:
        out = _inner_round(p, line_depth, radius - line_depth)
        inn = _inner_round(p, line_depth + line, max(radius - line_depth - line, 0.5))
        band_o, _, _ = p.ring(line_depth, line)
        haloed(p, (band_o & ~_corner_zone(p, radius)) | (inn & ~out & _corner_zone(p, radius)), line_col)
    elif line:
        # a keyline that follows the rounding
        out = _inner_round(p, line_depth, radius - line_depth)
        inn = _inner_round(p, line_depth + line, max(radius - line_depth - line, 0.5))
        band_o, _, _ = p.ring(line_depth, line)
        ring_ = (band_o & ~_corner_zone(p, radius)) | (inn & ~out & _corner_zone(p, radius))
        p.paint(ring_, rgb(line_col))
    if bg:
        p.paint(_inner_round(p, 0, radius), rgb(bg))
    return 0.0


def _corner_zone(p, c):
    shape = p.rgba.shape[:2]
    m = np.zeros(shape, bool)
    for (u, _), (v, _) in _corner_uv(p):
        m |= np.broadcast_to((u < c) & (v < c), shape)
    return m


def o_chamfer(p, bg, size, line=None, line_depth=5, line_col="#000000", halo=False):
    shape = p.rgba.shape[:2]
    cutm = np.zeros(shape, bool)
    for (u, _), (v, _) in _corner_uv(p):
        cutm |= np.broadcast_to(u + v < size, shape)
    if line:
        ring_, _, _ = p.ring(line_depth, line)
        zone = _corner_zone(p, size)
        diag = np.zeros(shape, bool)
        for (u, _), (v, _) in _corner_uv(p):
            s = u + v
            diag |= np.broadcast_to((s >= size + line_depth * 1.414) &
                                    (s < size + (line_depth + line) * 1.414) &
                                    (u >= line_depth) & (v >= line_depth), shape)
        ring_ = ring_ & ~np.broadcast_to(zone & ~diag, shape)
        inner_zone = np.zeros(shape, bool)
        for (u, _), (v, _) in _corner_uv(p):
            inner_zone |= np.broadcast_to(u + v < size + line_depth * 1.414, shape)
        if halo:
            haloed(p, (ring_ & ~inner_zone) | diag, line_col)
        else:
            p.paint((ring_ & ~inner_zone) | diag, rgb(line_col))
    if bg:
        p.paint(cutm, rgb(bg))
    return 0.0


def o_photo_corners(p, paper, size, glassine=False):
    """Album mounting corners slipped over the photo's corners."""
    shape = p.rgba.shape[:2]
    for (u, sx), (v, sy) in _corner_uv(p):
        tri = np.broadcast_to(u + v < size, shape)
        col = np.broadcast_to(rgb(paper), shape + (3,)).copy()
        # the folded-over hypotenuse catches the light, enough to show a dark
        # pocket on a dark photo
        fold = np.broadcast_to((u + v > size - 3.0), shape)
        col[fold] = np.clip(col[fold] * 1.0 + 0.42, 0, 1)
        if glassine:
            p.paint(tri, col, 0.55)
        else:
            # a soft shadow the pocket casts on the photo
            sh = np.broadcast_to((u + v >= size) & (u + v < size + 3), shape)
            p.paint(sh & ~tri, np.zeros(3), 0.25)
            p.paint(tri, col)
    return 0.01


def o_border(p, col, width, radius, line=None, line_col="#ffffff", bevel=False, edge=None):
    """An opaque border over the photo's edge with rounded inner corners, as
    on a slide mount; `edge`, a colour, draws its inner edge (a light border
    then stays apart from a bright sky)."""
    ring_, t, side = p.ring(0, width)
    m = ring_ | _inner_round(p, width, radius)
    if edge:
        m_full = np.broadcast_to(m, p.rgba.shape[:2])
        p.paint(_grown(m_full, SS) & ~m_full, rgb(edge), 0.5)
    if bevel:
        p.moulding(0, width, col, "in", light=0.12)
        p.paint(_inner_round(p, width, radius) & ~ring_, rgb(col))
    else:
        p.paint(m, rgb(col))
    if line:
        ln, _, _ = p.ring(width - line - 2, line)
        if radius > 1:
            ln &= ~_corner_zone(p, width + radius)
        p.paint(ln, rgb(line_col))
    return 0.0


def o_viewfinder(p, col, arm, thick, inset):
    im = p.layer()
    d = ImageDraw.Draw(im)
    s = SS
    W, H = p.x1 * s, p.y1 * s
    c = tuple(int(v * 255) for v in rgb(col)) + (235,)
    i, a, t = inset * s, arm * s, thick * s
    for (x, y, dx, dy) in ((i, i, 1, 1), (W - i, i, -1, 1), (i, H - i, 1, -1), (W - i, H - i, -1, -1)):
        d.rectangle(_box(x, y, x + dx * a, y + dy * t), fill=c)
        d.rectangle(_box(x, y, x + dx * t, y + dy * a), fill=c)
    p.put_haloed(im)
    # kept within about 40 pixels of the corner, so small photos keep them
    r = 3
    im = p.layer()
    d = ImageDraw.Draw(im)
    cx, cy = (inset + 8) * s, (inset + 9) * s
    d.ellipse((cx - r * s, cy - r * s, cx + r * s, cy + r * s), fill=(228, 40, 40, 240))
    p.put(im)
    p.text("REC", "DejaVuSans-Bold.ttf", 9, (inset + 13, inset + 9), c, anchor="lm", halo=True)
    # a battery gauge in the top right corner
    im = p.layer()
    d = ImageDraw.Draw(im)
    bx1, by0 = (p.x1 - inset - 8) * s, (inset + 5) * s
    bx0, by1 = bx1 - 15 * s, by0 + 8 * s
    d.rectangle((bx0, by0, bx1, by1), outline=c, width=int(1.5 * s))
    d.rectangle((bx1, by0 + 3 * s, bx1 + 2 * s, by1 - 3 * s), fill=c)
    d.rectangle((bx0 + 3 * s, by0 + 3 * s, bx1 - 5 * s, by1 - 3 * s), fill=c)
    p.put_haloed(im)
    return 0.0


def o_keylines(p, lines, diamonds=None):
    """Lines over the photo, square cornered, each with a dark edge; lines:
    (depth, width, color); diamonds: (depth, radius, color) at the corners."""
    for depth, width, col in lines:
        ring_, _, _ = p.ring(depth, width)
        haloed(p, ring_, col)
    if diamonds:
        depth, r, col = diamonds
        shape = p.rgba.shape[:2]
        m = np.zeros(shape, bool)
        for (u, _), (v, _) in _corner_uv(p):
            m |= np.broadcast_to(np.abs(u - depth) + np.abs(v - depth) < r, shape)
        haloed(p, m, col)
    return 0.0


def o_filigree(p, col, alpha=245, stroke=1.6):
    """A light flourish in each photo corner: a bracket, a quarter arc and a
    leaf spray, all within 40 pixels of the corner."""
    c = tuple(int(v * 255) for v in rgb(col)) + (alpha,)

    def draw(d, s):
        w = int(stroke * s)
        d.line([(7 * s, 38 * s), (7 * s, 7 * s), (38 * s, 7 * s)], fill=c, width=w)
        d.arc((-14 * s, -14 * s, 30 * s, 30 * s), 0, 90, fill=c, width=w)
        d.arc((3 * s, 3 * s, 21 * s, 21 * s), 180, 270, fill=c, width=max(1, int(stroke * 0.75 * s)))
        d.ellipse((11 * s, 11 * s, 17 * s, 17 * s), fill=c)
        for (x, y) in ((26, 11), (11, 26)):
            d.ellipse(((x - 2.2) * s, (y - 2.2) * s, (x + 2.2) * s, (y + 2.2) * s), fill=c)
        for (x0, y0, x1, y1) in ((30, 4, 40, 9), (4, 30, 9, 40)):
            d.ellipse((x0 * s, y0 * s, x1 * s, y1 * s), fill=c)
    p.corner_art(draw, halo=True)
    return 0.0


def _box(x0, y0, x1, y1):
    return (min(x0, x1), min(y0, y1), max(x0, x1) - 1, max(y0, y1) - 1)


def o_ticket(p, bg, radius, line_depth, line_col, line=1):
    shape = p.rgba.shape[:2]
    bites = np.zeros(shape, bool)
    for (u, _), (v, _) in _corner_uv(p):
        bites |= np.broadcast_to(u ** 2 + v ** 2 < radius ** 2, shape)
    ring_, _, _ = p.ring(line_depth, line)
    arcs = np.zeros(shape, bool)
    for (u, _), (v, _) in _corner_uv(p):
        rr = np.sqrt(u ** 2 + v ** 2)
        arcs |= np.broadcast_to((rr >= radius + line_depth) & (rr < radius + line_depth + line), shape)
    zone = np.zeros(shape, bool)
    for (u, _), (v, _) in _corner_uv(p):
        zone |= np.broadcast_to(u ** 2 + v ** 2 < (radius + line_depth) ** 2, shape)
    arcs = arcs & ~_corner_zone(p, line_depth)
    if bg:
        p.paint(bites, rgb(bg))
    haloed(p, (ring_ & ~zone) | arcs, line_col)
    return 0.0


# --- the set ---------------------------------------------------------------

WALNUT = dict(c_out="#3b2416", c_main="#6b4328", c_lip="#2a180e")
GOLD, OLD_GOLD, SILVER = "#c9a14c", "#a8823c", "#c3c6cc"

# key: (design, options, bands the design uses when the frame has none)
DESIGNS = {
    "15356": (o_border, dict(col="#ffffff", width=12, radius=24, edge="#000000"), (12,) * 4),
    "15327": (d_mat, dict(frame_col="#5a3a22", mat="#f1ece1", core="#fffdf8", frame_frac=0.6), None),
    "201544": (d_stamp, dict(paper="#fbf9f3", ink="#b23a3a", value="50"), None),
    "15352": (d_caption_card, dict(paper="#fbfaf7", edge="#d8d4cc", line="#9a968e", shadow=2), None),
    "201365": (d_wood, dict(WALNUT, bead=GOLD), None),
    "15349": (d_double_mat, dict(frame_col="#1d1b1a", mat1="#f3f0e9", mat2="#3a3532", core="#fbfaf6"), None),
    "24252": (d_gilt, dict(gold=GOLD, lip="#5b3a1e", blocks=True, boss="#d9b35c"), None),
    "114844": (d_stamp, dict(paper="#f8f6ef", ink="#2f5a9a", value="1.20"), None),
    "200832": (d_metal, dict(metal=SILVER, inner="#2b2c2e"), None),
    "200878": (d_flat, dict(c_face="#1b1b1c", c_edge="#0e0e0f", c_inner="#bfc3c8"), None),
    "201017": (o_photo_corners, dict(paper="#191919", size=46), (12,) * 4),
    "114568": (o_viewfinder, dict(col="#ffffff", arm=24, thick=4, inset=11), (12,) * 4),
    "111026": (o_border, dict(col="#fbfaf6", width=16, radius=10, edge="#000000"), (16,) * 4),
    "200377": (d_instant, dict(paper="#f6f4ef", edge="#d6d1c6"), None),
    "201385": (d_flat, dict(c_face="#f3f1ec", c_edge="#dcd7ce", c_inner="#b5afa4"), None),
    "111025": (d_instant, dict(paper="#f1ead9", edge="#d2c8b2"), None),
    "200547": (d_wood, dict(c_out="#8f6434", c_main="#c09159", c_lip="#6e4a26", grain=0.08), None),
    "200776": (d_flat, dict(c_face="#2f5d62", c_edge="#21454a", c_inner="#d8d2c4"), None),
    "200646": (d_stamp, dict(paper="#fbf8ee", ink="#3f7a4a", value="80", period=9, radius=2.5), None),
    "200282": (o_chamfer, dict(bg="#121212", size=22, line=3, line_depth=6, line_col="#ffffff", halo=True), (12,) * 4),
    "111020": (d_wood, dict(c_out="#4a1a10", c_main="#7a2e1c", c_lip="#3a140c", bead=GOLD), None),
    "113579": (d_gilt, dict(gold=SILVER, lip="#2a2a2c", blocks=True, boss="#e2e4e8"), None),
    "111569": (o_keylines, dict(lines=[(6, 3, "#ffffff"), (12, 2, "#ffffff")]), (16,) * 4),
    "200031": (o_ticket, dict(bg="#1a1a1a", radius=18, line_depth=6, line_col="#ffffff", line=3), (10,) * 4),
    "113576": (d_gilt, dict(gold=OLD_GOLD, lip="#3b2a18", blocks=True, boss="#c9a55a"), None),
    "114907": (o_border, dict(col="#1b1b1b", width=18, radius=12), (18,) * 4),
    "114577": (o_filigree, dict(col="#ffffff", stroke=2.8), (10,) * 4),
    "113575": (d_wood, dict(c_out="#1f1a17", c_main="#2d2521", c_lip="#c9a55a", bead="#c9a55a", grain=0.04), None),
    "113573": (d_mat, dict(frame_col="#151515", mat="#f7f6f2", core="#ffffff", frame_frac=0.35, profile="out"), None),
    "114576": (o_rounded, dict(bg=None, radius=18, line=4, line_depth=6, halo=True), (12,) * 4),
    "111013": (d_gilt, dict(gold=GOLD, lip="#6a4a26"), None),
    "114575": (o_keylines, dict(lines=[(7, 3, "#f1e4c0")], diamonds=(8, 7, "#f1e4c0")), (12,) * 4),
    "111017": (d_metal, dict(metal="#b08d57", inner="#2a2017", brushed=0.05), None),
    "114573": (d_flat, dict(c_face="#161616", c_edge="#0b0b0b", c_inner=GOLD, bevel=0.12), None),
    "111027": (d_flat, dict(c_face="#22324a", c_edge="#162133", c_inner="#d9dde3"), None),
    "111021": (d_stamp, dict(paper="#f9f6ec", ink="#7a4a9a", value="2", period=11, radius=3.0), None),
    "114572": (d_flat, dict(c_face="#8a9a7b", c_edge="#6c7a5f", c_inner="#f0ede4"), None),
    "114570": (d_metal, dict(metal="#8a8d91", inner="#141414", brushed=0.05), None),
    "22753": (d_lacquer_blocks, dict(face="#1c1c1d", inner=SILVER, boss=SILVER), None),
    "20130": (d_film, dict(base="#141414", print_col=(217, 180, 74, 255), period=10, hole_w=5, hole_h=7, depth=8), None),
    "114569": (d_double_mat, dict(frame_col="#b88a55", mat1="#f6f3ec", mat2="#9a9389", core="#ffffff"), None),
    "20129": (d_letterbox, dict(base="#0c0c0c", text_col=(150, 150, 150, 255)), None),
    "15354": (d_mat, dict(frame_col="#f4f2ed", mat="#e4e0d6", core="#ffffff", frame_frac=0.4, profile="convex", grain=0.0), None),
    "15357": (d_film, dict(base="#8a4a1c", print_col=(240, 196, 120, 255), period=16, hole_w=7, hole_h=10, depth=10, label=("7", "7A")), None),
    "15353": (d_caption_card, dict(paper="#f3eee2", edge="#d3cbb8", line="#8f8778"), None),
    "15351": (d_instant, dict(paper="#f7f6f2", edge="#d8d4ca"), None),
    "15328": (d_stamp, dict(paper="#fdfcf8", ink="#fdfcf8", period=8, radius=2.2), None),
    "15350": (o_border, dict(col="#121212", width=14, radius=0.5, line=2, line_col="#e6e6e6"), (14,) * 4),
    "15329": (d_wood, dict(c_out="#c7a070", c_main="#dcc092", c_lip="#a88050", grain=0.07), None),
    "15330": (d_wood, dict(c_out="#2e1c10", c_main="#553520", c_lip="#24150b", bead="#b8954a"), None),
    "114567": (d_metal, dict(metal=GOLD, inner="#1b1b1b", brushed=0.04), None),
    "15870": (d_panel, dict(paper="#fbfaf5", edge="#d6d2c8", line="#9db4d6", margin="#d98080", period=21, title="notes", ink=(90, 90, 100, 255)), None),
    "21926": (d_panel, dict(paper="#c9aa7c", edge="#a88a5e", line="#8a6c44", margin="#7a5a36", period=33, title="memories", ink=(70, 50, 30, 255)), None),
    "21959": (d_panel, dict(paper="#2f3436", edge="#1f2325", line="#8c9396", margin="#b9bfc1", period=37, title="today", ink=(230, 232, 228, 255)), None),
    "21927": (d_panel, dict(paper="#efe8d8", edge="#cfc4ac", line="#b59f7a", margin="#a0522d", period=23, title="journal", ink=(110, 80, 50, 255)), None),
    "15871": (d_panel, dict(paper="#f7f7f7", edge="#d4d4d4", line="#c8c8c8", margin="#e09a9a", period=16, title="notes", ink=(80, 80, 80, 255)), None),
}


def periods(frame):
    """Period of the design's details along x and along y; 1 where the
    design does not change along the edge."""
    design, opts, _ = DESIGNS[frame.key]
    if design is d_stamp:
        n = opts.get("period", 10)
        return n, n
    if design is d_film:
        return opts["period"], 1
    if design is d_panel:
        return 1, opts["period"]
    return 1, 1


def lines_end_at_bottom(frame):
    """The ruled lines of a notes panel run down to the bottom right corner
    and stop there, so however the photo's height falls, no line comes too
    close to the last one."""
    return DESIGNS[frame.key][0] is d_panel


def render(frame):
    """The picture of one frame as a uint8 RGBA array."""
    design, opts, bands = DESIGNS[frame.key]
    p = Picture(frame, bands)
    noise = design(p, **opts)
    return p.result(noise)


def check_existing(path, frame):
    """Refuses to replace a picture of another size or channel count."""
    if not os.path.exists(path):
        return None
    with Image.open(path) as im:
        size, bands = im.size, len(im.getbands())
    if size != (frame.width, frame.height) or bands != 4:
        return ("%s is %d x %d with %d channels; the frame needs %d x %d RGBA; "
                "not overwriting it" % (path, size[0], size[1], bands, frame.width, frame.height))
    return None


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--out", default=DEFAULT_OUT, help="folder for the PNGs (default: %(default)s)")
    ap.add_argument("--only", nargs="+", metavar="KEY", help="render only these keys")
    ap.add_argument("--sheet", metavar="FILE", help="also write a contact sheet of the frames around test photos")
    args = ap.parse_args(argv)

    frames = fg.FRAMES
    if args.only:
        unknown = [k for k in args.only if k not in fg.BY_KEY]
        if unknown:
            ap.error("unknown key(s): %s" % ", ".join(unknown))
        frames = [fg.BY_KEY[k] for k in args.only]
    os.makedirs(args.out, exist_ok=True)
    problems = [m for m in (check_existing(os.path.join(args.out, f.file_name), f) for f in frames) if m]
    if problems:
        for m in problems:
            print("gen_frames: " + m, file=sys.stderr)
        return 1
    start = time.time()
    pictures = {}
    for f in frames:
        arr = render(f)
        assert arr.shape == (f.height, f.width, 4)
        Image.fromarray(arr, "RGBA").save(os.path.join(args.out, f.file_name), optimize=True)
        pictures[f.key] = arr
    print("gen_frames: %d pictures in %s (%.1f s)" % (len(frames), args.out, time.time() - start))
    if args.sheet:
        import frame_sheet
        frame_sheet.write_sheet(args.sheet, [(f, pictures[f.key]) for f in frames])
        print("gen_frames: sheet %s" % args.sheet)
    return 0


if __name__ == "__main__":
    sys.exit(main())
