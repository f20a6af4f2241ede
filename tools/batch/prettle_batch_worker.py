# The in-GIMP half of prettle-batch: runs inside a headless GIMP 3 (started by
# prettle-batch as gimp-console ... --batch-interpreter=python-fu-eval) and
# stays up for many photos.  It connects to the command's Unix socket
# ($PRETTLE_BATCH_SOCKET), says what the plug-ins accept, then takes one
# request a line (JSON) and answers each with one line:
#
#   -> {"ready": WORKER, "pid": PID, "arguments": {PROCEDURE: [NAME...]}}
#   <- {"check": {...}}                        the first worker, before any photo
#   -> {"checked": true, "colour": BOOL}       the plug-ins took the recipe on a small
#      or {"checked": WHY, "option": OPTION}   image; "colour": its look refuses gray
#   <- {"recipe": {...}}                       once, before the first photo
#   <- {"input": PATH, "output": TEMP-PATH}    one photo
#   -> {"ok": true, "size": [W, H], "frames": N, "converted": null, "gray" or "indexed"}
#      or {"ok": false, "error": WHY}
#   <- {"quit": true}                          or the socket closes
#
# Each photo is loaded and turned upright by its EXIF orientation, given the
# look, the frame and the edge with the same calls a script makes (README,
# Scripting), exported to the temporary path with its metadata and colour
# profile (README, Batch) and closed; the command renames it once it is complete.
import errno
import json
import os
import socket
import stat

import gi
gi.require_version("Gimp", "3.0")
gi.require_version("Gegl", "0.4")
from gi.repository import Gegl, Gimp, Gio  # noqa: E402

# prettle-batch puts this script's folder on sys.path.
from prettle_batch_gimp.file_damage import damage_in, ends_early, frames_format, holds_text  # noqa: E402
from prettle_batch_gimp.metadata import export, upright  # noqa: E402
from prettle_batch_gimp.pdb import PhotoError, argument_names, run  # noqa: E402

PROCEDURES = ("plug-in-prettle", "plug-in-rimline", "plug-in-frayedge")
# The option of prettle-batch behind each procedure's arguments, for the check before any photo.
OPTIONS = {"plug-in-prettle": "--look", "plug-in-rimline": "--frame", "plug-in-frayedge": "--edge"}
# GEGL's colour for a string it cannot parse (gegl_color_set_from_string: "transparent cyan").
UNPARSED_COLOUR = (0.0, 1.0, 1.0, 0.67)
def fitted_scale(width, height):
    """rimline's "Fit to photo" (fitted_scale in border/rimline/rimline.h): the frame keeps the
    proportion it has on a photo whose longer side is 1600 pixels, in whole percent from 10 to 1000."""
    percent = (max(width, height) * 100 + 800) // 1600
    return min(max(percent, 10), 1000)


class GimpLog:
    """What GIMP writes to its log while a call runs: the loaders' warnings reach the log (the
    console, GIMP's message handler in a batch), not the caller.  This plug-in's stderr is the
    same open file as GIMP's, so its end before the call marks where the call's lines begin."""

    def __init__(self):
        try:
            self.start = os.fstat(2).st_size if stat.S_ISREG(os.fstat(2).st_mode) else None
        except OSError:
            self.start = None

    def messages(self):
        if self.start is None:
            return []
        try:
            with open("/proc/self/fd/2", "rb") as log:
                log.seek(self.start)
                text = log.read(65536).decode("utf-8", "replace")
        except OSError:
            return []
        # GIMP's console lines: "JPEG image-Warning: Premature end of JPEG file".
        return [line.split("-Warning: ", 1)[1].strip() for line in text.splitlines() if "-Warning: " in line]


def load(path):
    """The photo's image, or PhotoError with why it cannot be read whole."""
    log = GimpLog()
    procedure = Gimp.get_pdb().lookup_procedure("gimp-file-load")
    config = procedure.create_config()
    config.set_property("run-mode", Gimp.RunMode.NONINTERACTIVE)
    config.set_property("file", Gio.File.new_for_path(path))
    result = procedure.run(config)
    messages = log.messages()
    said = "; ".join(messages)
    if result.index(0) != Gimp.PDBStatusType.SUCCESS or result.index(1) is None:
        message = result.index(1) if result.length() > 1 and isinstance(result.index(1), str) else None
        gimp = "gimp-file-load: %s" % (message or said or result.index(0).value_nick)
        if ends_early(path):
            raise PhotoError("the file ends early (%s)" % gimp)
        if not message and holds_text(path):
            raise PhotoError("not a picture: the file holds text" + (" (%s)" % said if said else ""))
        if not message and said:
            raise PhotoError("GIMP cannot read it as a picture: %s" % said)
        raise PhotoError(gimp)
    image = result.index(1)
    damage = damage_in(messages)
    if ends_early(path):
        image.delete()
        raise PhotoError("the file ends early: only part of the picture is in it" +
                         (" (%s)" % "; ".join(damage) if damage else ""))
    if damage:
        image.delete()
        raise PhotoError("corrupt data: GIMP read only part of the picture (%s)" % "; ".join(damage))
    return image


