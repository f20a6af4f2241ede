#!/usr/bin/env python3
"""Per effect, how far two folders of renders differ (tools/compare-gimp-versions).

    compare_gimp_versions.py A B

A and B hold one folder per photo with ID.png for each effect.  Prints the
mean and the 99th percentile of the channel differences over all photos, in
8-bit levels, and each photo's; fails when an effect is not alike (mean over
1.5 or 99th percentile over 6).
"""
import os
import sys

import numpy as np
from PIL import Image

MEAN_BOUND, P99_BOUND = 1.5, 6


def main(a, b):
    photos = sorted(os.listdir(a))
    ids = sorted(int(f[:-4]) for f in os.listdir(os.path.join(a, photos[0])) if f[:-4].isdigit())
    print("effect  mean   p99  max   per photo (mean/p99): " + " ".join(photos))
    over = []
    for effect in ids:
        diffs, per = [], []
        for photo in photos:
            x, y = (np.asarray(Image.open(os.path.join(d, photo, f"{effect}.png")).convert("RGB"), dtype=int)
                    for d in (a, b))
            d = np.abs(x - y).ravel()
            diffs.append(d)
            per.append(f"{d.mean():.2f}/{np.percentile(d, 99):.0f}")
        d = np.concatenate(diffs)
        mean, p99 = d.mean(), np.percentile(d, 99)
        alike = mean <= MEAN_BOUND and p99 <= P99_BOUND
        if not alike:
            over.append(effect)
        print(f"{effect:6d} {mean:5.2f} {p99:5.0f} {d.max():4d}   {' '.join(per)}{'' if alike else '  NOT ALIKE'}")
    print(f"{len(ids) - len(over)} of {len(ids)} effects alike" + (f"; not: {over}" if over else ""))
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
