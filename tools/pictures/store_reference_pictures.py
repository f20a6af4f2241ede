#!/usr/bin/env python3
"""Stores the reference pictures that tools/update-reference-pictures made.

    store_reference_pictures.py STORED-DIR VERSION=MADE-DIR...

Each MADE-DIR holds NAME.png for every picture as one GIMP VERSION made it.
A stored picture (NAME.png for every version, NAME.gimp-VERSION.png for one)
that the new one matches within tests/assets/picture_tolerance.py is kept,
so that a picture changes only when it must.  Given both versions, a picture
is stored once where they agree and once per version where they do not, and
stored pictures that no version made any more are removed.  Given one
version, a picture the other version shares that now differs is kept as the
other version's own.  Prints what changed and how the versions differ.
"""
import os
import shutil
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "tests", "assets"))
from picture_tolerance import difference  # noqa: E402

VERSIONS = ("3.0", "3.2")


def load(path):
    with Image.open(path) as png:
        return np.asarray(png.convert("RGBA" if png.mode == "RGBA" else "RGB"))


def how_far(a, b):
    if a.shape != b.shape:
        return "sizes %s and %s" % (a.shape[:2], b.shape[:2])
    d = np.abs(a.astype(int) - b.astype(int)).max(axis=2)
    return "at most %d levels, %.2f %% of the pixels off" % (d.max(), 100.0 * np.count_nonzero(d) / d.size)


def main(stored, made):
    def shared(name):
        return os.path.join(stored, name + ".png")

    def own(name, version):
        return os.path.join(stored, "%s.gimp-%s.png" % (name, version))

    def put(source, target):
        if not os.path.exists(target) or difference(load(source), load(target)) is not None:
            shutil.copyfile(source, target)
            print("stored   " + os.path.basename(target))

    def drop(path):
        if os.path.exists(path):
            os.remove(path)
            print("removed  " + os.path.basename(path))

    names = sorted({f[:-4] for d in made.values() for f in os.listdir(d)
                    if f.endswith(".png") and not f.endswith("-difference.png")})
    for name in names:
        pictures = {v: os.path.join(d, name + ".png") for v, d in made.items()}
        missing = [v for v, p in pictures.items() if not os.path.exists(p)]
        if missing:
            sys.exit("store_reference_pictures: GIMP %s made no %s.png" % (" and ".join(missing), name))
        if len(made) == 2:
            a, b = (load(pictures[v]) for v in VERSIONS)
            if difference(a, b) is None:
                put(pictures["3.0"], shared(name))
                for v in VERSIONS:
                    drop(own(name, v))
            else:
                print("versions %s: %s" % (name, how_far(a, b)))
                for v in VERSIONS:
                    put(pictures[v], own(name, v))
                drop(shared(name))
            continue
        (version, path), = pictures.items()
        other = VERSIONS[1 - VERSIONS.index(version)]
        if os.path.exists(own(name, version)) or not os.path.exists(shared(name)):
            put(path, own(name, version) if os.path.exists(own(name, version)) else shared(name))
        elif difference(load(path), load(shared(name))) is not None:
            os.replace(shared(name), own(name, other))
            print("kept     %s for GIMP %s" % (os.path.basename(own(name, other)), other))
            put(path, own(name, version))
    if len(made) == 2:
        for f in sorted(os.listdir(stored)):
            stem = f.split(".gimp-")[0].removesuffix(".png")
            if f.endswith(".png") and f != "photo.png" and stem not in names:
                drop(os.path.join(stored, f))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], dict(arg.split("=", 1) for arg in sys.argv[2:]))