def take_frames(image, path, first_frame):
    """How many frames of the file the image holds (1 for a picture of one, or of layers); with
    first_frame only the first is kept (the loaders put it at the bottom)."""
    layers = image.get_layers()
    if len(layers) < 2 or not frames_format(path):
        return 1
    if not first_frame:
        raise PhotoError("the file holds %d frames or pages (an animation or a multi-page file); "
                         "--first-frame takes the first" % len(layers))
    for layer in layers[:-1]:
        image.remove_layer(layer)
    layers[-1].resize_to_image_size()
    return len(layers)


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
        if recipe.get("frame_scale") == "fit":
            settings.append(("scale", "fit"))  # fitted to the image at its turn
        elif recipe.get("frame_scale") is not None:
            settings.append(("scale", float(recipe["frame_scale"])))
        calls.append(("plug-in-rimline", settings))
    if recipe.get("edge") or recipe.get("edge_file"):
        settings = [("texture-file", recipe["edge_file"])] if recipe.get("edge_file") else \
                   [("texture", int(recipe["edge"]))]
        settings += [("color", Gegl.Color.new(recipe["edge_color"])),
                     ("opacity", float(recipe["edge_opacity"]))]
        calls.append(("plug-in-frayedge", settings))
    return calls


def out_of_range(name, settings):
    """Why a procedure's argument would not take a value (GObject keeps the default then), or None."""
    procedure = Gimp.get_pdb().lookup_procedure(name)
    for key, value in settings:
        argument = procedure.find_argument(key) if procedure else None
        if (isinstance(value, (int, float)) and hasattr(argument, "minimum")
                and not argument.minimum <= value <= argument.maximum):
            return "%s takes %s from %g to %g, not %g" % (name, key, argument.minimum, argument.maximum, value)
        if isinstance(value, Gegl.Color) and tuple(round(part, 2) for part in value.get_rgba()) == UNPARSED_COLOUR:
            return "GEGL cannot read the colour"
    return None


def check(recipe):
    """{"checked": True, "colour": whether the look refuses gray} when the plug-ins take the
    recipe on a small image, or {"checked": WHY, "option": OPTION} for the first they refuse."""
    image = Gimp.Image.new(64, 48, Gimp.ImageBaseType.RGB)
    colour = False
    try:
        layer = Gimp.Layer.new(image, "check", 64, 48, Gimp.ImageType.RGB_IMAGE, 100.0, Gimp.LayerMode.NORMAL)
        image.insert_layer(layer, None, 0)
        image.set_selected_layers([layer])
        for name, settings in steps(recipe):
            option = OPTIONS[name]
            if name == "plug-in-prettle" and not recipe.get("look"):
                option = "--effect"
            if name == "plug-in-frayedge" and recipe.get("edge_file"):
                option = "--edge-file"
            settings = [(key, fitted_scale(64, 48) if value == "fit" else value) for key, value in settings]
            problem = out_of_range(name, settings)
            if problem:
                return {"checked": problem, "option": option}
            try:
                run(name, [("image", image), ("drawables", image.get_selected_drawables())] + settings)
            except PhotoError as error:
                return {"checked": str(error), "option": option}
            if name == "plug-in-prettle":
                colour = not works_on_gray(name, settings)
        return {"checked": True, "colour": colour}
    finally:
        image.delete()


def works_on_gray(name, settings):
    image = Gimp.Image.new(8, 8, Gimp.ImageBaseType.GRAY)
    try:
        layer = Gimp.Layer.new(image, "check", 8, 8, Gimp.ImageType.GRAY_IMAGE, 100.0, Gimp.LayerMode.NORMAL)
        image.insert_layer(layer, None, 0)
        run(name, [("image", image), ("drawables", [layer])] + settings)
        return True
    except PhotoError:
        return False
    finally:
        image.delete()


def output_disk_full(path):
    """Whether the output's file system has no room left for this process: a full disk makes
    some exporters fail with a bare status, and one (TIFF) report success over a cut file."""
    try:
        space = os.statvfs(os.path.dirname(path) or ".")
    except OSError:
        return False
    return (space.f_bfree if os.geteuid() == 0 else space.f_bavail) == 0


def process(job, recipe):
    image = load(job["input"])
    answer = {"ok": True}
    # Nothing is undone here: without a history GIMP drops what each step
    # replaced at once instead of keeping a full-size copy per step.
    image.undo_disable()
    try:
        answer["frames"] = take_frames(image, job["input"], recipe.get("first_frame"))
        upright(image)
        the_layer(image)
        # The output is an RGB copy, as Image > Mode > RGB makes it, of a gray photo
        # for a look that works on colour, and of an indexed one (a GIF's frame),
        # which none of the plug-ins takes.
        base = image.get_base_type()
        answer["converted"] = "indexed" if base == Gimp.ImageBaseType.INDEXED else \
            "gray" if base == Gimp.ImageBaseType.GRAY and recipe.get("gray_to_rgb") else None
        if answer["converted"]:
            image.convert_rgb()
        for name, settings in steps(recipe):
            settings = [(key, fitted_scale(image.get_width(), image.get_height()) if value == "fit" else value)
                        for key, value in settings]
            run(name, [("image", image), ("drawables", image.get_selected_drawables())] + settings)
        try:
            export(image, job["output"], recipe)
        except PhotoError:
            if not output_disk_full(job["output"]):
                raise
        if output_disk_full(job["output"]):
            if os.path.exists(job["output"]):
                os.unlink(job["output"])  # its room, for the journal's note
            raise PhotoError("the disk of the output folder is full (%s)" % os.strerror(errno.ENOSPC))
        answer["size"] = [image.get_width(), image.get_height()]
        return answer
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
            send(check(request["check"]))
            continue
        if "recipe" in request:
            recipe = request["recipe"]
            continue
        try:
            send(process(request, recipe))
        except PhotoError as error:
            send({"ok": False, "error": str(error)})
        except Exception as error:  # a photo never ends the worker
            send({"ok": False, "error": "%s: %s" % (type(error).__name__, error)})
    connection.close()


serve()
