# Runs inside GIMP (python-fu-eval, from tools/sheets/render.sh): makes one
# kind of look of one photo, each through a plug-in's non-interactive run on
# a duplicate of the photo, and saves each result, scaled to fit SHEET_SIZE,
# into SHEET_DIR, beside original.png, the photo at the same scale:
#   SHEET_KIND=effects  SHEET_ITEMS="1 2 3 ..."        ->  <id>.png
#   SHEET_KIND=frames   SHEET_ITEMS="15356 15327 ..."  ->  frame-<number>.png
#   SHEET_KIND=edges    SHEET_ITEMS="1 2 ... 15"       ->  edge-<n>-white.png, edge-<n>-black.png
# SHEET_PHOTO is the file opened, SHEET_NAME what the messages call it.
#
# A line per look, headed SHEET_LABEL, goes to stdout.  The script never
# raises (python-eval would print a traceback and the script itself): each
# failure is a line "CODE TEXT" in SHEET_STATUS (CODE 2 when the plug-in
# refused its arguments, 1 otherwise), and its last line is "0 done".
import os

import gi
gi.require_version("Gimp", "3.0")
gi.require_version("Gegl", "0.4")
from gi.repository import Gegl, Gimp, Gio

EDGE_COLOURS = ("white", "black")


def message(result):
    text = result.index(1) if result.length() > 1 else ""
    text = (text or "").replace(os.environ["SHEET_PHOTO"], os.environ["SHEET_NAME"])
    text = " ".join(text.split())
    return ": " + text if text else ""


def looks(kind, items):
    """(what the messages call it, procedure, arguments, file) for each look."""
    for item in items:
        if kind == "effects":
            yield "effect %d" % item, "plug-in-prettle", {"effect": item}, "%d.png" % item
        elif kind == "frames":
            yield "frame %d" % item, "plug-in-rimline", {"texture": item}, "frame-%d.png" % item
        else:
            for colour in EDGE_COLOURS:
                yield ("mask %d in %s" % (item, colour), "plug-in-frayedge",
                       {"texture": item, "color": Gegl.Color.new(colour), "opacity": 100.0},
                       "edge-%d-%s.png" % (item, colour))


def save(image, name):
    size = int(os.environ.get("SHEET_SIZE", "800"))
    scale = min(1.0, size / max(image.get_width(), image.get_height()))
    image.scale(max(1, round(image.get_width() * scale)), max(1, round(image.get_height() * scale)))
    path = os.path.join(os.environ["SHEET_DIR"], name)
    if not Gimp.file_save(Gimp.RunMode.NONINTERACTIVE, image, Gio.File.new_for_path(path), None):
        return "cannot write " + path
    return None


def make(source, title, procedure_name, arguments, name):
    image = source.duplicate()
    try:
        procedure = Gimp.get_pdb().lookup_procedure(procedure_name)
        if procedure is None:
            return 1, "%s is not installed in the profile" % procedure_name
        config = procedure.create_config()
        config.set_property("run-mode", Gimp.RunMode.NONINTERACTIVE)
        config.set_property("image", image)
        config.set_core_object_array("drawables", image.get_selected_drawables())
        for key, value in arguments.items():
            config.set_property(key, value)
        result = procedure.run(config)
        if result.index(0) != Gimp.PDBStatusType.SUCCESS:
            code = 2 if result.index(0) == Gimp.PDBStatusType.CALLING_ERROR else 1
            return code, "%s failed%s" % (title, message(result))
        failure = save(image, name)
        return (1, "%s: %s" % (title, failure)) if failure else None
    finally:
        image.delete()


def render(status):
    kind, label = os.environ["SHEET_KIND"], os.environ["SHEET_LABEL"]
    items = [int(i) for i in os.environ["SHEET_ITEMS"].split()]
    load = Gimp.get_pdb().lookup_procedure("gimp-file-load")
    config = load.create_config()
    config.set_property("run-mode", Gimp.RunMode.NONINTERACTIVE)
    config.set_property("file", Gio.File.new_for_path(os.environ["SHEET_PHOTO"]))
    loaded = load.run(config)
    if loaded.index(0) != Gimp.PDBStatusType.SUCCESS:
        status.write("1 cannot open %s as a picture%s\n" % (os.environ["SHEET_NAME"], message(loaded)))
        return
    source = loaded.index(1)
    try:
        original = source.duplicate()
        try:
            failure = save(original, "original.png")
        finally:
            original.delete()
        if failure:
            status.write("1 %s\n" % failure)
            return
        every = list(looks(kind, items))
        for n, (title, procedure, arguments, name) in enumerate(every):
            print("%s: %s (%d of %d)" % (label, title, n + 1, len(every)), flush=True)
            try:
                failure = make(source, title, procedure, arguments, name)
            except Exception as error:
                failure = 1, "%s failed: %s: %s" % (title, type(error).__name__, " ".join(str(error).split()))
            if failure:
                status.write("%d %s\n" % failure)
                status.flush()
    finally:
        source.delete()


with open(os.environ["SHEET_STATUS"], "w") as status:
    try:
        render(status)
    except Exception as error:
        status.write("1 %s: %s\n" % (type(error).__name__, " ".join(str(error).split())))
    status.write("0 done\n")
