# Runs inside GIMP (python-fu-eval): times plug-in-prettle's non-interactive
# apply of each effect on photos of the given sizes and prints a table.
# Beside each median stands its ratio to the floor: one levels and one curves
# pass done by GIMP itself on the same image, timed next to every run, so
# that a machine loaded by others slows both alike.
# Environment: BENCH_PHOTO (a picture), BENCH_EFFECTS ("1 2 3"), BENCH_SIZES
# ("1 12 24", megapixels), BENCH_REPEAT (runs per case; the medians are printed).
import os
import statistics
import time

import gi
gi.require_version("Gimp", "3.0")
from gi.repository import Gimp, Gio

pdb = Gimp.get_pdb()
prettle = pdb.lookup_procedure("plug-in-prettle")
source = Gimp.file_load(Gimp.RunMode.NONINTERACTIVE, Gio.File.new_for_path(os.environ["BENCH_PHOTO"]))
effects = [int(e) for e in os.environ.get("BENCH_EFFECTS", "1 2 3 4 6 7 9 10").split()]
sizes = [float(s) for s in os.environ.get("BENCH_SIZES", "1 12 24").split()]
repeat = int(os.environ.get("BENCH_REPEAT", "3"))


def scaled_copy(megapixels):
    aspect = source.get_width() / source.get_height()
    h = int((megapixels * 1e6 / aspect) ** 0.5)
    image = source.duplicate()
    image.scale(int(h * aspect), h)
    return image


def time_effect(image, effect):
    config = prettle.create_config()
    config.set_property("run-mode", Gimp.RunMode.NONINTERACTIVE)
    config.set_property("image", image)
    config.set_core_object_array("drawables", image.get_selected_drawables())
    config.set_property("effect", effect)
    start = time.perf_counter()
    result = prettle.run(config)
    elapsed = time.perf_counter() - start
    if result.index(0) != Gimp.PDBStatusType.SUCCESS:
        raise SystemExit("effect %d failed" % effect)
    return elapsed


# What GIMP's own Levels and Curves cost on the image, on a layer above it as
# an effect makes: a plug-in made of one of each could take no less.
def time_floor(image):
    layer = image.get_selected_layers()[0].copy()
    image.insert_layer(layer, None, -1)
    start = time.perf_counter()
    layer.levels(Gimp.HistogramChannel.VALUE, 0.0, 1.0, False, 0.9, 0.0, 1.0, False)
    layer.curves_spline(Gimp.HistogramChannel.VALUE, [0.0, 0.0, 0.5, 0.6, 1.0, 1.0])
    return time.perf_counter() - start


print("effect  " + "  ".join("%10.0f MP (floor) ratio" % s for s in sizes), flush=True)
for effect in effects:
    row = []
    for megapixels in sizes:
        times, floors = [], []
        for _ in range(repeat):
            image = scaled_copy(megapixels)
            floors.append(time_floor(image))
            image.delete()
            image = scaled_copy(megapixels)
            times.append(time_effect(image, effect))
            image.delete()
        t, f = statistics.median(times), statistics.median(floors)
        row.append("%9.3f s (%5.2f s) %5.1f×" % (t, f, t / f))
    print("%6d  " % effect + "  ".join(row), flush=True)
source.delete()
