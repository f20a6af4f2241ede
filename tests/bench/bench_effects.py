# Runs inside GIMP (python-fu-eval): times plug-in-prettle's non-interactive
# apply of each effect on photos of the given sizes and prints a table.
# Environment: BENCH_PHOTO (a picture), BENCH_EFFECTS ("1 2 3"), BENCH_SIZES
# ("1 12", megapixels), BENCH_REPEAT (runs per case; the median is printed).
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
sizes = [float(s) for s in os.environ.get("BENCH_SIZES", "1 12").split()]
repeat = int(os.environ.get("BENCH_REPEAT", "3"))

print("effect  " + "  ".join("%8.0f MP" % s for s in sizes), flush=True)
for effect in effects:
    row = []
    for megapixels in sizes:
        aspect = source.get_width() / source.get_height()
        h = int((megapixels * 1e6 / aspect) ** 0.5)
        w = int(h * aspect)
        times = []
        for _ in range(repeat):
            image = source.duplicate()
            image.scale(w, h)
            config = prettle.create_config()
            config.set_property("run-mode", Gimp.RunMode.NONINTERACTIVE)
            config.set_property("image", image)
            config.set_core_object_array("drawables", image.get_selected_drawables())
            config.set_property("effect", effect)
            start = time.perf_counter()
            result = prettle.run(config)
            times.append(time.perf_counter() - start)
            image.delete()
            if result.index(0) != Gimp.PDBStatusType.SUCCESS:
                raise SystemExit("effect %d failed" % effect)
        row.append(statistics.median(times))
    print("%6d  " % effect + "  ".join("%9.3f s" % t for t in row), flush=True)
source.delete()
