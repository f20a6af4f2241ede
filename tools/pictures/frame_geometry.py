"""The rimline frame table, read from the plug-in's source, and a pixel-exact
model of how rimline composites a frame picture around a photo.

The plug-in does its work with GIMP requests; this module replays the same
requests on numpy arrays so that the frame pictures can be designed, checked
and tested without GIMP.  GIMP behaviour that the model relies on:

* gimp_image_select_rectangle hands its gdouble x, y, width and height to the
  core as (gint) casts, so a half-pixel cut truncates: x = 115.5 selects from
  column 115 and a width of 115.5 selects 115 columns.
* A pattern fill tiles the pattern from the filled layer's origin.  Inside a
  selection it is composited over what the layer holds (Normal mode, opacity
  100); with no selection it replaces the whole layer, so what an earlier fill
  left on "temp" does not show through the next one.
* Normal mode composites in linear light.
* A paste whose buffer has the size of the selection lands on it, and the
  anchored floating selection is composited over the layer (Normal mode).
* Copies take the selection's bounds, so a copied band is exactly as large as
  its (truncated) rectangle.
"""

import os
import re
from dataclasses import dataclass

import numpy as np


@dataclass(frozen=True)
class Frame:
    key: str
    width: int
    height: int
    top: int
    bottom: int
    left: int
    right: int
    repeat: int

    @property
    def file_name(self):
        return "texture_%s.png" % self.key


# The frame table is rimline's own: the constexpr array in
# border/rimline/textures.cc, one record a line with the picture's size in the
# comment after it, in display order.  It is read from there, so that this
# model and the plug-in cannot disagree.
TABLE_SOURCE = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                            "border", "rimline", "textures.cc")

_TABLE_START = re.compile(r"^constexpr std::array<BorderTexture, (\d+)> textures = \{\{$")
_TABLE_END = "}};"
_ROW = re.compile(r'^\{"(\d+)", *(\d+), *(\d+), *(\d+), *(\d+), *(\d+), *texture_(\d+)\}, *'
                  r'// *(\d+) +(\d+) x (\d+)$')


def parse_frames(text, source="textures.cc"):
    """The frames of the C++ table in `text`; a line of the table that is not
    one whole record with its number and picture size is an error."""
    lines = text.splitlines()
    starts = [i for i, line in enumerate(lines) if _TABLE_START.match(line.strip())]
    if len(starts) != 1:
        raise ValueError("%s: no single frame table found" % source)
    first = starts[0]
    count = int(_TABLE_START.match(lines[first].strip()).group(1))
    frames = []
    for n, line in enumerate(lines[first + 1:], first + 2):
        line = line.strip()
        if line == _TABLE_END:
            break
        m = _ROW.match(line)
        if not m:
            raise ValueError("%s:%d: not a frame record with its size: %s" % (source, n, line))
        key, top, bottom, left, right, repeat, symbol, number, width, height = m.groups()
        if symbol != key:
            raise ValueError("%s:%d: frame %s carries the picture texture_%s" % (source, n, key, symbol))
        if int(number) != len(frames) + 1:
            raise ValueError("%s:%d: frame %s is numbered %s, not %d" % (source, n, key, number, len(frames) + 1))
        frames.append(Frame(key, int(width), int(height), int(top), int(bottom), int(left), int(right),
                            int(repeat)))
    else:
        raise ValueError("%s: the frame table does not end" % source)
    if len(frames) != count:
        raise ValueError("%s: %d frames in a table declared with %d" % (source, len(frames), count))
    if len({f.key for f in frames}) != len(frames):
        raise ValueError("%s: a key appears twice" % source)
    return frames


def _read_frames():
    with open(TABLE_SOURCE, encoding="utf-8") as fh:
        return parse_frames(fh.read(), TABLE_SOURCE)


FRAMES = _read_frames()
BY_KEY = {f.key: f for f in FRAMES}


