# Runs inside GIMP (python-fu-eval): puts each rimline frame or each frayedge
# mask around a duplicate of one photo through the plug-ins' non-interactive
# runs and saves each result, scaled to fit SHEET_SIZE, into SHEET_DIR:
#   SHEET_KIND=frames  SHEET_ITEMS="15356 15327 ..."  ->  frame-<number>.png
#   SHEET_KIND=edges   SHEET_ITEMS="1 2 ... 15"       ->  edge-<n>-white.png, edge-<n>-black.png
# Environment also: SHEET_PHOTO.
import os
import sys

import gi
gi.require_version("Gimp", "3.0")
gi.require_version("Gegl", "0.4")
from gi.repository import Gegl, Gimp, Gio

kind = os.environ["SHEET_KIND"]
items = [int(i) for i in os.environ["SHEET_ITEMS"].split()]
out = os.environ["SHEET_DIR"]
size = int(os.environ.get("SHEET_SIZE", "800"))
source = Gimp.file_load(Gimp.RunMode.NONINTERACTIVE, Gio.File.new_for_path(os.environ["SHEET_PHOTO"]))
EDGE_COLOURS = ("white", "black")


def save(image, name):
    scale = min(1.0, size / max(image.get_width(), image.get_height()))
    image.scale(max(1, round(image.get_width() * scale)), max(1, round(image.get_height() * scale)))
    Gimp.file_save(Gimp.RunMode.NONINTERACTIVE, image, Gio.File.new_for_path(os.path.join(out, name)), None)


def run(procedure, arguments, name):
    image = source.duplicate()
    called = Gimp.get_pdb().lookup_procedure(procedure)
    config = called.create_config()
    config.set_property("run-mode", Gimp.RunMode.NONINTERACTIVE)
    config.set_property("image", image)
    config.set_core_object_array("drawables", image.get_selected_drawables())
    for key, value in arguments.items():
        config.set_property(key, value)
    result = called.run(config)
    ok = result.index(0) == Gimp.PDBStatusType.SUCCESS
    if ok:
        save(image, name)
    else:
        print("%s: %s failed: %s" % (kind, name, result.index(1) if result.length() > 1 else ""), flush=True)
    image.delete()
    return ok


failed = 0
original = source.duplicate()
save(original, "original.png")
original.delete()
for n, item in enumerate(items):
    if kind == "frames":
        print("frames: frame %d (%d of %d)" % (item, n + 1, len(items)), flush=True)
        failed += not run("plug-in-rimline", {"texture": item}, "frame-%d.png" % item)
    else:
        print("edges: mask %d (%d of %d), white and black" % (item, n + 1, len(items)), flush=True)
        for colour in EDGE_COLOURS:
            failed += not run("plug-in-frayedge", {"texture": item, "color": Gegl.Color.new(colour), "opacity": 100.0},
                              "edge-%d-%s.png" % (item, colour))
source.delete()
if failed:
    sys.exit(1)
