#!/usr/bin/env python3
"""Generates the effect textures of prettle and the edge masks of frayedge.

    tools/pictures/gen_effect_textures.py [--out DIR] [--only NAME...] [--sheet FILE]

Writes assets/prettle/texture_<name>.png (25 pictures) and
assets/frayedge/texture_<key>.png (15 grey masks).  Every picture has its own
random stream, seeded from its name, so a partial run (--only) gives the same
pixels as a full one and a rerun gives the same files.

The pictures are made in floating point and quantised once, with triangular
dither of one step, so that slow gradients show no 8-bit bands.  Exact black
and exact white are never dithered: screened black must stay invisible and the
white of a mask must leave the photo untouched.

Run it in the project's GIMP 3 environment (tools/gimp3-env) so that numpy,
Pillow and the fonts are Debian 13's.
"""

import argparse
import math
import os
import sys
import zlib

import numpy as np
from PIL import Image, ImageDraw, ImageFont

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

FONT_DIRS = ["/usr/share/fonts/truetype", "/usr/share/fonts/opentype"]
FONTS = {
    # name: (file below FONT_DIRS, Debian package that ships it)
    "brush": ("kaushanscript/KaushanScript-Regular.otf", "fonts-kaushanscript"),
    "pen": ("kristi/Kristi.ttf", "fonts-kristi"),
    "sans": ("dejavu/DejaVuSans.ttf", "fonts-dejavu-core"),
}


class GenError(Exception):
    pass


# ---------------------------------------------------------------------------
# Basic tools: random streams, grids, noise, blur, colour, quantising.


def rng_for(name):
    return np.random.default_rng(zlib.crc32(name.encode("ascii")))


def grid(w, h):
    """Pixel-centre coordinates in pixels and normalised to 0..1."""
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    return x + 0.5, y + 0.5, (x + 0.5) / w, (y + 0.5) / h


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def _freq(h, w):
    fy = np.fft.fftfreq(h)[:, None]
    fx = np.fft.rfftfreq(w)[None, :]
    return fx, fy


def blur(a, sx, sy=None, wrap=False):
    """Gaussian blur through the FFT; edges are mirrored unless wrap."""
    sy = sx if sy is None else sy
    if sx <= 0 and sy <= 0:
        return a
    h, w = a.shape[:2]
    if not wrap:
        py, px = min(h - 1, int(3 * sy) + 1), min(w - 1, int(3 * sx) + 1)
        pad = [(py, py), (px, px)] + [(0, 0)] * (a.ndim - 2)
        b = np.pad(a, pad, mode="reflect")
    else:
        b = a
    hh, ww = b.shape[:2]
    fx, fy = _freq(hh, ww)
    g = np.exp(-2.0 * math.pi ** 2 * ((sx * fx) ** 2 + (sy * fy) ** 2))
    if b.ndim == 3:
        g = g[:, :, None]
    r = np.fft.irfft2(np.fft.rfft2(b, axes=(0, 1)) * g, s=(hh, ww), axes=(0, 1))
    if not wrap:
        r = r[py:py + h, px:px + w]
    return r


def fbm(h, w, rng, beta=2.0, fmin=1.0, fmax=None, aniso=(1.0, 1.0)):
    """Periodic fractal noise, mean 0 and deviation 1.

    beta is the spectral slope (power ~ 1/f^beta); fmin and fmax bound the
    spatial frequency in cycles per picture; aniso stretches the features
    along x and y.
    """
    n = rng.standard_normal((h, w))
    fx, fy = _freq(h, w)
    f = np.sqrt((fx * w * aniso[0]) ** 2 + (fy * h * aniso[1]) ** 2)
    f[0, 0] = 1.0
    amp = f ** (-beta / 2.0)
    amp *= smoothstep(fmin * 0.5, fmin, f)
    if fmax is not None:
        amp *= np.exp(-(f / fmax) ** 2)
    amp[0, 0] = 0.0
    r = np.fft.irfft2(np.fft.rfft2(n) * amp, s=(h, w))
    return (r - r.mean()) / (r.std() + 1e-12)


def noise1d(n, rng, beta=2.0, fmin=1.0, fmax=None):
    """Periodic 1-D fractal noise of n samples, deviation 1."""
    return fbm(1, n, rng, beta, fmin, fmax)[0]


def srgb_to_lin(c):
    c = np.asarray(c, dtype=np.float64)
    return np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)


def lin_to_srgb(c):
    c = np.clip(c, 0.0, None)
    return np.where(c <= 0.0031308, c * 12.92, 1.055 * c ** (1 / 2.4) - 0.055)


def hexc(s):
    return np.array([int(s[i:i + 2], 16) / 255.0 for i in (1, 3, 5)])


def mix(a, b, t):
    t = np.asarray(t)[..., None] if np.ndim(t) else t
    return a + (b - a) * t


_M1 = np.array([[0.4122214708, 0.5363325363, 0.0514459929],
                [0.2119034982, 0.6806995451, 0.1073969566],
                [0.0883024619, 0.2817188376, 0.6299787005]])
_M2 = np.array([[0.2104542553, 0.7936177850, -0.0040720468],
                [1.9779984951, -2.4285922050, 0.4505937099],
                [0.0259040371, 0.7827717662, -0.8086757660]])


def srgb_to_oklab(c):
    lms = srgb_to_lin(c) @ _M1.T
    return np.cbrt(lms) @ _M2.T


def oklab_to_srgb(c):
    lms = (c @ np.linalg.inv(_M2).T) ** 3
    return lin_to_srgb(lms @ np.linalg.inv(_M1).T)


def ramp(stops, t):
    """Colour ramp through (position, '#rrggbb') stops, blended in Oklab so
    that the middle of a hue change keeps its lightness and saturation."""
    pos = np.array([p for p, _ in stops])
    lab = np.array([srgb_to_oklab(hexc(c)) for _, c in stops])
    t = np.clip(t, pos[0], pos[-1])
    out = np.empty(t.shape + (3,))
    for k in range(3):
        out[..., k] = np.interp(t, pos, lab[:, k])
    return oklab_to_srgb(out)


def to_u8(a, rng):
    """Quantise 0..1 values with one step of triangular dither, except where
    a value is exactly 0 or 1."""
    a = np.clip(a, 0.0, 1.0)
    d = rng.random(a.shape) - rng.random(a.shape)
    d[(a <= 0.0) | (a >= 1.0)] = 0.0
    return np.clip(np.rint(a * 255.0 + d), 0, 255).astype(np.uint8)


def tonemap(light):
    """Soft highlight roll-off for added light (linear) -> sRGB values."""
    return lin_to_srgb(1.0 - np.exp(-light))


def font(key, size):
    rel, pkg = FONTS[key]
    for d in FONT_DIRS:
        p = os.path.join(d, rel)
        if os.path.exists(p):
            return ImageFont.truetype(p, size)
    raise GenError("font %s not found; install the Debian package %s "
                   "(tools/gimp3-env brings it in)" % (rel, pkg))


def supersampled(w, h, k, draw_fn, fill=0):
    """Draws with Pillow at k times the size and box-filters down: smooth
    anti-aliased shapes.  Returns floats 0..1."""
    im = Image.new("L", (w * k, h * k), fill)
    draw_fn(ImageDraw.Draw(im), k)
    a = np.asarray(im, dtype=np.float64) / 255.0
    return a.reshape(h, k, w, k).mean(axis=(1, 3))


# ---------------------------------------------------------------------------
# Light: bokeh discs, glints, rays.


def bokeh_disc(acc, x, y, r, color, gain, rng, soft=None, rim=0.35,
               cat_eye=None, squeeze=1.0):
    """Adds one out-of-focus highlight to acc (linear light, H x W x 3).

    The disc is nearly flat with a slightly brighter rim, as a real lens
    draws a defocused point; cat_eye clips it with a second circle shifted
    towards the frame centre, as the lens barrel does near the corners.
    squeeze < 1 narrows it across: a picture that is stretched to photos of
    every shape draws its discs as they should look on a square one, so
    that they come out as round on a tall photo as on a wide one.
    """
    h, w = acc.shape[:2]
    soft = max(0.8, r * 0.08) if soft is None else soft
    x0, x1 = int(max(0, x - r - 3 * soft)), int(min(w, x + r + 3 * soft + 1))
    if squeeze != 1.0:
        ext = (r + 3 * soft) * squeeze
        x0, x1 = int(max(0, x - ext)), int(min(w, x + ext + 1))
    y0, y1 = int(max(0, y - r - 3 * soft)), int(min(h, y + r + 3 * soft + 1))
    if x0 >= x1 or y0 >= y1:
        return
    yy, xx = np.mgrid[y0:y1, x0:x1].astype(np.float64)
    dx, dy = xx + 0.5 - x, yy + 0.5 - y
    if squeeze != 1.0:
        dx = dx / squeeze
    d = np.sqrt(dx * dx + dy * dy)
    body = 1.0 / (1.0 + np.exp((d - r) / (soft * 0.6)))
    if cat_eye is not None:
        ox, oy = cat_eye
        d2 = np.sqrt((dx - ox) ** 2 + (dy - oy) ** 2)
        body *= 1.0 / (1.0 + np.exp((d2 - r) / (soft * 0.6)))
    ring = np.exp(-((d - r * 0.9) / max(0.7, r * 0.07)) ** 2)
    tilt = 1.0 + 0.12 * (dx * rng.uniform(-1, 1) + dy * rng.uniform(-1, 1)) / r
    v = body * (0.8 * tilt + rim * ring)
    acc[y0:y1, x0:x1] += v[:, :, None] * (np.asarray(color) * gain)