def canvas_size(frame, photo_w, photo_h):
    """Canvas after the resize step: it grows only when a band is non-zero."""
    f = frame
    if f.top or f.bottom or f.left or f.right:
        return photo_w + f.left + f.right, photo_h + f.top + f.bottom
    return photo_w, photo_h


def _cut(size, length, near, far, s):
    # One axis of the corner sizes; the result may end in one half.
    if length > size - s:
        half = (size - near - far - s) / 2.0
    else:
        half = (length - near - far) / 2.0
    return half + near, half + far


def cuts(frame, canvas_w, canvas_h):
    """(Lc, Rc, Tc, Bc) as gdoubles, exactly as the plug-in computes them."""
    f = frame
    lc, rc = _cut(f.width, canvas_w, f.left, f.right, f.repeat)
    tc, bc = _cut(f.height, canvas_h, f.top, f.bottom, f.repeat)
    return lc, rc, tc, bc


def rect(x, y, w, h):
    """A selection rectangle as GIMP takes it: every value cast to gint."""
    return int(x), int(y), int(w), int(h)


@dataclass(frozen=True)
class Axis:
    """Integer layout of one axis, both for the picture and for the canvas.

    lo, hi:   width of the near and far corner pieces (truncated Lc, Rc)
    far_src:  first picture column (row) of the far corner piece
    far_dst:  first canvas column (row) of the far corner piece
    band:     first picture column (row) of the repeated band, or None when
              the corners meet without a band between them
    span:     canvas columns (rows) covered by the band, from lo on
    """
    lo: int
    hi: int
    far_src: int
    far_dst: int
    band: object
    span: int


def axis(size, length, near, far, s):
    a, b = _cut(size, length, near, far, s)
    lo, hi = int(a), int(b)
    far_src, far_dst = int(size - b), int(length - b)
    if length > a + b:
        return Axis(lo, hi, far_src, far_dst, lo, int(length - a - b))
    return Axis(lo, hi, far_src, far_dst, None, 0)


def _linear(v):
    return np.where(v <= 0.04045, v / 12.92, ((v + 0.055) / 1.055) ** 2.4)


def _srgb(v):
    v = np.clip(v, 0.0, 1.0)
    return np.where(v <= 0.0031308, v * 12.92, 1.055 * v ** (1 / 2.4) - 0.055)


def _over(dst, src):
    """Porter-Duff over on straight-alpha float arrays; dst is updated."""
    sa = src[..., 3:4]
    if not np.any(sa < 1.0):
        dst[...] = src
        return
    da = dst[..., 3:4]
    oa = sa + da * (1.0 - sa)
    rgb = _linear(src[..., :3]) * sa + _linear(dst[..., :3]) * da * (1.0 - sa)
    safe = np.where(oa > 0, oa, 1.0)
    dst[..., :3] = np.where(oa > 0, _srgb(rgb / safe), 0.0)
    dst[..., 3:4] = oa


def _copy(layer, r):
    h, w = layer.shape[:2]
    x, y, rw, rh = r
    x0, y0, x1, y1 = max(x, 0), max(y, 0), min(x + rw, w), min(y + rh, h)
    if x1 <= x0 or y1 <= y0:
        return None
    return layer[y0:y1, x0:x1].copy()


def _fill(layer, r, pattern):
    """Pattern fill of a rectangle, or of the whole layer when r is None;
    the pattern tiles from the layer origin."""
    if pattern is None:
        return
    h, w = layer.shape[:2]
    if r is None:
        ph, pw = pattern.shape[:2]
        layer[...] = pattern[np.arange(h) % ph][:, np.arange(w) % pw]
        return
    x, y, rw, rh = r
    x0, y0, x1, y1 = max(x, 0), max(y, 0), min(x + rw, w), min(y + rh, h)
    if x1 <= x0 or y1 <= y0:
        return
    ph, pw = pattern.shape[:2]
    ys = np.arange(y0, y1) % ph
    xs = np.arange(x0, x1) % pw
    _over(layer[y0:y1, x0:x1], pattern[ys][:, xs])


