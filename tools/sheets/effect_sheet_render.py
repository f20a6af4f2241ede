# Runs inside GIMP (python-fu-eval): applies each prettle effect to a
# duplicate of one photo through plug-in-prettle's non-interactive run and
# saves each result, scaled to fit SHEET_SIZE, as SHEET_DIR/<id>.png.
# Environment: SHEET_PHOTO, SHEET_DIR, SHEET_EFFECTS ("1 2 3"), SHEET_SIZE.
import os
import sys

import gi
gi.require_version("Gimp", "3.0")
from gi.repository import Gimp, Gio

prettle = Gimp.get_pdb().lookup_procedure("plug-in-prettle")
source = Gimp.file_load(Gimp.RunMode.NONINTERACTIVE, Gio.File.new_for_path(os.environ["SHEET_PHOTO"]))
out = os.environ["SHEET_DIR"]
size = int(os.environ.get("SHEET_SIZE", "800"))
scale = min(1.0, size / max(source.get_width(), source.get_height()))
w, h = max(1, round(source.get_width() * scale)), max(1, round(source.get_height() * scale))


def save(image, name):
    image.scale(w, h)
    Gimp.file_save(Gimp.RunMode.NONINTERACTIVE, image, Gio.File.new_for_path(os.path.join(out, name)), None)


original = source.duplicate()
save(original, "original.png")
original.delete()
failed = []
effects = [int(e) for e in os.environ["SHEET_EFFECTS"].split()]
for n, effect in enumerate(effects):
    print("effect-sheet: effect %d (%d of %d)" % (effect, n + 1, len(effects)), flush=True)
    image = source.duplicate()
    config = prettle.create_config()
    config.set_property("run-mode", Gimp.RunMode.NONINTERACTIVE)
    config.set_property("image", image)
    config.set_core_object_array("drawables", image.get_selected_drawables())
    config.set_property("effect", effect)
    result = prettle.run(config)
    if result.index(0) == Gimp.PDBStatusType.SUCCESS:
        save(image, "%d.png" % effect)
    else:
        failed.append(effect)
        print("effect-sheet: effect %d failed: %s" % (effect, result.index(1) if result.length() > 1 else ""),
              flush=True)
    image.delete()
source.delete()
if failed:
    sys.exit(1)
