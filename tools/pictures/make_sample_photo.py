#!/usr/bin/env python3
"""Writes the project's own sample photo: a lake at golden hour, with sky,
sun, hills, water reflections and a meadow, rich in smooth gradients, edges
and fine detail, so that every effect has something to work on.

    make_sample_photo.py OUT.png [WIDTH HEIGHT]
"""
import sys

import numpy as np
from PIL import Image, ImageFilter


def fractal_noise(rng, h, w, octaves=6):
    out = np.zeros((h, w))
    amp, total = 1.0, 0.0
    for o in range(octaves):
        step = 2 ** (octaves - o + 1)
        gh, gw = h // step + 2, w // step + 2
        grid = rng.random((gh, gw))
        small = Image.fromarray((grid * 255).astype(np.uint8))
        big = np.asarray(small.resize((w, h), Image.BICUBIC), dtype=float) / 255
        out += amp * big
        total += amp
        amp *= 0.55
    return out / total


def ridge(rng, w, base, rough, octaves=7):
    x = np.linspace(0, 1, w)
    y = np.full(w, base)
    amp = rough
    for o in range(octaves):
        freq = 2 ** o * 1.5
        phase = rng.random() * 6.28
        y += amp * np.sin(x * freq * 6.28 + phase) * (0.6 + 0.4 * rng.random())
        amp *= 0.5
    return y


def main():
    out = sys.argv[1]
    w = int(sys.argv[2]) if len(sys.argv) > 2 else 1600
    h = int(sys.argv[3]) if len(sys.argv) > 3 else 1067
    rng = np.random.default_rng(20121)
    yy, xx = np.mgrid[0:h, 0:w] / np.array([h, w]).reshape(2, 1, 1)
    img = np.zeros((h, w, 3))

    # Sky: deep blue at the top to warm orange near the horizon.
    horizon = 0.58
    t = np.clip(yy / horizon, 0, 1)[..., None]
    top = np.array([0.16, 0.27, 0.52])
    mid = np.array([0.62, 0.55, 0.62])
    low = np.array([1.0, 0.68, 0.38])
    sky = np.where(t < 0.6, top + (mid - top) * (t / 0.6), mid + (low - mid) * ((t - 0.6) / 0.4))
    # Sun with a wide glow.
    sx, sy = 0.68, 0.47
    d = np.sqrt(((xx - sx) * w / h) ** 2 + (yy - sy) ** 2)
    glow = np.exp(-d * 7)[..., None] * np.array([1.0, 0.75, 0.45]) * 0.7
    sky = sky + glow + (d < 0.035)[..., None] * 0.8
    # Clouds.
    clouds = fractal_noise(rng, h, w)
    cmask = np.clip((clouds - 0.55) * 4, 0, 1) * np.clip(1 - yy / horizon, 0, 1) ** 0.5
    cloud_col = np.array([1.0, 0.82, 0.7]) * (0.75 + 0.25 * (1 - yy))[..., None]
    sky = sky * (1 - cmask[..., None] * 0.8) + cloud_col * cmask[..., None] * 0.8
    img[:] = sky

    # Hills, far to near, hazier in the distance.
    cols = [np.array([0.42, 0.38, 0.5]), np.array([0.28, 0.27, 0.35]), np.array([0.14, 0.18, 0.16])]
    for i, (base, rough) in enumerate([(0.47, 0.05), (0.52, 0.06), (0.56, 0.04)]):
        line = ridge(rng, w, base, rough)
        mask = yy > line[None, :]
        mask &= yy < horizon
        shade = cols[i] * (0.85 + 0.3 * fractal_noise(rng, h, w, 5)[..., None])
        img = np.where(mask[..., None], shade, img)

    # Trees on the near shore.
    for _ in range(60):
        tx = rng.random()
        th = 0.03 + rng.random() * 0.07
        tw = th * 0.28
        inside = (np.abs(xx - tx) * w / h < tw * (yy - (horizon - th)) / th) & (yy > horizon - th) & (yy < horizon)
        img = np.where(inside[..., None], np.array([0.05, 0.09, 0.06]), img)

    # Water: the scene above mirrored, darkened and rippled.
    water_rows = np.arange(int(horizon * h), int(0.9 * h))
    for r in water_rows:
        depth = r - int(horizon * h)
        src = int(horizon * h) - 1 - depth
        shift = int(6 * np.sin(r * 0.9) * (depth / h * 8))
        row = np.roll(img[max(src, 0)], shift, axis=0)
        img[r] = row * (0.72 - depth / h * 0.6) + np.array([0.04, 0.07, 0.12])

    # Meadow in the foreground with grass texture and flowers.
    shore = ridge(rng, w, 0.84, 0.012)
    meadow = yy >= shore[None, :]
    grass = fractal_noise(rng, h, w, 7)
    streaks = np.asarray(Image.fromarray((rng.random((h, w)) * 255).astype(np.uint8))
                         .filter(ImageFilter.GaussianBlur(1)), dtype=float) / 255
    gcol = np.array([0.25, 0.36, 0.12]) * (0.6 + 0.6 * grass[..., None]) + (streaks[..., None] - 0.5) * 0.15
    gcol *= (0.75 + 0.35 * np.clip(1 - (yy - 0.82) / 0.18, 0, 1))[..., None]
    img = np.where(meadow[..., None], gcol, img)
    flowers = (rng.random((h, w)) > 0.9993) & meadow & (yy > 0.88)
    fl = np.asarray(Image.fromarray(flowers.astype(np.uint8) * 255).filter(ImageFilter.MaxFilter(3)), dtype=bool)
    img[fl] = np.array([0.95, 0.85, 0.3])

    # Lens falloff and sensor grain.
    vig = 1 - 0.35 * (((xx - 0.5) * 1.2) ** 2 + (yy - 0.5) ** 2)
    img = img * vig[..., None] + rng.normal(0, 0.012, img.shape)
    pic = Image.fromarray((np.clip(img, 0, 1) * 255 + 0.5).astype(np.uint8))
    pic = pic.filter(ImageFilter.GaussianBlur(0.6))
    pic.save(out)


if __name__ == "__main__":
    main()