def _paste(layer, r, buf):
    if buf is None:
        return
    h, w = layer.shape[:2]
    x, y, rw, rh = r
    bh, bw = buf.shape[:2]
    # GIMP centres the buffer on the selection; equal sizes land exactly.
    ox, oy = x + (rw - bw) // 2, y + (rh - bh) // 2
    x0, y0, x1, y1 = max(ox, 0), max(oy, 0), min(ox + bw, w), min(oy + bh, h)
    if x1 <= x0 or y1 <= y0:
        return
    _over(layer[y0:y1, x0:x1], buf[y0 - oy:y1 - oy, x0 - ox:x1 - ox])


def border_layer(frame, texture, canvas_w, canvas_h):
    """The layer "border" just before it is merged down (float RGBA, 0..1)."""
    f = frame
    tex = texture.astype(np.float32) / 255.0
    th, tw = tex.shape[:2]
    W, H = canvas_w, canvas_h
    S = f.repeat
    lc, rc, tc, bc = cuts(f, W, H)
    border = np.zeros((H, W, 4), np.float32)
    temp = np.zeros((H, W, 4), np.float32)

    if W > lc + rc:
        mt, mi = tw - lc - rc, W - lc - rc
        band = _copy(tex, rect(lc, 0, mt, tc))
        _fill(border, rect(lc, 0, 20.0, tc), band)
        _fill(border, rect(lc, 0, mi, tc), band)
        band = _copy(tex, rect(lc, th - bc, mt, bc))
        _fill(temp, None, band)
        piece = _copy(temp, rect(lc, 0, mi, bc))
        target = rect(lc, H - bc, mi, bc)
        _paste(border, target, piece)
        _clear(temp, target)

    if H > tc + bc:
        nt, ni = th - tc - bc, H - tc - bc
        band = _copy(tex, rect(0, tc, lc, nt))
        _fill(border, rect(0, tc, lc, ni), band)
        band = _copy(tex, rect(tw - rc, tc, rc, nt))
        _fill(temp, None, band)
        piece = _copy(temp, rect(0, tc, rc, ni))
        target = rect(W - rc, tc, rc, ni)
        _paste(border, target, piece)
        _clear(temp, target)

    for src, dst in (
            (rect(0, 0, lc, tc), rect(0, 0, lc, tc)),
            (rect(tw - rc, 0, rc, tc), rect(W - rc, 0, rc, tc)),
            (rect(0, th - bc, lc, bc), rect(0, H - bc, lc, bc)),
            (rect(tw - rc, th - bc, rc, bc), rect(W - rc, H - bc, rc, bc))):
        _paste(border, dst, _copy(tex, src))
    return border


def _clear(layer, r):
    h, w = layer.shape[:2]
    x, y, rw, rh = r
    x0, y0, x1, y1 = max(x, 0), max(y, 0), min(x + rw, w), min(y + rh, h)
    if x1 > x0 and y1 > y0:
        layer[y0:y1, x0:x1] = 0.0


def composite(frame, texture, photo):
    """The framed photo as rimline leaves it (uint8 RGBA, canvas size).

    texture: uint8 RGBA picture of the frame; photo: uint8 RGB or RGBA.
    """
    ph, pw = photo.shape[:2]
    W, H = canvas_size(frame, pw, ph)
    out = np.zeros((H, W, 4), np.float32)
    p = photo.astype(np.float32) / 255.0
    if p.shape[2] == 3:
        p = np.concatenate([p, np.ones((ph, pw, 1), np.float32)], axis=2)
    out[frame.top:frame.top + ph, frame.left:frame.left + pw] = p
    _over(out, border_layer(frame, texture, W, H))
    return np.clip(np.rint(out * 255.0), 0, 255).astype(np.uint8)