def glint(acc, x, y, size, color, gain, spikes=4, angle=0.0, glow=1.0,
          squeeze=1.0):
    """A star sparkle: bright core, soft glow and thin diffraction spikes.

    squeeze narrows it across as in bokeh_disc, so that a picture stretched
    to photos of every shape draws its sparkles for a square one."""
    h, w = acc.shape[:2]
    R = size * 4.0
    x0, x1 = int(max(0, x - R * squeeze)), int(min(w, x + R * squeeze + 1))
    y0, y1 = int(max(0, y - R)), int(min(h, y + R + 1))
    if x0 >= x1 or y0 >= y1:
        return
    yy, xx = np.mgrid[y0:y1, x0:x1].astype(np.float64)
    dx, dy = (xx + 0.5 - x) / squeeze, yy + 0.5 - y
    d2 = dx * dx + dy * dy
    core = np.exp(-d2 / (2 * (0.35 * size) ** 2 + 0.5))
    halo = glow * 0.25 * np.exp(-d2 / (2 * (1.4 * size) ** 2))
    spk = np.zeros_like(d2)
    for k in range(spikes // 2):
        a = angle + math.pi * k / (spikes // 2)
        ca, sa = math.cos(a), math.sin(a)
        along = dx * ca + dy * sa
        perp = -dx * sa + dy * ca
        ln = size * (3.5 if k == 0 else 2.4)
        spk += np.exp(-np.abs(along) / (ln * 0.35)) * np.exp(-(perp / 0.55) ** 2)
    v = core + halo + 0.6 * spk
    acc[y0:y1, x0:x1] += v[:, :, None] * (np.asarray(color) * gain)


def scatter_bokeh(acc, rng, n, colors, rmin, rmax, gain=(0.15, 0.7),
                  density=None, rim=(0.2, 0.6), cat_eye=0.0, squeeze=1.0):
    """n discs; sizes follow a power law (many small, a few large), colours
    picked from colors (linear RGB), positions drawn from density (H x W
    weights) when given."""
    h, w = acc.shape[:2]
    if density is not None:
        p = np.clip(density, 1e-6, None).ravel()
        p = p / p.sum()
        idx = rng.choice(p.size, size=n, p=p)
        ys, xs = idx // w + rng.random(n), idx % w + rng.random(n)
    else:
        xs, ys = rng.random(n) * w, rng.random(n) * h
    u = rng.random(n)
    radii = rmin * (rmax / rmin) ** (u ** 1.8)
    order = np.argsort(-radii)
    for i in order:
        c = colors[rng.integers(len(colors))]
        c = c * rng.uniform(0.85, 1.15, 3)
        # Large discs are fainter: the same light spread wider.
        g = rng.uniform(*gain) * (rmin / radii[i]) ** 0.35
        ce = None
        if cat_eye:
            ox, oy = (w / 2 - xs[i]) / w, (h / 2 - ys[i]) / h
            ce = (ox * radii[i] * cat_eye, oy * radii[i] * cat_eye)
        bokeh_disc(acc, xs[i], ys[i], radii[i], c, g, rng,
                   soft=max(0.8, radii[i] * rng.uniform(0.04, 0.14)),
                   rim=rng.uniform(*rim), cat_eye=ce, squeeze=squeeze)


def lin(hexes):
    return [srgb_to_lin(hexc(c)) for c in hexes]


# ---------------------------------------------------------------------------
# Paper and pencil.


def paper_tooth(h, w, rng):
    """Fine paper tooth, 0..1: the grain that catches graphite."""
    t = fbm(h, w, rng, beta=0.6, fmax=min(w, h) * 0.45)
    t = blur(t, 0.6, wrap=True)
    return np.clip(0.5 + 0.22 * t, 0, 1)


def paper_height(h, w, rng):
    """Height field of paper: pressed tooth over soft cockling and felt."""
    tooth = blur(fbm(h, w, rng, beta=0.8, fmax=min(w, h) * 0.35), 0.7, wrap=True)
    felt = fbm(h, w, rng, beta=2.2, fmin=3, fmax=min(w, h) * 0.1)
    return tooth * 0.8 + felt * 0.5


def emboss(hf, angle=math.radians(-135)):
    gy, gx = np.gradient(hf)
    return gx * math.cos(angle) + gy * math.sin(angle)


class Pencil:
    """Accumulates pencil strokes as transmittance per channel."""

    def __init__(self, w, h, rng, tooth):
        self.w, self.h, self.rng, self.tooth = w, h, rng, tooth
        self.T = np.ones((h, w, 3))

    def stroke(self, x, y, angle, length, width, pressure, color=(0, 0, 0),
               bow=0.0):
        h, w = self.h, self.w
        rng = self.rng
        ca, sa = math.cos(angle), math.sin(angle)
        L2 = length / 2.0
        ext = L2 + width + abs(bow) + 2
        x0, x1 = int(max(0, x - ext)), int(min(w, x + ext + 1))
        y0, y1 = int(max(0, y - ext)), int(min(h, y + ext + 1))
        if x0 >= x1 or y0 >= y1:
            return
        yy, xx = np.mgrid[y0:y1, x0:x1].astype(np.float64)
        dx, dy = xx + 0.5 - x, yy + 0.5 - y
        t = dx * ca + dy * sa
        n = -dx * sa + dy * ca
        s = t / L2
        n = n - bow * (1.0 - s * s)
        inside = (s > -1.05) & (s < 1.05)
        # A stroke lands heavily, thins out and lifts off in a flick.
        taper = smoothstep(-1.0, -0.8, s) * (1.0 - smoothstep(0.45, 1.0, s) * 0.9)
        taper *= 1.0 - smoothstep(0.9, 1.05, s)
        wob = 1.0 + 0.18 * np.sin(s * rng.uniform(3, 9) + rng.uniform(0, 6.3))
        hw = width * 0.5 * (0.75 + 0.25 * taper)
        across = np.clip(1.0 - np.abs(n) / (hw + 0.6), 0.0, 1.0) ** 0.8
        a = pressure * taper * wob * across * inside
        # Graphite sits on the tooth of the paper: ragged, grainy marks.
        tooth = self.tooth[y0:y1, x0:x1]
        a = np.clip(a * (0.35 + 1.3 * tooth) - 0.08, 0.0, 0.97)
        c = np.asarray(color, dtype=np.float64)
        self.T[y0:y1, x0:x1] *= 1.0 - a[:, :, None] * (1.0 - c)

    def hatch(self, cx, cy, angle, count, spacing, length, width, pressure,
              color=(0, 0, 0), region=None):
        """A patch of roughly parallel strokes as one hand lays them: the
        same movement repeated, each stroke a little off in angle, length,
        start and weight."""
        rng = self.rng
        px, py = -math.sin(angle), math.cos(angle)
        drift = rng.uniform(-0.25, 0.25) * length
        for i in range(count):
            off = (i - count / 2.0) * spacing * rng.uniform(0.75, 1.25)
            along = drift * (i / count) + rng.normal(0, length * 0.08)
            x = cx + px * off + math.cos(angle) * along
            y = cy + py * off + math.sin(angle) * along
            if region is not None:
                xi, yi = int(min(self.w - 1, max(0, x))), int(min(self.h - 1, max(0, y)))
                if region[yi, xi] < rng.random():
                    continue
            self.stroke(x, y, angle + rng.normal(0, 0.045),
                        length * rng.uniform(0.7, 1.25),
                        width * rng.uniform(0.8, 1.2),
                        pressure * rng.uniform(0.7, 1.15), color,
                        bow=rng.normal(0, length * 0.035))


def ragged_region(w, h, rng, margin, amp):
    """1 inside a frame-filling region whose border wanders like a sketch
    that stops short of the sheet's edges, 0 outside, soft in between."""
    x, y, u, v = grid(w, h)
    de = np.minimum(np.minimum(x, w - x), np.minimum(y, h - y))
    n = fbm(h, w, rng, beta=2.4, fmin=2) * amp + fbm(h, w, rng, beta=1.2, fmin=8) * amp * 0.35
    return smoothstep(margin - amp * 0.3, margin + amp * 0.9, de + n)


def sketch_paper(w, h, rng, base):
    tooth = paper_tooth(h, w, rng)
    hf = paper_height(h, w, rng)
    sh = emboss(hf)
    mott = fbm(h, w, rng, beta=2.5, fmin=2)
    img = np.asarray(hexc(base))[None, None, :] * (
        1.0 + 0.012 * mott[..., None] + 0.035 * sh[..., None])
    return img, tooth


def draw_hatching(p, rng, region, layers, length, spacing, width, pressure,
                  colors, tone_range=(0.45, 0.75)):
    """Covers the region with patches of hatching, layer by layer.

    Each layer is (angle, coverage): patches sit on a jittered grid so the
    sheet fills evenly, the way a hand works across it; coverage is the
    share of cells that get a patch.  Pressure follows a slow tonal field,
    so the drawing has darker and lighter passages: it scales from
    tone_range[0] by up to tone_range[1] more.
    """
    h, w = p.h, p.w
    tone = np.clip(0.5 + 0.35 * fbm(h, w, rng, beta=2.6, fmin=1.5), 0.15, 1.0)
    hue = fbm(h, w, rng, beta=2.4, fmin=1.5)
    cell = length * 0.55
    for angle, coverage in layers:
        nx, ny = int(w / cell) + 2, int(h / cell) + 2
        cells = [(i, j) for j in range(ny) for i in range(nx)]
        order = rng.permutation(len(cells))
        for k in order:
            i, j = cells[k]
            cx = (i - 0.5 + rng.random()) * cell
            cy = (j - 0.5 + rng.random()) * cell
            xi, yi = int(min(w - 1, max(0, cx))), int(min(h - 1, max(0, cy)))
            if rng.random() > coverage or region[yi, xi] < 0.3:
                continue
            a = angle + rng.normal(0, 0.07)
            ln = length * rng.uniform(0.6, 1.35)
            cnt = int(rng.integers(5, 14))
            q = (hue[yi, xi] * 0.9 + rng.normal(0, 0.45)) * 0.5 + 0.5
            col = colors[int(np.clip(q, 0, 0.999) * len(colors))]
            pr = pressure * (tone_range[0] + tone_range[1] * tone[yi, xi]) * rng.uniform(0.8, 1.1)
            p.hatch(cx, cy, a, cnt, spacing * rng.uniform(0.85, 1.2), ln,
                    width, pr, col, region)


# ---------------------------------------------------------------------------
# prettle textures.  Each function takes (w, h, rng) and returns floats 0..1
# of shape (h, w, 3); the table adds an opaque alpha where one is listed.


def lomo_radius(w, h):
    """Distance from the centre, 1 in the corners, in the picture's own
    proportions: stretched to any photo the falloff follows its frame, as a
    lens vignette does."""
    x, y, u, v = grid(w, h)
    return np.sqrt(((u - 0.5) / 0.5) ** 2 + ((v - 0.5) / 0.5) ** 2) / math.sqrt(2)


def classic_lomo_1(w, h, rng):
    # Overlay keeps 50% grey neutral: the middle stays just above it, so the
    # subject opens a little without washing out; a faint green-cyan cast
    # sits in the mid ring, and only the corners burn in.
    r = lomo_radius(w, h) * (1.0 + 0.015 * fbm(h, w, rng, beta=3, fmin=1))
    return ramp([(0.0, "#8a8a86"), (0.40, "#858781"), (0.62, "#717d6c"),
                 (0.82, "#3e4c3a"), (1.0, "#1c241a")], r)


def classic_lomo_2(w, h, rng):
    # Multiplied: white in the middle leaves the graded photo alone.
    r = lomo_radius(w, h)
    g = 1.0 - 0.34 * smoothstep(0.45, 1.05, r) ** 1.6
    return np.repeat(g[..., None], 3, axis=2)


def yellowing_dark_corners(w, h, rng):
    x, y, u, v = grid(w, h)
    r = np.sqrt(((u - 0.5) / 0.5) ** 2 + ((v - 0.5) / 0.5) ** 2) / math.sqrt(2)
    mott = blur(fbm(h, w, rng, beta=2.5, fmin=2), 2, wrap=True)
    t = smoothstep(0.15, 1.0, r) ** 1.6 + 0.03 * mott
    return ramp([(0.0, "#fffbef"), (0.45, "#fbf0d4"), (0.8, "#eed9ad"),
                 (1.0, "#cfb07c")], t)


def aged_paper(w, h, rng, light, mid, dark, stains=40, edge=0.16, fox=120):
    """Old paper: mottled, foxed and darker towards the worn edges.

    The sheet is stretched to the photo, so it is drawn as it should look
    on a square one: the worn band is the same share of the width and of
    the height, and the stains are narrowed across by the sheet's own
    proportion.  On a tall or a wide photo both are off by the same amount.
    """
    x, y, u, v = grid(w, h)
    de = np.minimum(np.minimum(u, 1 - u), np.minimum(v, 1 - v))
    sq = w / h
    edge_n = fbm(h, w, rng, beta=2.2, fmin=2) * 0.045 + fbm(h, w, rng, beta=1.4, fmin=10) * 0.01
    burn = 1.0 - smoothstep(0.0, edge, de + edge_n)
    mott = fbm(h, w, rng, beta=2.4, fmin=2) * 0.6 + fbm(h, w, rng, beta=1.6, fmin=6) * 0.4
    fibres = blur(fbm(h, w, rng, beta=0.9, aniso=(0.35, 1.0)), 0.5, wrap=True)
    t = np.clip(0.18 + 0.16 * mott + 0.75 * burn ** 1.4, 0, 1)
    img = ramp([(0.0, light), (0.45, mid), (1.0, dark)], t)
    # Foxing: small rust-brown spots with a darker core.
    sp = np.zeros((h, w))
    for _ in range(fox):
        cx, cy = rng.random() * w, rng.random() * h
        rr = rng.uniform(0.6, 3.5) if rng.random() < 0.85 else rng.uniform(4, 9)
        x0, x1 = int(max(0, cx - 3 * rr)), int(min(w, cx + 3 * rr + 1))
        y0, y1 = int(max(0, cy - 3 * rr)), int(min(h, cy + 3 * rr + 1))
        yy, xx = np.mgrid[y0:y1, x0:x1]
        d2 = (((xx - cx) / sq) ** 2 + (yy - cy) ** 2) / rr ** 2
        sp[y0:y1, x0:x1] += rng.uniform(0.05, 0.22) * np.exp(-d2)
    # Water stains: faint tide lines of broad soft blobs.
    for _ in range(stains):
        cx, cy = rng.random() * w, rng.random() * h
        rr = rng.uniform(0.05, 0.2) * min(w, h)
        d = np.sqrt(((x - cx) / sq) ** 2 + (y - cy) ** 2) / rr
        d = d + 0.25 * fbm(h, w, rng, beta=2.5, fmin=3) if rng.random() < 0.15 else d
        sp += rng.uniform(0.01, 0.03) * (np.exp(-((d - 1) / 0.08) ** 2) + 0.3 * (d < 1))
    shade = 1.0 - np.clip(sp, 0, 0.6)[..., None] * np.array([0.55, 0.8, 1.0])
    img = img * shade * (1.0 + 0.02 * fibres[..., None])
    return img


def recall(w, h, rng):
    return aged_paper(w, h, rng, "#fbefd8", "#edd2a8", "#a87a4a", stains=18, edge=0.09)


def milk(w, h, rng):
    # Screened at 20%: an even milky veil over the whole photo, a little
    # thicker towards the corners.  It follows the frame's own proportions,
    # so no side of the photo gets a heavier band than another.
    x, y, u, v = grid(w, h)
    r = np.sqrt(((u - 0.5) / 0.5) ** 2 + ((v - 0.5) / 0.5) ** 2) / math.sqrt(2)
    t = smoothstep(0.35, 1.05, r) ** 1.6
    return ramp([(0.0, "#5a5956"), (0.5, "#8c8a86"), (1.0, "#d8d6d0")], t)


def old_photos(w, h, rng):
    k = 3
    W, H = w * k, h * k
    im = Image.new("L", (W, H), 0)
    d = ImageDraw.Draw(im)
    # Long vertical scratches as a film gate leaves them, a little wavy and
    # broken, of uneven brightness.
    # One or two of them are deep, bright gouges; the rest are faint.
    for n in range(int(rng.integers(4, 7))):
        x = rng.random() * W
        top = rng.random() * H * 0.5
        bot = top + rng.uniform(0.3, 1.0) * H
        wav = rng.uniform(0.5, 3) * k
        ph = rng.uniform(0, 6.3)
        seg = []
        y = top
        while y < bot:
            x += rng.normal(0, 0.15 * k)
            seg.append((x + wav * math.sin(y / H * 7 + ph), y))
            y += 6 * k
        deep = n < 2
        val = int(rng.uniform(190, 235)) if deep else int(rng.uniform(80, 150))
        wd = k if deep else 1
        for i in range(len(seg) - 1):
            if rng.random() < 0.06:
                continue
            v = int(val * rng.uniform(0.6, 1.0))
            d.line([seg[i], seg[i + 1]], fill=v, width=wd)
    # Short hairline scratches in every direction.
    for _ in range(int(rng.integers(6, 10))):
        x, y = rng.random() * W, rng.random() * H
        a = rng.uniform(0, math.pi)
        ln = rng.uniform(8, 45) * k
        pts = []
        for i in range(8):
            t = i / 7
            pts.append((x + math.cos(a) * ln * t + rng.normal(0, 0.4 * k),
                        y + math.sin(a) * ln * t + rng.normal(0, 0.4 * k)))
        d.line(pts, fill=int(rng.uniform(40, 90)), width=1)
    # Hairs and fibres: thin curls.
    for _ in range(int(rng.integers(1, 3))):
        x, y = rng.random() * W, rng.random() * H
        a = rng.uniform(0, 6.3)
        pts = [(x, y)]
        for i in range(30):
            a += rng.normal(0, 0.25)
            x += math.cos(a) * 2 * k
            y += math.sin(a) * 2 * k
            pts.append((x, y))
        d.line(pts, fill=int(rng.uniform(50, 90)), width=1)
    # Dust: many fine specks, a few larger flecks.
    # Dust: a few fine specks; scaled up to a camera photo a speck of one
    # pixel here is already a fleck.
    for _ in range(int(rng.integers(25, 40))):
        x, y = rng.random() * W, rng.random() * H
        r = rng.uniform(0.25, 0.6) * k
        pts = []
        for i in range(7):
            a = i / 7 * 2 * math.pi
            rr = r * rng.uniform(0.6, 1.3)
            pts.append((x + math.cos(a) * rr, y + math.sin(a) * rr))
        d.polygon(pts, fill=int(rng.uniform(50, 120)))
    a = np.asarray(im, dtype=np.float64) / 255.0
    a = a.reshape(h, k, w, k).mean(axis=(1, 3))
    img = np.repeat(a[..., None], 3, axis=2) * np.array([1.0, 0.98, 0.94])
    return np.clip(img, 0, 1)


def bright_red(w, h, rng):
    x, y, u, v = grid(w, h)
    sx, sy = -0.04 * w, -0.03 * h
    dx, dy = x - sx, y - sy
    r = np.sqrt(dx * dx + dy * dy) / math.hypot(w, h)
    ang = np.arctan2(dy, dx)  # 0 .. pi/2 across the frame
    # Rays: a sum of narrow angular beams of random width and strength,
    # broken up along their length by slow noise.
    rays = np.zeros_like(r)
    for _ in range(38):
        a0 = rng.uniform(-0.05, math.pi / 2 + 0.05)
        wd = rng.uniform(0.003, 0.02)
        st = rng.uniform(0.2, 1.0) ** 2
        rays += st * np.exp(-((ang - a0) / wd) ** 2)
    along = 1.0 + 0.35 * np.interp(r, np.linspace(0, 1.5, 64), rng.standard_normal(64))
    fall = np.exp(-r / 0.18)
    light = (0.5 * rays * along * fall)[..., None] * srgb_to_lin(hexc("#ff3a22"))
    # The source just off the corner, white-hot in its core, and the red
    # glow it floods into that corner of the frame.
    light += (1.5 * np.exp(-(r / 0.05) ** 2))[..., None] * srgb_to_lin(hexc("#ffd0b8"))
    light += (0.7 * np.exp(-(r / 0.17) ** 2))[..., None] * srgb_to_lin(hexc("#e0200c"))
    # A small lens flare: ghosts on the line from the source through the
    # centre, each a faint disc of its own tint, and a tiny bright spot.
    cx, cy = w * 0.5, h * 0.5
    ghosts = [(0.55, 14, "#ff6040", 0.05), (0.72, 6, "#ffb070", 0.08),
              (0.9, 26, "#ff4060", 0.03), (1.12, 10, "#ff8060", 0.05),
              (1.35, 40, "#ff3050", 0.02), (1.5, 4, "#ffe0d0", 0.2)]
    for t, rad, col, g in ghosts:
        gx, gy = sx + (cx - sx) * t, sy + (cy - sy) * t
        bokeh_disc(light, gx, gy, rad * w / 765, srgb_to_lin(hexc(col)), g, rng,
                   soft=rad * 0.25, rim=0.6)
    glint(light, sx + (cx - sx) * 1.5, sy + (cy - sy) * 1.5, 2.0,
          srgb_to_lin(hexc("#ffffff")), 0.6, spikes=4, angle=0.3)
    return tonemap(light)


def christmas_eve(w, h, rng):
    x, y, u, v = grid(w, h)
    # A defocused warm interior: brownish pink, brighter towards the top
    # where the lights are.
    # Screened, so the ground is black: the photo keeps its own tones and
    # only the lights of a tree far behind are added, strung along the top
    # and thinning down the sides, clear of the face in the middle.
    acc = np.zeros((h, w, 3))
    side = np.minimum(u, 1 - u)
    dens = np.exp(-(v / 0.16) ** 2) + 0.5 * np.exp(-(side / 0.09) ** 2) * np.exp(-v / 0.5) + 0.002
    dens = dens * (1 + 0.8 * np.clip(blur(fbm(h, w, rng, beta=2, fmin=2), 4, wrap=True), -1, 1))
    dens = np.clip(dens, 1e-4, None)
    cols = lin(["#ff9ad6", "#e4a0ff", "#ffb6c8", "#d88cf0", "#ffd0ea"])
    far = np.zeros_like(acc)
    scatter_bokeh(far, rng, 200, cols, 2, 6, gain=(0.08, 0.35), density=dens,
                  squeeze=w / h)
    acc += blur(far, 1.5)
    scatter_bokeh(acc, rng, 45, cols, 5, 16, gain=(0.08, 0.3), density=dens,
                  cat_eye=0.25, squeeze=w / h)
    for _ in range(18):
        gx, gy = rng.random() * w, abs(rng.normal(0, 0.1)) * h
        glint(acc, gx, gy, rng.uniform(1.0, 2.6), srgb_to_lin(hexc("#fff0fa")),
              rng.uniform(0.4, 1.2), spikes=4, angle=rng.uniform(0, 0.8))
    return tonemap(acc * 0.9)


def night_view(w, h, rng):
    x, y, u, v = grid(w, h)
    acc = np.zeros((h, w, 3))
    dens = 0.4 + np.clip(blur(fbm(h, w, rng, beta=2.2, fmin=2), 5, wrap=True), -0.5, 1.5)
    dens *= 0.6 + 0.8 * np.exp(-((v - 0.35) / 0.35) ** 2)
    cols = lin(["#3c7cff", "#5aa0ff", "#2050e0", "#ffc048", "#ffa830", "#ffd878"])
    far = np.zeros_like(acc)
    scatter_bokeh(far, rng, 300, cols, 2, 7, gain=(0.08, 0.35), density=dens,
                  squeeze=w / h)
    acc += blur(far, 1.2)
    scatter_bokeh(acc, rng, 120, cols, 6, 48, gain=(0.1, 0.5), density=dens,
                  rim=(0.3, 0.8), cat_eye=0.3, squeeze=w / h)
    return tonemap(acc)


def astral(w, h, rng):
    # Soft light: the blue field cools the picture without burying it; the
    # stars brighten where they sit.
    x, y, u, v = grid(w, h)
    # Soft gas, no fine grain: the stars are the only sharp detail.
    neb = blur(fbm(h, w, rng, beta=2.8, fmin=1.5), 3, wrap=True)
    neb2 = blur(fbm(h, w, rng, beta=2.4, fmin=4), 3, wrap=True)
    t = np.clip(0.5 + 0.15 * neb + 0.04 * neb2 - 0.15 * (v - 0.5), 0, 1)
    field = srgb_to_lin(ramp([(0.0, "#152a66"), (0.5, "#2c4f9e"), (1.0, "#6a78cc")], t))
    pinkish = np.clip(0.5 * (neb2 - 0.6), 0, 1)[..., None] * srgb_to_lin(hexc("#6a2a70"))
    acc = field + pinkish * 0.5
    # Star field: many pinpoints, fewer bright stars with glow and spikes.
    n = 900
    xs, ys = rng.random(n) * w, rng.random(n) * h
    mags = rng.random(n) ** 3
    pts = np.zeros((h, w, 3))
    for i in range(n):
        xi, yi = int(xs[i]), int(ys[i])
        c = srgb_to_lin(hexc("#ffffff" if rng.random() < 0.7 else "#ffb0dc"))
        pts[yi, xi] += c * (0.3 + 3.0 * mags[i])
    acc += blur(pts, 0.6, wrap=True)
    for _ in range(50):
        c = srgb_to_lin(hexc(["#ffffff", "#ffd0ee", "#ff9ad0", "#e8f0ff"][rng.integers(4)]))
        glint(acc, rng.random() * w, rng.random() * h, rng.uniform(1.2, 4.5), c,
              rng.uniform(0.5, 1.6), spikes=4, angle=rng.uniform(-0.2, 0.2))
    return tonemap(acc * 1.05)


def colorful_glow(w, h, rng):
    # Party lights far behind the subject: discs in loose clusters, and the
    # haze of coloured light they throw around them.
    x, y, u, v = grid(w, h)
    acc = np.zeros((h, w, 3))
    dens = np.clip(0.5 + blur(fbm(h, w, rng, beta=2.2, fmin=2), 4, wrap=True), 0.05, None)
    cols = lin(["#ff3030", "#30e060", "#ffe030", "#ff8a20", "#3070ff", "#ff4060", "#40c0ff"])
    far = np.zeros_like(acc)
    scatter_bokeh(far, rng, 200, cols, 2, 8, gain=(0.08, 0.35), density=dens,
                  squeeze=w / h)
    acc += blur(far, 1.5)
    scatter_bokeh(acc, rng, 120, cols, 8, 60, gain=(0.12, 0.45), rim=(0.2, 0.6),
                  density=dens, cat_eye=0.3, squeeze=w / h)
    acc += 0.35 * blur(acc, 30)
    return tonemap(acc + srgb_to_lin(0.11))


def pick_light_1(w, h, rng):
    # A window light falling in from the top-left corner: bright at the
    # corner, gone before the middle (the recipe's grey already lifts the
    # whole photo).
    x, y, u, v = grid(w, h)
    r = np.sqrt(((u + 0.03) / 1.0) ** 2 + ((v + 0.03) / 1.0) ** 2)
    light = 0.6 * np.exp(-(r / 0.13) ** 2) + 0.06 * np.exp(-r / 0.08)
    return tonemap(light[..., None] * srgb_to_lin(hexc("#fff2de")))

def pick_light_2(w, h, rng):
    x, y, u, v = grid(w, h)
    acc = np.zeros((h, w, 3))
    # Warm bokeh gathered in the bottom-left corner, none over the middle.
    dens = np.exp(-(((u - 0.0) / 0.3) ** 2 + ((v - 1.0) / 0.28) ** 2)) + 0.001
    cols = lin(["#ffc850", "#ffb030", "#ffd890", "#ff9c40", "#fff0b0"])
    far = np.zeros_like(acc)
    scatter_bokeh(far, rng, 160, cols, 2, 5, gain=(0.08, 0.3), density=dens,
                  squeeze=w / h)
    acc += blur(far, 1.2)
    scatter_bokeh(acc, rng, 40, cols, 4, 16, gain=(0.06, 0.22), density=dens,
                  cat_eye=0.3, squeeze=w / h)
    for _ in range(16):
        idx = rng.choice(dens.size, p=(dens / dens.sum()).ravel())
        glint(acc, idx % w + rng.random(), idx // w + rng.random(),
              rng.uniform(0.8, 2.4), srgb_to_lin(hexc("#fff4d0")),
              rng.uniform(0.4, 1.2), spikes=4, angle=rng.uniform(0, 0.8))
    return tonemap(acc)


def glass_drops(w, h, rng):
    x, y, u, v = grid(w, h)
    hf = np.zeros((h, w))
    # Drops: round caps of random size, some pulled a little downwards, a
    # few with a run trail; the height field is their union.  They are
    # drawn narrower across, for a square photo (see bokeh_disc).
    sq = w / h
    n = 260
    for i in range(n):
        cx, cy = rng.random() * w, rng.random() * h
        r = 1.5 * (28 / 1.5) ** (rng.random() ** 2.2)
        sy = rng.uniform(1.0, 1.35)
        x0, x1 = int(max(0, cx - r * sq - 2)), int(min(w, cx + r * sq + 2))
        y0, y1 = int(max(0, cy - r * sy - 2)), int(min(h, cy + r * sy + 2))
        if x0 >= x1 or y0 >= y1:
            continue
        yy, xx = np.mgrid[y0:y1, x0:x1].astype(np.float64)
        dx, dy = (xx + 0.5 - cx) / (r * sq), (yy + 0.5 - cy) / (r * sy)
        dy = np.where(dy > 0, dy * 0.85, dy)  # heavier at the bottom
        ang = np.arctan2(dy, dx)
        wob = 1.0 + 0.03 * np.sin(2 * ang + rng.uniform(0, 6.3)) + 0.015 * np.sin(3 * ang + rng.uniform(0, 6.3))
        d2 = (dx * dx + dy * dy) * wob
        cap = np.sqrt(np.clip(1.0 - d2, 0, None)) * r ** 0.5
        hf[y0:y1, x0:x1] = np.maximum(hf[y0:y1, x0:x1], cap)
    hs = blur(hf, 0.8)
    gy, gx = np.gradient(hs)
    nz = 1.0 / np.sqrt(1 + gx * gx + gy * gy)
    nx, ny = -gx * nz, -gy * nz
    inside = smoothstep(0.02, 0.3, hf)
    # Light from the upper left: a sharp specular highlight near the top
    # of each drop and the refracted light gathered in its lower part.
    L = np.array([-0.45, -0.55, 0.7])
    L /= np.linalg.norm(L)
    H = L + np.array([0, 0, 1.0])
    H /= np.linalg.norm(H)
    shine = np.clip(nx * H[0] + ny * H[1] + nz * H[2], 0, 1) ** 90
    # A drop is a lens: it shows the glass a little brighter, gathers light
    # into a crescent on the side away from the light, and its steep margin
    # reflects nothing, a thin dark line.
    caustic = np.clip(-(nx * L[0] + ny * L[1]) * 1.4, 0, 1) ** 2.0 * inside
    rim = smoothstep(0.25, 0.75, 1 - nz) * inside
    glass = fbm(h, w, rng, beta=2.6, fmin=1.5)
    base = srgb_to_lin(ramp([(0.0, "#0d1218"), (0.5, "#18212b"), (1.0, "#2a3644")],
                            np.clip(0.45 + 0.15 * glass - 0.25 * (v - 0.5) - 0.2 * (u - 0.5), 0, 1)))
    acc = base * (1.0 + 0.5 * inside[..., None]) * (1.0 - 0.6 * rim[..., None])
    acc += (caustic * 0.16)[..., None] * srgb_to_lin(hexc("#c8dcf0"))
    acc += (shine * 1.3 * inside)[..., None] * srgb_to_lin(hexc("#ffffff"))
    return tonemap(acc * 1.0)


def life_sketch_1(w, h, rng):
    # Overlay at 60%: 50% grey with an embossed tooth, so the sketch reads
    # as drawn on textured board without lifting or darkening the drawing.
    hf = paper_height(h, w, rng)
    sh = emboss(hf)
    g = 0.5 + 0.06 * sh + 0.01 * fbm(h, w, rng, beta=2.5, fmin=2)
    return np.repeat(g[..., None], 3, axis=2)

def screen_hatching(w, h, rng, layers, paper, length, width, spacing,
                    pressure=1.0):
    """Hatching for Screen mode: black where the pencil lies, so the grey
    photo shows there, and grey paper between the strokes, which lightens
    it.  In the photo's lights the paper between strokes is lost in white;
    in its darks the strokes stand out against it: the drawing follows the
    light and dark of the photo.  The strokes cover the whole sheet, so no
    part of the subject is lost to a blank margin."""
    tooth = paper_tooth(h, w, rng)
    region = np.ones((h, w))
    p = Pencil(w, h, rng, tooth)
    draw_hatching(p, rng, region, layers, length, spacing, width, pressure,
                  [np.zeros(3)], tone_range=(0.75, 0.35))
    grain = 1.0 + 0.08 * (tooth - 0.5)
    return (paper * p.T * grain[..., None]).clip(0, 1)


def life_sketch_2(w, h, rng):
    return screen_hatching(w, h, rng, [(-0.9, 1.0), (-0.9, 0.9), (-0.25, 0.7)],
                           paper=0.42, length=58, width=1.8, spacing=3.4)


def classic_sketch_2(w, h, rng):
    # Screened over life_sketch_2's strokes: the cross-hatching, lighter.
    return screen_hatching(w, h, rng, [(0.55, 1.0), (0.55, 0.8), (-1.25, 0.5)],
                           paper=0.24, length=54, width=1.7, spacing=3.2)

def classic_sketch_3(w, h, rng):
    return aged_paper(w, h, rng, "#fdf8ea", "#f7eed6", "#e2cfa6", stains=8,
                      edge=0.12, fox=40)


def color_pencil(w, h, rng):
    # Screened and then overlaid with itself: a grey of 0.29 (1 - 1/sqrt 2)
    # gives back the photo's own tones through both blends.  The sheet is a
    # little lighter than that, pale paper; each stroke keeps that lightness
    # and moves only the hue, so the pencils tint the photo stroke by
    # stroke and the subject stays as it was drawn.
    tooth = paper_tooth(h, w, rng)
    region = np.ones((h, w))
    pencils = ["#6a3cc0", "#e0308e", "#3aa84a", "#f0b820", "#2a64e0"]
    hue = np.zeros((h, w, 3))
    for i, c in enumerate(pencils):
        p = Pencil(w, h, rng, tooth)
        for angle, coverage in [(-0.85, 0.3), (-0.3, 0.18)]:
            draw_hatching(p, rng, region, [(angle + 0.1 * i, coverage)], 44, 5.5,
                          1.7, 0.8, [np.zeros(3)], tone_range=(0.9, 0.1))
        col = hexc(c)
        hue += (1.0 - p.T[..., :1]) * (col - col.mean())[None, None, :]
    return np.clip(0.33 + 0.03 * (tooth[..., None] - 0.5) + 0.32 * hue, 0, 1)


def diag(w, h):
    """Diagonal coordinate: 0 at the top-left corner, 1 at the bottom-right,
    in picture proportions (the texture is stretched to the photo)."""
    x, y, u, v = grid(w, h)
    return (u + v) / 2.0, u, v


def beam_gradient(w, h, rng):
    s, u, v = diag(w, h)
    base = ramp([(0.0, "#05061a"), (0.5, "#0e0b26"), (1.0, "#1e1030")], s)
    # The beam: across the other diagonal, soft-edged, brightest in its core.
    d = (u - (1.0 - v)) / math.sqrt(2)
    along = (u - v)  # -1 lower left .. 1 upper right
    beam = 0.16 * np.exp(-(d / 0.1) ** 2) + 0.12 * np.exp(-(d / 0.03) ** 2)
    beam *= 0.75 + 0.25 * (along + 1) / 2
    return lin_to_srgb(srgb_to_lin(base) + beam[..., None] * srgb_to_lin(hexc("#c8c8cc")))


def sunset_gradient(w, h, rng):
    s, u, v = diag(w, h)
    # Screened: dark at the top left, where the photo keeps its tones,
    # warming through amber to a low sun's glow in the bottom-right corner.
    return ramp([(0.0, "#0a0402"), (0.35, "#2e1406"), (0.65, "#6a3210"),
                 (0.88, "#a8602c"), (1.0, "#d89a62")], s)


def rainbow_gradient(w, h, rng):
    s, u, v = diag(w, h)
    # Screened: deep, saturated bands that tint the photo without
    # lifting it much.
    return ramp([(0.0, "#7a1414"), (0.2, "#6a1656"), (0.4, "#1c2470"),
                 (0.6, "#145a26"), (0.8, "#7a6a10"), (1.0, "#7a1414")], s)


def pink_purple_gradient(w, h, rng):
    s, u, v = diag(w, h)
    stops = []
    for i in range(7):
        # Screened: dark troughs leave the photo be, the bands tint it.
        stops.append((i / 6.0, "#0d0610" if i % 2 == 0 else "#7a3a80"))
    return ramp(stops, s)


def pink_blue_gradient(w, h, rng):
    s, u, v = diag(w, h)
    return ramp([(0.0, "#c0143c"), (0.5, "#7a1f7e"), (1.0, "#1a2a8c")], s)


# ---------------------------------------------------------------------------
# frayedge masks.  Each returns floats 0..1 of shape (h, w): 1 where the
# photo stays, 0 where the border colour covers it.


def edge_dist(w, h):
    x, y, u, v = grid(w, h)
    return np.minimum(np.minimum(x, w - x), np.minimum(y, h - y)), x, y


def soft_min_edge(w, h, k):
    """Distance to the frame edge with rounded corners of radius ~k."""
    x, y, u, v = grid(w, h)
    dx = np.minimum(x, w - x)
    dy = np.minimum(y, h - y)
    return -k * np.log(np.exp(-dx / k) + np.exp(-dy / k)), x, y


def mask_torn(w, h, rng, depth, amp, fringe=0.0, fbeta=2.0):
    """A torn paper edge: white photo inside, the tear wandering at depth
    (pixels) with big bites and fine teeth; fringe adds the pale, frayed
    fibre band that a tear through a print leaves."""
    de, x, y = soft_min_edge(w, h, depth * 0.6)
    s = min(w, h)
    n = (fbm(h, w, rng, beta=2.6, fmin=2) * amp + fbm(h, w, rng, beta=fbeta, fmin=12) * amp * 0.35
         + fbm(h, w, rng, beta=1.0, fmin=40) * amp * 0.08)
    f = de + n - depth
    m = smoothstep(-0.8, 0.8, f)
    if fringe:
        fib = fbm(h, w, rng, beta=0.8, fmax=s * 0.3, aniso=(1.0, 1.0))
        band = smoothstep(-fringe * (0.6 + 0.4 * np.clip(fib, -1, 1)), 0.0, f)
        m = np.maximum(m, 0.62 * band * (0.75 + 0.25 * np.clip(fib, -1, 1)))
    return m


def mask_torn_oval(w, h, rng):
    x, y, u, v = grid(w, h)
    r = np.sqrt(((u - 0.5) / 0.5) ** 2 + ((v - 0.5) / 0.5) ** 2)
    s = min(w, h)
    n = fbm(h, w, rng, beta=2.7, fmin=2) * 0.05 + fbm(h, w, rng, beta=1.6, fmin=14) * 0.012
    f = (0.9 - r + n) * s
    m = smoothstep(-1.0, 1.0, f)
    fib = fbm(h, w, rng, beta=0.8, fmax=s * 0.3)
    band = smoothstep(-9 * (0.6 + 0.4 * np.clip(fib, -1, 1)), 0.0, f)
    return np.maximum(m, 0.6 * band)


def mask_layered_tear(w, h, rng):
    # Both tears stay within the outer tenth of the photo, so they frame
    # it without biting into a head of hair near the top.
    outer = mask_torn(w, h, rng, depth=34, amp=12, fringe=6)
    inner = mask_torn(w, h, rng, depth=62, amp=16, fringe=0)
    # Between the two tears a second sheet: half colour.
    return np.minimum(outer, 0.55 + 0.45 * inner)


def mask_dry_brush(w, h, rng):
    """A band laid with a dry brush along each edge: streaky, with bristle
    gaps and ragged ends."""
    de, x, y = edge_dist(w, h)
    s = min(w, h)
    horiz = fbm(h, w, rng, beta=1.6, aniso=(0.08, 1.0))  # streaks along x
    vert = fbm(h, w, rng, beta=1.6, aniso=(1.0, 0.08))
    dx = np.minimum(x, w - x)
    dy = np.minimum(y, h - y)
    wv = smoothstep(-20, 20, dy - dx)  # 1 near the left/right sides
    streak = horiz * (1 - wv) + vert * wv
    coarse = fbm(h, w, rng, beta=2.5, fmin=2)
    depth = 0.075 * s
    f = de - depth - coarse * 0.025 * s + streak * 0.03 * s
    m = smoothstep(-1.0, 1.0, f)
    # Bristle gaps near the edge of the stroke.
    gaps = smoothstep(0.9, 1.4, streak) * smoothstep(-depth, -depth * 0.2, f) * (1 - smoothstep(0, 2, f))
    return np.clip(m + 0.9 * gaps, 0, 1)


def mask_splatter(w, h, rng):
    de, x, y = soft_min_edge(w, h, 30)
    s = min(w, h)
    n = fbm(h, w, rng, beta=2.4, fmin=2) * 0.02 * s + fbm(h, w, rng, beta=1.5, fmin=16) * 0.006 * s
    base = smoothstep(-1.0, 1.0, de + n - 0.05 * s)
    ink = 1.0 - base

    def dots(d, k):
        for _ in range(700):
            # Drops thin out quickly away from the edge.
            along = rng.random()
            depth = (rng.exponential(0.05) + 0.03) * s
            side = rng.integers(4)
            if side == 0:
                cx, cy = along * w, depth
            elif side == 1:
                cx, cy = along * w, h - depth
            elif side == 2:
                cx, cy = depth, along * h
            else:
                cx, cy = w - depth, along * h
            rr = (0.4 + 6.0 * rng.random() ** 4) * (1.0 - min(0.8, depth / (0.25 * s))) * k
            if rr < 0.3 * k:
                continue
            cx, cy = cx * k, cy * k
            if rng.random() < 0.15:
                # A flung drop: an elongated tail.
                a = rng.uniform(0, 6.3)
                ln = rr * rng.uniform(2, 5)
                d.line([(cx, cy), (cx + math.cos(a) * ln, cy + math.sin(a) * ln)],
                       fill=255, width=max(1, int(rr * 0.7)))
            d.ellipse([cx - rr, cy - rr, cx + rr, cy + rr], fill=255)
    spl = supersampled(w, h, 3, dots)
    return 1.0 - np.clip(ink + spl, 0, 1)


def mask_spray(w, h, rng):
    """Spray paint: a stippled edge whose dot density falls off inwards."""
    de, x, y = soft_min_edge(w, h, 40)
    s = min(w, h)
    n = fbm(h, w, rng, beta=2.6, fmin=2) * 0.025 * s
    dens = 1.0 - smoothstep(0.02 * s, 0.13 * s, de + n)
    grain = rng.random((h, w))
    grain = blur(grain, 0.55, wrap=True)
    grain = (grain - grain.mean()) / grain.std()
    p = np.clip(dens, 0, 1)
    # Threshold the grain at the density's quantile: dots merge to a solid
    # coat at the edge and scatter into single specks inwards.
    q = np.sqrt(2) * _erfinv(1 - 2 * np.clip(p, 1e-4, 1 - 1e-4))
    coat = smoothstep(-0.3, 0.3, grain - q)
    return 1.0 - coat


def _erfinv(y):
    # Winitzki's approximation, good to ~1e-3: plenty for a dot threshold.
    a = 0.147
    ln = np.log(1 - y * y)
    t = 2 / (math.pi * a) + ln / 2
    return np.sign(y) * np.sqrt(np.sqrt(t * t - ln / a) - t)


def star_points(cx, cy, r, rot, points=5, inner=0.42):
    pts = []
    for i in range(points * 2):
        a = rot + math.pi * i / points
        rr = r if i % 2 == 0 else r * inner
        pts.append((cx + math.cos(a) * rr, cy - math.sin(a) * rr))
    return pts


def place_near_edge(rng, w, h, depth_scale):
    side = rng.integers(4)
    along = rng.random()
    dep = rng.exponential(depth_scale)
    if side == 0:
        return along * w, dep, dep
    if side == 1:
        return along * w, h - dep, dep
    if side == 2:
        return dep, along * h, dep
    return w - dep, along * h, dep


def mask_stars(w, h, rng):
    """Five-pointed stars of many sizes packed along the edge, smaller and
    fewer inwards, over a thin wavy band."""
    s = min(w, h)
    de, x, y = soft_min_edge(w, h, 20)
    band = 1.0 - smoothstep(-1, 1, de - 0.025 * s - fbm(h, w, rng, beta=2.5, fmin=3) * 0.006 * s)

    def draw(d, k):
        for _ in range(170):
            cx, cy, dep = place_near_edge(rng, w, h, 0.055 * s)
            r = (0.11 * s) * math.exp(-dep / (0.08 * s)) * rng.uniform(0.3, 1.0)
            if r < 3:
                continue
            d.polygon([(px * k, py * k) for px, py in
                       star_points(cx, cy, r, rng.uniform(0, 6.3))], fill=255)
    st = supersampled(w, h, 3, draw)
    return 1.0 - np.clip(band + st, 0, 1)


def mask_sparkle_round(w, h, rng):
    """A round opening in a dark field that dissolves into four-pointed
    sparkles with soft glow."""
    x, y, u, v = grid(w, h)
    r = np.sqrt((u - 0.5) ** 2 + (v - 0.5) ** 2) / 0.5
    field = smoothstep(0.88, 1.12, r + 0.02 * fbm(h, w, rng, beta=2.5, fmin=2))
    acc = np.zeros((h, w, 3))
    for _ in range(160):
        a = rng.uniform(0, 2 * math.pi)
        rr = rng.normal(0.9, 0.12)
        cx, cy = w * (0.5 + 0.5 * rr * math.cos(a)), h * (0.5 + 0.5 * rr * math.sin(a))
        size = rng.uniform(1.0, 4.5) * (w / 500) * (1.5 if rr > 0.85 else 1.0)
        glint(acc, cx, cy, size, np.ones(3), rng.uniform(0.5, 1.6), spikes=4,
              angle=rng.uniform(-0.15, 0.15), squeeze=w / h)
    spark = 1.0 - np.exp(-acc[..., 0] * 1.6)
    return 1.0 - np.clip(field + spark, 0, 1)


def mask_twinkle(w, h, rng):
    """Sparkles and star dust drifting in from the top and bottom edges."""
    x, y, u, v = grid(w, h)
    s = min(w, h)
    dv = np.minimum(v, 1 - v)
    n = fbm(h, w, rng, beta=2.4, fmin=2)
    haze = 1.0 - smoothstep(0.0, 0.15, dv + 0.025 * n)
    acc = np.zeros((h, w, 3))
    for _ in range(420):
        cx = rng.random() * w
        dep = rng.exponential(0.09) * h
        cy = dep if rng.random() < 0.55 else h - dep
        size = rng.uniform(1.0, 7.0) * math.exp(-dep / (0.2 * h)) * (s / 800)
        glint(acc, cx, cy, max(0.8, size), np.ones(3), rng.uniform(0.8, 2.0),
              spikes=4, angle=rng.uniform(-0.1, 0.1), squeeze=w / h)
    dust = np.zeros((h, w))
    for _ in range(1500):
        cx = rng.random() * w
        dep = rng.exponential(0.06) * h
        cy = dep if rng.random() < 0.55 else h - dep
        if 0 <= int(cy) < h:
            dust[int(cy), int(cx)] += rng.uniform(0.5, 2.5)
    acc[..., 0] += blur(dust, 0.7)
    spark = 1.0 - np.exp(-acc[..., 0] * 2.5)
    return 1.0 - np.clip(haze + spark, 0, 1)


def snowflake(d, cx, cy, r, rot, k, width):
    """A six-armed dendrite: main arms with paired side branches."""
    cx, cy, r = cx * k, cy * k, r * k
    wd = max(1, int(width * k))
    for i in range(6):
        a = rot + i * math.pi / 3
        ca, sa = math.cos(a), math.sin(a)
        d.line([(cx, cy), (cx + ca * r, cy + sa * r)], fill=255, width=wd)
        for t, ln in ((0.45, 0.32), (0.7, 0.22)):
            bx, by = cx + ca * r * t, cy + sa * r * t
            for sgn in (-1, 1):
                b = a + sgn * math.pi / 3
                d.line([(bx, by), (bx + math.cos(b) * r * ln, by + math.sin(b) * r * ln)],
                       fill=255, width=wd)
    cr = r * 0.12
    d.ellipse([cx - cr, cy - cr, cx + cr, cy + cr], fill=255)


def snow_drift(w, h, rng, height):
    """A bank of snow along the bottom with a soft, rolling top."""
    x, y, u, v = grid(w, h)
    top = h - height * (1.0 + 0.45 * np.interp(x, np.linspace(0, w, 12),
                                                rng.uniform(-1, 1, 12)))
    top = top + noise1d(w, rng, beta=2.5, fmin=2)[None, :] * height * 0.12
    return smoothstep(-3, 3, y - top)


def mask_snowflakes(w, h, rng):
    s = min(w, h)
    de, x, y = soft_min_edge(w, h, 30)
    frost = 1.0 - smoothstep(0, 0.05 * s, de + 0.02 * s * fbm(h, w, rng, beta=2.3, fmin=2))

    def draw(d, k):
        for _ in range(80):
            cx, cy, dep = place_near_edge(rng, w, h, 0.07 * s)
            r = 0.085 * s * math.exp(-dep / (0.12 * s)) * rng.uniform(0.35, 1.0)
            if r < 5:
                continue
            snowflake(d, cx, cy, r, rng.uniform(0, 1.05), k, max(1.2, r * 0.075))
    fl = supersampled(w, h, 3, draw)
    dots = np.zeros((h, w, 3))
    for _ in range(260):
        cx, cy, dep = place_near_edge(rng, w, h, 0.1 * s)
        bokeh_disc(dots, cx, cy, rng.uniform(1.0, 4.0) * s / 800, np.ones(3),
                   rng.uniform(0.5, 1.0), rng, soft=1.0, rim=0.0)
    drift = snow_drift(w, h, rng, 0.07 * h)
    ink = np.clip(frost + fl + np.clip(dots[..., 0], 0, 1) + drift, 0, 1)
    return 1.0 - ink


def mask_snowfall(w, h, rng):
    """Soft falling snow in the border zone, thickest along the top edge and
    down the sides, settled in a drift along the bottom edge; the flakes
    thin out before the middle, where a face would be."""
    x, y, u, v = grid(w, h)
    s = min(w, h)
    acc = np.zeros((h, w, 3))
    side = np.minimum(u, 1 - u)
    dens = np.exp(-v / 0.06) + 0.7 * np.exp(-side / 0.035) + 0.0005
    p = (dens / dens.sum()).ravel()
    idx = rng.choice(p.size, size=700, p=p)
    for i in idx:
        cy, cx = i // w, i % w
        near = min(cy / h, cx / w, 1 - cx / w)
        rr = (1.0 + 5.0 * rng.random() ** 3) * s / 800 * (1.0 - min(0.7, near / 0.15))
        bokeh_disc(acc, cx, cy, rr, np.ones(3), rng.uniform(0.6, 1.2), rng,
                   soft=max(0.8, rr * rng.uniform(0.15, 0.6)), rim=0.0)
    flakes = 1.0 - np.exp(-acc[..., 0] * 2.0)
    top = 1.0 - smoothstep(0.0, 0.035, v + 0.01 * fbm(h, w, rng, beta=2.4, fmin=2))
    drift = snow_drift(w, h, rng, 0.07 * h)
    return 1.0 - np.clip(flakes + top + drift, 0, 1)


def mask_frost(w, h, rng):
    """Frost ferns growing in from the edges, thickest in the corners:
    branching needles that split at sixty degrees and thin out as they
    reach into the picture."""
    s = min(w, h)
    x, y, u, v = grid(w, h)
    dc = np.minimum.reduce([np.hypot(x, y), np.hypot(w - x, y),
                            np.hypot(x, h - y), np.hypot(w - x, h - y)]) / s
    de = np.minimum(np.minimum(x, w - x), np.minimum(y, h - y)) / s
    rim = 1.0 - smoothstep(0.0, 0.035, np.minimum(de, dc * 0.5)
                           + 0.01 * fbm(h, w, rng, beta=2.2, fmin=3))

    def fern(d, k, x0, y0, a, ln, wd, depth):
        x1, y1 = x0 + math.cos(a) * ln, y0 + math.sin(a) * ln
        d.line([(x0 * k, y0 * k), (x1 * k, y1 * k)], fill=255, width=max(1, int(wd * k)))
        if depth == 0 or ln < 3:
            return
        n = int(rng.integers(3, 6))
        for i in range(1, n + 1):
            t = i / (n + 1)
            bx, by = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            for sgn in (-1, 1):
                if rng.random() < 0.8:
                    fern(d, k, bx, by, a + sgn * math.pi / 3 + rng.normal(0, 0.08),
                         ln * (1 - t) * rng.uniform(0.35, 0.6), wd * 0.7, depth - 1)
        fern(d, k, x1, y1, a + rng.normal(0, 0.25), ln * rng.uniform(0.5, 0.7),
             wd * 0.8, depth - 1)

    def draw(d, k):
        for _ in range(70):
            side = rng.integers(4)
            t = rng.random()
            # Corners grow the longest ferns.
            corner = 1.0 - 2.0 * min(t, 1 - t)
            ln = s * (0.04 + 0.1 * corner ** 2) * rng.uniform(0.6, 1.1)
            inward = [math.pi / 2, -math.pi / 2, 0.0, math.pi][side]
            lean = (t - 0.5) * -1.2 if side in (0, 2) else (t - 0.5) * 1.2
            if side == 0:
                px, py = t * w, 0
            elif side == 1:
                px, py = t * w, h
                lean = -lean
            elif side == 2:
                px, py = 0, t * h
            else:
                px, py = w, t * h
                lean = -lean
            fern(d, k, px, py, inward + lean + rng.normal(0, 0.2), ln,
                 max(1.0, s * 0.004), 3)
    ice = supersampled(w, h, 2, draw)
    ice = np.maximum(ice, 0.6 * blur(ice, 2.0))  # the soft bloom of hoarfrost
    return 1.0 - np.clip(rim + ice, 0, 1)


WORDS = ["memories", "summer", "together", "sunshine", "happy days",
         "forever", "love", "adventure", "family", "smile", "friends", "dream"]


def text_image(txt, fnt, fill=255):
    l, t, r, b = fnt.getbbox(txt)
    im = Image.new("L", (r - l + 8, b - t + 8), 0)
    ImageDraw.Draw(im).text((4 - l, 4 - t), txt, font=fnt, fill=fill)
    return im


def ink_rough(a, rng, amount):
    """Ink soaks unevenly: nibble the glyph edges with fine noise."""
    h, w = a.shape
    n = blur(rng.random((h, w)), 0.7, wrap=True)
    n = (n - n.mean()) / (n.std() + 1e-9)
    return smoothstep(0.2, 0.8, a + amount * n)


def mask_lettering_edges(w, h, rng):
    """Words brushed in script along all four edges, over a ragged band.
    The top and bottom lines run the full width; the side lines fill the
    height between them, so no two lines cross in a corner."""
    s = min(w, h)
    canvas = Image.new("L", (w, h), 0)
    size = int(0.072 * s)
    band_px = int(0.028 * s)
    strip_h = int(size * 1.9)

    def strip(length):
        st = Image.new("L", (length, strip_h), 0)
        x = int(rng.uniform(0, size))
        while True:
            wd = WORDS[rng.integers(len(WORDS))]
            im = text_image(wd, font("brush", int(size * rng.uniform(0.85, 1.1))))
            im = im.rotate(rng.uniform(-4, 4), resample=Image.BICUBIC, expand=True)
            if x + im.width > length:
                break
            yoff = int(strip_h * 0.5 - im.height * 0.5 + rng.normal(0, size * 0.06))
            st.paste(im, (x, max(0, yoff)), im)
            x += im.width + int(size * rng.uniform(0.5, 0.9))
        return st

    top = strip(w)
    canvas.paste(top, (0, band_px), top)
    bot = strip(w).rotate(180)
    canvas.paste(bot, (0, h - band_px - strip_h), bot)
    side_len = h - 2 * (band_px + strip_h)
    left = strip(side_len).rotate(90, expand=True)
    canvas.paste(left, (band_px, band_px + strip_h), left)
    right = strip(side_len).rotate(-90, expand=True)
    canvas.paste(right, (w - band_px - strip_h, band_px + strip_h), right)
    letters = ink_rough(np.asarray(canvas, dtype=np.float64) / 255.0, rng, 0.08)
    de, x, y = edge_dist(w, h)
    band = 1.0 - smoothstep(-1, 1, de - band_px + fbm(h, w, rng, beta=2.2, fmin=3) * 0.006 * s)
    return 1.0 - np.clip(band + letters, 0, 1)


def mask_letter_lines(w, h, rng):
    """A line of handwriting in a band along the top and another along the
    bottom, as on the margins of a letter.  The words are written out of
    the band, so the photo shows through them, and each line is a few whole
    words centred with room to spare, so that no stretch to the photo cuts
    one at the sides."""
    s = min(w, h)
    x, y, u, v = grid(w, h)
    band_h = 0.11 * h
    wav = noise1d(w, rng, beta=2.4, fmin=2)[None, :] * 0.006 * h
    bands = np.maximum(1.0 - smoothstep(-1, 1, y - band_h - wav),
                       smoothstep(-1, 1, y - (h - band_h) - wav))
    sides = 1.0 - smoothstep(-1, 1, np.minimum(x, w - x) - 0.03 * w)
    canvas = Image.new("L", (w, h), 0)

    def one_line(words, cy):
        fnt = font("brush", int(0.062 * s))
        im = text_image(" ".join(words), fnt)
        scale = min(1.0, 0.7 * w / im.width)
        if scale < 1.0:
            im = im.resize((int(im.width * scale), int(im.height * scale)), Image.LANCZOS)
        im = im.rotate(rng.uniform(-1.0, 1.0), resample=Image.BICUBIC, expand=True)
        canvas.paste(im, (int((w - im.width) / 2 + rng.normal(0, 0.02 * w)),
                          int(cy - im.height / 2)), im)

    order = rng.permutation(len(WORDS))
    one_line([WORDS[i] for i in order[:3]], band_h * 0.5)
    one_line([WORDS[i] for i in order[3:6]], h - band_h * 0.5)
    letters = ink_rough(np.asarray(canvas, dtype=np.float64) / 255.0, rng, 0.06)
    ink = np.maximum(bands * (1.0 - letters), sides)
    return 1.0 - np.clip(ink, 0, 1)


def mask_title(w, h, rng):
    """A title brushed large across the lower edge over a torn strip, and a
    small signature-like line at the top."""
    s = min(w, h)
    m = mask_torn(w, h, rng, depth=0.035 * s, amp=0.015 * s)
    x, y, u, v = grid(w, h)
    strip_top = h - 0.2 * h + noise1d(w, rng, beta=2.4, fmin=2)[None, :] * 0.012 * h
    strip = smoothstep(-1, 1, y - strip_top)
    canvas = Image.new("L", (w, h), 0)
    big = text_image("happy days", font("brush", int(0.16 * s)))
    big = big.rotate(4, resample=Image.BICUBIC, expand=True)
    canvas.paste(big, (int((w - big.width) / 2), int(h * 0.8 - big.height * 0.72)), big)
    small = text_image("the best of times", font("pen", int(0.07 * s)))
    canvas.paste(small, (int(w * 0.08), int(0.045 * h)), small)
    letters = ink_rough(np.asarray(canvas, dtype=np.float64) / 255.0, rng, 0.06)
    # Letters in the strip are cut out of it (the photo shows through
    # them), above it they are written in the border colour.
    ink = np.maximum(1.0 - m, np.where(y >= strip_top, strip * (1.0 - letters), letters))
    return 1.0 - np.clip(ink, 0, 1)


# ---------------------------------------------------------------------------
# The table of pictures: folder, name, size, channels, maker.


def prettle(name, w, h, ch, fn):
    return ("prettle", name, w, h, ch, fn)


def frayedge(key, w, h, fn):
    return ("frayedge", key, w, h, 3, fn)


PICTURES = [
    prettle("classic_LOMO_1", 354, 493, 3, classic_lomo_1),
    prettle("classic_LOMO_2", 333, 500, 4, classic_lomo_2),
    prettle("yellowing_dark_corners", 333, 500, 4, yellowing_dark_corners),
    prettle("recall", 480, 640, 3, recall),
    prettle("milk", 433, 650, 3, milk),
    prettle("old_photos", 333, 500, 3, old_photos),
    prettle("bright_red", 765, 1024, 3, bright_red),
    prettle("christmas_eve", 400, 600, 3, christmas_eve),
    prettle("night_view", 598, 800, 3, night_view),
    prettle("astral", 598, 800, 3, astral),
    prettle("colorful_glow", 598, 800, 3, colorful_glow),
    prettle("pick_light_1", 578, 800, 3, pick_light_1),
    prettle("pick_light_2", 578, 800, 3, pick_light_2),
    prettle("glass_drops", 333, 500, 4, glass_drops),
    prettle("life_sketch_1", 400, 536, 3, life_sketch_1),
    prettle("life_sketch_2", 400, 536, 3, life_sketch_2),
    prettle("classic_sketch_1", 400, 536, 3, None),  # = life_sketch_2
    prettle("classic_sketch_2", 400, 536, 4, classic_sketch_2),
    prettle("classic_sketch_3", 333, 500, 4, classic_sketch_3),
    prettle("color_pencil", 400, 536, 3, color_pencil),
    prettle("beam_gradient", 333, 500, 4, beam_gradient),
    prettle("sunset_gradient", 333, 500, 3, sunset_gradient),
    prettle("rainbow_gradient", 333, 500, 4, rainbow_gradient),
    prettle("pink_purple_gradient", 333, 500, 3, pink_purple_gradient),
    prettle("pink_blue_gradient", 333, 500, 4, pink_blue_gradient),
    frayedge("14911", 400, 360, lambda w, h, r: mask_torn(w, h, r, depth=22, amp=5, fringe=7, fbeta=1.5)),
    frayedge("12847", 525, 750, mask_stars),
    frayedge("201301", 800, 1000, mask_dry_brush),
    frayedge("201185", 800, 1000, mask_snowflakes),
    frayedge("111601", 800, 1000, mask_lettering_edges),
    frayedge("201072", 800, 1000, mask_layered_tear),
    frayedge("15614", 500, 500, mask_sparkle_round),
    frayedge("201106", 800, 1000, mask_snowfall),
    frayedge("12858", 525, 750, mask_splatter),
    frayedge("200836", 800, 1000, mask_letter_lines),
    frayedge("15618", 600, 800, mask_torn_oval),
    frayedge("200773", 800, 1000, mask_twinkle),
    frayedge("200623", 800, 1000, mask_frost),
    frayedge("200549", 800, 1000, mask_spray),
    frayedge("200442", 800, 1000, mask_title),
]

# The two Classic Sketch layers that share one picture.
SAME_AS = {"classic_sketch_1": "life_sketch_2"}
# Columns at the right of classic_sketch_2 left fully transparent.
CLEAR_RIGHT_COLUMNS = {"classic_sketch_2": 2}


def file_name(folder, name):
    return os.path.join(folder, "texture_%s.png" % name)


def render(entry, cache):
    folder, name, w, h, ch, fn = entry
    if name in SAME_AS:
        src = next(e for e in PICTURES if e[1] == SAME_AS[name])
        return render(src, cache)[:, :, :ch] if ch == 3 else render(src, cache)
    if name in cache:
        return cache[name]
    rng = rng_for(name)
    a = fn(w, h, rng)
    if folder == "frayedge":
        # Whatever a mask draws, the middle of the photo stays untouched.
        x, y, u, v = grid(w, h)
        de = np.minimum(np.minimum(u, 1 - u), np.minimum(v, 1 - v))
        a = 1.0 - (1.0 - a) * (1.0 - smoothstep(0.2, 0.3, de))
        g = to_u8(a, rng)
        px = np.repeat(g[..., None], 3, axis=2)
    else:
        px = to_u8(a, rng)
        if ch == 4:
            alpha = np.full((h, w, 1), 255, np.uint8)
            clear = CLEAR_RIGHT_COLUMNS.get(name, 0)
            if clear:
                alpha[:, w - clear:] = 0
            px = np.concatenate([px, alpha], axis=2)
    assert px.shape == (h, w, ch) and px.dtype == np.uint8, name
    cache[name] = px
    return px


def check_existing(path, w, h, ch):
    if not os.path.exists(path):
        return
    with Image.open(path) as im:
        have = (im.width, im.height, len(im.getbands()))
    if have != (w, h, ch):
        raise GenError(
            "refusing to overwrite %s: it is %d x %d with %d channels, the new "
            "picture would be %d x %d with %d channels; move it away first if "
            "the change is meant" % (path, have[0], have[1], have[2], w, h, ch))


def write_sheet(path, pictures, cache):
    thumb, cols = 150, 8
    label_h = 16
    rows = (len(pictures) + cols - 1) // cols
    sheet = Image.new("RGB", (cols * (thumb + 10) + 10, rows * (thumb + label_h + 12) + 10),
                      (60, 60, 60))
    try:
        lab = font("sans", 10)
    except GenError:
        lab = ImageFont.load_default()
    d = ImageDraw.Draw(sheet)
    for i, e in enumerate(pictures):
        folder, name, w, h, ch, fn = e
        px = render(e, cache)
        im = Image.fromarray(px, "RGBA" if ch == 4 else "RGB")
        im.thumbnail((thumb, thumb), Image.LANCZOS)
        chk = Image.new("RGB", im.size, (200, 200, 200))
        cd = ImageDraw.Draw(chk)
        for yy in range(0, im.height, 8):
            for xx in range(0, im.width, 8):
                if (xx // 8 + yy // 8) % 2:
                    cd.rectangle([xx, yy, xx + 7, yy + 7], fill=(150, 150, 150))
        if ch == 4:
            chk.paste(im, (0, 0), im)
        else:
            chk = im
        cx = 10 + (i % cols) * (thumb + 10)
        cy = 10 + (i // cols) * (thumb + label_h + 12)
        sheet.paste(chk, (cx + (thumb - chk.width) // 2, cy + (thumb - chk.height) // 2))
        d.text((cx, cy + thumb + 3), name, font=lab, fill=(235, 235, 235))
    sheet.save(path)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--out", default=os.path.join(REPO, "assets"),
                    help="folder that receives prettle/ and frayedge/ (default: the repository's assets/)")
    ap.add_argument("--only", nargs="+", metavar="NAME",
                    help="make only these pictures (names as in texture_NAME.png)")
    ap.add_argument("--sheet", metavar="FILE",
                    help="also write a labelled contact sheet of the chosen pictures")
    args = ap.parse_args(argv)

    names = [e[1] for e in PICTURES]
    chosen = PICTURES
    if args.only:
        wanted = [n[len("texture_"):] if n.startswith("texture_") else n for n in args.only]
        wanted = [n[:-4] if n.endswith(".png") else n for n in wanted]
        bad = [n for n in wanted if n not in names]
        if bad:
            print("gen_effect_textures: unknown picture(s): %s" % ", ".join(bad), file=sys.stderr)
            return 2
        chosen = [e for e in PICTURES if e[1] in wanted]
    try:
        for folder, name, w, h, ch, fn in chosen:
            check_existing(file_name(os.path.join(args.out, folder), name), w, h, ch)
        cache = {}
        for e in chosen:
            folder, name, w, h, ch, fn = e
            px = render(e, cache)
            d = os.path.join(args.out, folder)
            os.makedirs(d, exist_ok=True)
            Image.fromarray(px, "RGBA" if ch == 4 else "RGB").save(
                file_name(d, name), optimize=True)
        if args.sheet:
            write_sheet(args.sheet, chosen, cache)
    except GenError as e:
        print("gen_effect_textures: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
