#!/usr/bin/env python3
"""What a batch's GIMP holds in memory, on a photo of 3 MP with an alpha channel.

  memory_test.py GROUP SCRATCH PRETTLE RIMLINE FRAYEDGE

GROUP: memory.  The photo is made here: an opaque RGBA PNG of 2000 x 1500, a
gradient with noise.  Runs inside the project's GIMP 3 environment."""
import os
import sys
import threading

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import batch_test  # noqa: E402
from batch_test import batch, check, tagged_processes  # noqa: E402

group, scratch = batch_test.group, batch_test.scratch
# Two sketches and sliders: grey layers, blurs, dodges and merges on 8-bit RGBA.
LOOK = "look 1: 66@80 68@70; brightness 10 contrast 5"
# A worker's GIMP on this photo, measured: 267 MiB (GIMP 3.0.4), 262 (3.2.6);
# with babl's tables of 8-bit conversions 3854 and 3784 MiB.
BOUND_MIB = 1024


def make_photo(path, width=2000, height=1500):
    rng = np.random.default_rng(3)
    y, x = np.mgrid[0:height, 0:width] / np.array([height, width]).reshape(2, 1, 1)
    rgb = np.stack([200 * (1 - y) + 40 * np.sin(7 * x), 120 + 80 * np.cos(5 * x * y), 60 + 150 * y], axis=-1)
    rgb += rng.normal(0, 12, rgb.shape)
    alpha = np.full((height, width, 1), 255.0)
    Image.fromarray(np.clip(np.concatenate([rgb, alpha], axis=-1), 0, 255).astype(np.uint8), "RGBA").save(path)


def peaks(pids):
    """{pid: (name, peak resident MiB)} of the processes still there."""
    found = {}
    for pid in pids:
        try:
            with open("/proc/%d/status" % pid) as status:
                fields = dict(line.split(":", 1) for line in status if ":" in line)
            found[pid] = (fields["Name"].strip(), int(fields["VmHWM"].split()[0]) // 1024)
        except (OSError, KeyError, ValueError):
            pass
    return found


def memory():
    """A worker's GIMP stays far below what babl's conversion tables cost it, and the photo is done."""
    photos, out = os.path.join(scratch, "in"), os.path.join(scratch, "out")
    os.makedirs(photos)
    make_photo(os.path.join(photos, "shot.png"))
    running = batch("-j", "1", "--look", LOOK, "-o", out, photos, wait=False)
    seen = {}
    done = threading.Event()

    def sample():
        # The peak (VmHWM) only grows, so the last reading before a process ends holds it.
        while not done.is_set():
            seen.update(peaks(tagged_processes()))
            done.wait(0.05)

    sampler = threading.Thread(target=sample)
    sampler.start()
    _, stderr = running.communicate(timeout=600)
    done.set()
    sampler.join()
    check(running.returncode == 0 and os.path.isfile(os.path.join(out, "shot.png")),
          "the photo is done (exit %d: %s)" % (running.returncode, stderr.strip()[-300:]))
    gimps = [peak for name, peak in seen.values() if name.startswith("gimp")]
    check(gimps and max(gimps) < BOUND_MIB,
          "its GIMP's peak is below %d MiB: %s MiB (every process: %s)"
          % (BOUND_MIB, max(gimps) if gimps else "none seen",
             ", ".join("%s %d" % item for item in sorted(seen.values(), key=lambda item: -item[1])[:6])))


batch_test.setup()
{"memory": memory}[group]()
print("%d failed" % len(batch_test.failures))
sys.exit(1 if batch_test.failures else 0)
