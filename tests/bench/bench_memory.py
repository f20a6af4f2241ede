# The measuring half of tools/bench/bench-memory (run there, in the GIMP 3
# environment): makes a photo, runs prettle-batch -j 1 on it once per recipe
# and samples the memory of the GIMP and the plug-ins it started.
import os
import shutil
import subprocess
import sys
import threading
import time

import numpy as np
from PIL import Image

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
work = os.environ["BENCH_WORK"]
width, height = (int(n) for n in os.environ.get("BENCH_SIZE", "6000x4000").split("x"))
count = int(os.environ.get("BENCH_PHOTOS", "1"))

HEAVY_LOOK = "look 1: 66@80 67@60 68@70 38@90; brightness 10 contrast 5 definition 20"
RECIPES = [
    ("one effect (66)", ["--effect", "66"]),
    ("look: 66 67 68 38 + sliders", ["--look", HEAVY_LOOK]),
    ("look + frame + edge", ["--look", HEAVY_LOOK, "--frame", "200377", "--edge", "1", "--edge-color", "black"]),
]
tile_cache = ["--tile-cache", os.environ["BENCH_TILE_CACHE"]] if os.environ.get("BENCH_TILE_CACHE") else []
KINDS = tuple(os.environ.get("BENCH_INPUTS", "jpg png").split())
only = os.environ.get("BENCH_RECIPES")
if only:
    RECIPES = [RECIPES[int(i) - 1] for i in only.split()]


def make_photos(folder):
    """A photo-like picture, smooth gradients of colour with fine noise, as a JPEG and as an opaque RGBA PNG."""
    rng = np.random.default_rng(7)
    y, x = np.mgrid[0:height, 0:width].astype(np.float32)
    x /= width
    y /= height
    picture = np.empty((height, width, 3), np.float32)
    picture[..., 0] = 200 * (1 - y) + 40 * np.sin(7 * x + 3 * y)
    picture[..., 1] = 120 + 80 * np.cos(5 * x * y + 2 * x)
    picture[..., 2] = 60 + 150 * y * (0.5 + 0.5 * np.sin(11 * x))
    picture += rng.normal(0, 12, picture.shape).astype(np.float32)
    rgb = np.clip(picture, 0, 255).astype(np.uint8)
    del picture, x, y
    for kind in ("jpg", "png"):
        os.makedirs(os.path.join(folder, kind))
        first = os.path.join(folder, kind, "photo-00." + kind)
        if kind == "jpg":
            Image.fromarray(rgb).save(first, quality=92)
        else:
            Image.fromarray(np.dstack([rgb, np.full(rgb.shape[:2], 255, np.uint8)]), "RGBA").save(
                first, compress_level=1)
        for index in range(1, count):
            shutil.copy(first, os.path.join(folder, kind, "photo-%02d.%s" % (index, kind)))


photos = os.path.join(work, "photos-%dx%d-%d" % (width, height, count))
if not all(os.path.isdir(os.path.join(photos, kind)) and len(os.listdir(os.path.join(photos, kind))) == count
           for kind in ("jpg", "png")):
    shutil.rmtree(photos, ignore_errors=True)
    make_photos(photos)
    print("photos: %d of %d x %d, as JPEG (RGB) and as PNG (RGBA)" % (count, width, height), flush=True)

TAG = b"PRETTLE_BENCH_MEMORY=%d" % os.getpid()


def tree():
    """{pid: (name, resident KiB, peak resident KiB)} of the processes the batch started, itself left out."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as environ:
                if TAG not in environ.read().split(b"\0"):
                    continue
            fields = {}
            with open("/proc/%s/status" % entry) as status:
                for line in status:
                    key, _, value = line.partition(":")
                    fields[key] = value.strip()
            name = fields["Name"]
            if name.startswith("python") or name == "prettle-batch":
                continue
            found[int(entry)] = (name, int(fields["VmRSS"].split()[0]), int(fields["VmHWM"].split()[0]))
        except (OSError, KeyError, ValueError):
            pass
    return found


# A first start of GIMP with the profile queries every plug-in at once; not part of a worker's peak.
subprocess.run([os.environ["BENCH_GIMP"], "-i", "--quit"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print("%-32s %5s %8s %10s %s" % ("recipe", "input", "seconds", "peak MiB", "peak of each process (MiB)"),
      flush=True)
for (name, recipe), kind in [(recipe, kind) for recipe in RECIPES for kind in KINDS]:
    out = os.path.join(work, "out")
    shutil.rmtree(out, ignore_errors=True)
    environment = dict(os.environ, PRETTLE_BENCH_MEMORY=str(os.getpid()))
    peak = [0]
    each = {}
    began = time.monotonic()
    process = subprocess.Popen([os.path.join(TOP, "tools", "prettle-batch"), "--gimp", os.environ["BENCH_GIMP"],
                                "-j", "1", "--format", "jpg", "--quality", "90", "-o", out,
                                os.path.join(photos, kind)] + tile_cache + recipe,
                               env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)

    def sample():
        while process.poll() is None:
            processes = tree()
            peak[0] = max(peak[0], sum(rss for _, rss, _ in processes.values()))
            for pid, (command, _, hwm) in processes.items():
                each[(command, pid)] = max(each.get((command, pid), 0), hwm)
            time.sleep(0.05)

    sampler = threading.Thread(target=sample)
    sampler.start()
    _, stderr = process.communicate()
    seconds = time.monotonic() - began
    sampler.join()
    if process.returncode != 0:
        print("prettle-batch failed on %s:\n%s" % (name, stderr[-2000:]), file=sys.stderr)
        sys.exit(1)
    largest = {}
    for (command, _), hwm in each.items():
        largest[command] = max(largest.get(command, 0), hwm)
    print("%-32s %5s %8.1f %10.0f %s" % (name, kind, seconds, peak[0] / 1024,
                                          " ".join("%s %.0f" % (command, kib / 1024)
                                                   for command, kib in sorted(largest.items(), key=lambda i: -i[1])
                                                   if kib >= 20 * 1024)),
          flush=True)
shutil.rmtree(os.path.join(work, "out"), ignore_errors=True)
