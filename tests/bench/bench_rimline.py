# Runs inside GIMP (python-fu-eval): times plug-in-rimline's non-interactive
# run (the work OK does) and a dialog pick's work (duplicate of the image and
# the same compositing) on photos of the given sizes, and prints a table.
# Environment: BENCH_PHOTO, BENCH_FRAMES ("200377 21926"), BENCH_SIZES
# ("1 12 24", megapixels), BENCH_REPEAT (runs per case; the median is printed).
import os
import statistics
import time

import gi
gi.require_version("Gimp", "3.0")
from gi.repository import Gimp, Gio

rimline = Gimp.get_pdb().lookup_procedure("plug-in-rimline")
source = Gimp.file_load(Gimp.RunMode.NONINTERACTIVE, Gio.File.new_for_path(os.environ["BENCH_PHOTO"]))
frames = [int(f) for f in os.environ.get("BENCH_FRAMES", "200377 21926").split()]
sizes = [float(s) for s in os.environ.get("BENCH_SIZES", "1 12 24").split()]
repeat = int(os.environ.get("BENCH_REPEAT", "3"))


def run(image, frame):
    config = rimline.create_config()
    config.set_property("run-mode", Gimp.RunMode.NONINTERACTIVE)
    config.set_property("image", image)
    config.set_core_object_array("drawables", image.get_selected_drawables())
    config.set_property("texture", frame)
    start = time.perf_counter()
    result = rimline.run(config)
    if result.index(0) != Gimp.PDBStatusType.SUCCESS:
        raise SystemExit("frame %d failed" % frame)
    return time.perf_counter() - start


print("frame   size    OK (run)   pick (duplicate + compositing)", flush=True)
for megapixels in sizes:
    aspect = source.get_width() / source.get_height()
    h = int((megapixels * 1e6 / aspect) ** 0.5)
    w = int(h * aspect)
    photo = source.duplicate()
    photo.scale(w, h)
    for frame in frames:
        ok, pick = [], []
        for _ in range(repeat):
            image = photo.duplicate()
            ok.append(run(image, frame))
            image.delete()
            start = time.perf_counter()
            image = photo.duplicate()
            image.get_width()  # the duplicate is ready once GIMP answers
            run(image, frame)
            pick.append(time.perf_counter() - start)
            image.delete()
        print("%6d %5.0f MP %8.2f s %8.2f s" % (frame, megapixels, statistics.median(ok), statistics.median(pick)),
              flush=True)
    photo.delete()
source.delete()
