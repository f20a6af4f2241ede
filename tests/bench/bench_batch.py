# The measuring half of tools/bench/bench-batch (run there, in the GIMP 3
# environment): makes the photos, runs prettle-batch once per worker count
# and samples the memory of the processes it started.
import os
import shutil
import subprocess
import sys
import threading
import time

from PIL import Image

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
work = os.environ["BENCH_WORK"]
count = int(os.environ.get("BENCH_PHOTOS", "100"))
megapixels = float(os.environ.get("BENCH_MEGAPIXELS", "12"))

photos = os.path.join(work, "photos-%d-%g" % (count, megapixels))
if not os.path.isdir(photos) or len(os.listdir(photos)) != count:
    shutil.rmtree(photos, ignore_errors=True)
    os.makedirs(photos)
    with Image.open(os.environ["BENCH_PHOTO"]) as sample:
        scale = (megapixels * 1e6 / (sample.width * sample.height)) ** 0.5
        large = sample.convert("RGB").resize((round(sample.width * scale), round(sample.height * scale)),
                                             Image.LANCZOS)
    first = os.path.join(photos, "photo-000.jpg")
    large.save(first, quality=92)
    for index in range(1, count):
        shutil.copy(first, os.path.join(photos, "photo-%03d.jpg" % index))
    print("photos: %d of %d x %d" % (count, large.width, large.height), flush=True)

TAG = b"PRETTLE_BENCH_BATCH=%d" % os.getpid()


def resident_sum():
    """The summed resident size of the processes the batch started (its GIMPs and their plug-ins)."""
    total = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as environ:
                if TAG not in environ.read().split(b"\0"):
                    continue
            with open("/proc/%s/status" % entry) as status:
                for line in status:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1]) * 1024
        except OSError:
            pass
    return total


# GIMP's own open and export of the same photos with as many processes, each
# with a fresh profile and its share of the photos: the floor a batch of
# GIMPs can reach.
OPEN_AND_EXPORT = """
import gi
gi.require_version('Gimp', '3.0')
from gi.repository import Gimp, Gio
export = Gimp.get_pdb().lookup_procedure('file-jpeg-export')
for source, target in %r:
    image = Gimp.file_load(Gimp.RunMode.NONINTERACTIVE, Gio.File.new_for_path(source))
    config = export.create_config()
    config.set_property('image', image)
    config.set_property('file', Gio.File.new_for_path(target))
    config.set_property('quality', 0.9)
    export.run(config)
    image.delete()
"""


def open_and_export(processes):
    """Seconds for GIMP alone to open and export every photo with `processes` GIMPs."""
    out = os.path.join(work, "floor")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    names = sorted(os.listdir(photos))
    running = []
    began = time.monotonic()
    for shard in range(processes):
        pairs = [(os.path.join(photos, name), os.path.join(out, name)) for name in names[shard::processes]]
        profile = os.path.join(out, "profile-%d" % shard)
        os.makedirs(profile)
        running.append(subprocess.Popen([os.environ["BENCH_GIMP"], "-i", "--quit",
                                         "--batch-interpreter=python-fu-eval", "-b", OPEN_AND_EXPORT % pairs],
                                        env=dict(os.environ, GIMP3_DIRECTORY=profile),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    for process in running:
        process.wait()
    seconds = time.monotonic() - began
    exported = len([name for name in os.listdir(out) if name.endswith(".jpg")])
    shutil.rmtree(out, ignore_errors=True)
    if exported != len(names):
        print("GIMP's own open and export made %d of %d photos" % (exported, len(names)), file=sys.stderr)
        sys.exit(1)
    return seconds


print("%8s %10s %12s %14s %12s %14s %8s" % ("workers", "seconds", "photos/min", "peak MiB", "load after",
                                            "GIMP photos/min", "ratio"), flush=True)
for workers in os.environ["BENCH_WORKERS"].split():
    floor = open_and_export(int(workers))
    out = os.path.join(work, "out")
    shutil.rmtree(out, ignore_errors=True)
    environment = dict(os.environ, PRETTLE_BENCH_BATCH=str(os.getpid()))
    peak = [0]
    began = time.monotonic()
    process = subprocess.Popen([os.path.join(TOP, "tools", "prettle-batch"), "--gimp", os.environ["BENCH_GIMP"],
                                "-j", workers, "--effect", "2", "--opacity", "70", "--frame", "200377",
                                "--edge", "1", "--edge-color", "black", "--format", "jpg", "--quality", "90",
                                "-o", out, photos],
                               env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)

    def sample():
        while process.poll() is None:
            peak[0] = max(peak[0], resident_sum())
            time.sleep(0.2)

    sampler = threading.Thread(target=sample)
    sampler.start()
    _, stderr = process.communicate()
    seconds = time.monotonic() - began
    sampler.join()
    if process.returncode != 0:
        print("prettle-batch failed with %d workers:\n%s" % (int(workers), stderr[-2000:]), file=sys.stderr)
        sys.exit(1)
    print("%8s %10.1f %12.1f %14.0f %12s %14.1f %7.2fx" % (workers, seconds, count * 60 / seconds, peak[0] / 2**20,
                                                         open("/proc/loadavg").read().split()[0],
                                                         count * 60 / floor, seconds / floor), flush=True)
shutil.rmtree(os.path.join(work, "out"), ignore_errors=True)
