# The in-GIMP half of prettle-batch: runs inside a headless GIMP 3 (started by
# prettle-batch as gimp-console ... --batch-interpreter=python-fu-eval) and
# stays up for many photos.  It connects to the command's Unix socket
# ($PRETTLE_BATCH_SOCKET), says what the plug-ins accept, then takes one
# request a line (JSON) and answers each with one line:
#
#   -> {"ready": WORKER, "pid": PID, "arguments": {PROCEDURE: [NAME...]}}
#   <- {"check": {...}}                        the first worker, for a recipe with a look
#   -> {"checked": true} or {"checked": WHY}   plug-in-prettle's word on the look
#   <- {"recipe": {...}}                       once, before the first photo
#   <- {"input": PATH, "output": TEMP-PATH}    one photo
#   -> {"ok": true, "size": [W, H]} or {"ok": false, "error": WHY}
#   <- {"quit": true}                          or the socket closes
#
# Each photo is loaded, given the look, the frame and the edge with the same
# calls a script makes (README, Scripting), exported to the temporary path
# and closed; the command renames it once it is complete.
import json
import os
import socket

import gi
gi.require_version("Gimp", "3.0")
gi.require_version("Gegl", "0.4")
from gi.repository import Gegl, Gimp, Gio  # noqa: E402

PROCEDURES = ("plug-in-prettle", "plug-in-rimline", "plug-in-frayedge")


class PhotoError(Exception):
    pass


def argument_names(name):
    procedure = Gimp.get_pdb().lookup_procedure(name)
    return [pspec.name for pspec in procedure.get_arguments()] if procedure else None


def run(name, settings):
    """Runs a procedure non-interactively; raises PhotoError with GIMP's message when it fails."""
    procedure = Gimp.get_pdb().lookup_procedure(name)
    if procedure is None:
        raise PhotoError("%s is not installed in this GIMP" % name)
    config = procedure.create_config()
    config.set_property("run-mode", Gimp.RunMode.NONINTERACTIVE)
    for key, value in settings:
        if key == "drawables":
            config.set_core_object_array("drawables", value)
        else:
            config.set_property(key, value)
    result = procedure.run(config)
    status = result.index(0)
    if status != Gimp.PDBStatusType.SUCCESS:
        message = result.index(1) if result.length() > 1 else None
        raise PhotoError("%s: %s" % (name, message or status.value_nick))
    return result


def the_layer(image):
    """The one layer the plug-ins work on: a photo's layer, or its visible layers merged."""
    layers = image.get_layers()
    if not layers:
        raise PhotoError("the file holds no layer")
    layer = layers[0] if len(layers) == 1 else image.merge_visible_layers(Gimp.MergeType.CLIP_TO_IMAGE)
    image.set_selected_layers([layer])
    return layer


def steps(recipe):
    """The procedure calls of a recipe, in order: the look, the frame, the edge."""
    calls = []
    if recipe.get("look"):
        calls.append(("plug-in-prettle", [("look", recipe["look"])]))
    elif recipe.get("effect"):
        calls.append(("plug-in-prettle", [("effect", int(recipe["effect"])),
                                          ("opacity", float(recipe["opacity"]))]))
    if recipe.get("frame"):
        settings = [("texture", int(recipe["frame"]))]
        if recipe.get("frame_scale") is not None:
            settings.append(("scale", float(recipe["frame_scale"])))
        calls.append(("plug-in-rimline", settings))
    if recipe.get("edge") or recipe.get("edge_file"):
        settings = [("texture-file", recipe["edge_file"])] if recipe.get("edge_file") else \
                   [("texture", int(recipe["edge"]))]
        settings += [("color", Gegl.Color.new(recipe["edge_color"])),
                     ("opacity", float(recipe["edge_opacity"]))]
        calls.append(("plug-in-frayedge", settings))
    return calls


def check(recipe):
    """True when plug-in-prettle takes the recipe's look, or its message when it refuses it."""
    image = Gimp.Image.new(8, 8, Gimp.ImageBaseType.RGB)
    try:
        layer = Gimp.Layer.new(image, "check", 8, 8, Gimp.ImageType.RGB_IMAGE, 100.0, Gimp.LayerMode.NORMAL)
        image.insert_layer(layer, None, 0)
        image.set_selected_layers([layer])
        run("plug-in-prettle", [("image", image), ("drawables", [layer]), ("look", recipe["look"])])
        return True
    except PhotoError as error:
        return str(error)
    finally:
        image.delete()


def export(image, path, recipe):
    target = Gio.File.new_for_path(path)
    base = [("image", image), ("file", target)]
    if recipe.get("quality") is not None and path.lower().endswith((".jpg", ".jpeg")):
        run("file-jpeg-export", base + [("quality", recipe["quality"] / 100.0)])
    else:
        run("gimp-file-save", base)


def process(job, recipe):
    image = run("gimp-file-load", [("file", Gio.File.new_for_path(job["input"]))]).index(1)
    if image is None:
        raise PhotoError("GIMP could not open the file")
    # Nothing is undone here: without a history GIMP drops what each step
    # replaced at once instead of keeping a full-size copy per step.
    image.undo_disable()
    try:
        the_layer(image)
        for name, settings in steps(recipe):
            run(name, [("image", image), ("drawables", image.get_selected_drawables())] + settings)
        export(image, job["output"], recipe)
        return [image.get_width(), image.get_height()]
    finally:
        image.delete()


def serve():
    connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    connection.connect(os.environ["PRETTLE_BATCH_SOCKET"])
    stream = connection.makefile("rwb")

    def send(message):
        stream.write(json.dumps(message).encode() + b"\n")
        stream.flush()

    send({"ready": os.environ.get("PRETTLE_BATCH_WORKER", "0"), "pid": os.getpid(),
          "arguments": {name: argument_names(name) for name in PROCEDURES}})
    recipe = {}
    for line in stream:
        request = json.loads(line)
        if request.get("quit"):
            break
        if "check" in request:
            send({"checked": check(request["check"])})
            continue
        if "recipe" in request:
            recipe = request["recipe"]
            continue
        try:
            send({"ok": True, "size": process(request, recipe)})
        except PhotoError as error:
            send({"ok": False, "error": str(error)})
        except Exception as error:  # a photo never ends the worker
            send({"ok": False, "error": "%s: %s" % (type(error).__name__, error)})
    connection.close()


serve()
