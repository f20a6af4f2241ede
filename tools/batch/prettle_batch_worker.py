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
# Each photo is loaded and turned upright by its EXIF orientation, given the
# look, the frame and the edge with the same calls a script makes (README,
# Scripting), exported to the temporary path with its metadata and colour
# profile (README, Batch) and closed; the command renames it once it is complete.
import json
import os
import re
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


# The export procedure of each format that takes metadata; any other goes through gimp-file-save.
EXPORTERS = {".jpg": "file-jpeg-export", ".jpeg": "file-jpeg-export", ".png": "file-png-export",
             ".tif": "file-tiff-export", ".tiff": "file-tiff-export", ".webp": "file-webp-export",
             ".heic": "file-heif-export", ".heif": "file-heif-export", ".avif": "file-heif-av1-export",
             ".jxl": "file-jxl-export"}
# What an export writes besides the pixels, under the names of its switches:
# include-... in GIMP 3.0 and 3.2; libgimp's export config also syncs save-...
METADATA_SWITCHES = {"exif": ("include-exif", "save-exif"), "xmp": ("include-xmp", "save-xmp"),
                     "iptc": ("include-iptc", "save-iptc"), "thumbnail": ("include-thumbnail", "save-thumbnail"),
                     "comment": ("include-comment", "save-comment"),
                     "profile": ("include-color-profile", "save-color-profile")}
# Descriptions of profiles that are sRGB, which is what a picture without a profile means.
SRGB_DESCRIPTIONS = {"sRGB IEC61966-2.1", "sRGB IEC61966-2-1 black scaled", "sRGB IEC61966-2-1 no black scaling",
                     "GIMP built-in sRGB", "sRGB built-in"}
# EXIF orientation (how the stored pixels are to be turned to be seen) -> the
# turns and flips that do it, in the order GIMP's own import rotation takes.
ORIENTATION_STEPS = {
    2: [("flip", Gimp.OrientationType.HORIZONTAL)],
    3: [("rotate", Gimp.RotationType.DEGREES180)],
    4: [("flip", Gimp.OrientationType.VERTICAL)],
    5: [("rotate", Gimp.RotationType.DEGREES90), ("flip", Gimp.OrientationType.HORIZONTAL)],
    6: [("rotate", Gimp.RotationType.DEGREES90)],
    7: [("rotate", Gimp.RotationType.DEGREES90), ("flip", Gimp.OrientationType.VERTICAL)],
    8: [("rotate", Gimp.RotationType.DEGREES270)],
}
ORIENTATION_TAG = re.compile(r'(<tag name="(?:Exif\.Image|Xmp\.tiff)\.Orientation">)\s*(\d+)\s*(</tag>)')
# The EXIF thumbnail shows the photo before any edit; an export makes a new one.
THUMBNAIL_TAGS = re.compile(r'\s*<tag name="Exif\.Thumbnail\.[^"]*"[^>]*>.*?</tag>', re.S)
LOCATION_TAGS = re.compile(r'\s*<tag name="(?:Exif\.GPSInfo\.|Exif\.Image\.GPSTag"|Xmp\.exif\.GPS)[^>]*>.*?</tag>',
                           re.S)


def edit_metadata(image, edit):
    """Rewrites the image's metadata through its serialized form (the one GIMP passes between its processes),
    which the Gimp.Metadata of every GIMP 3 can read and write."""
    metadata = image.get_metadata()
    if metadata is None:
        return
    text = metadata.serialize()
    changed = edit(text)
    if changed != text:
        image.set_metadata(Gimp.Metadata.deserialize(changed))


def upright(image):
    """Turns the pixels as the EXIF orientation says and sets it to 1, so that the look, the frame and the
    edge go on the photo as it is seen, and every viewer shows it so, reading the tag or not.  GIMP's
    non-interactive load keeps the pixels as stored with the tag."""
    metadata = image.get_metadata()
    found = ORIENTATION_TAG.search(metadata.serialize()) if metadata else None
    for step, how in ORIENTATION_STEPS.get(int(found.group(2)) if found else 1, []):
        if step == "rotate":
            image.rotate(how)
        else:
            image.flip(how)
    edit_metadata(image, lambda text: ORIENTATION_TAG.sub(r"\g<1>1\g<3>", text))


def is_srgb(profile):
    return profile.is_equal(Gimp.ColorProfile.new_rgb_srgb()) or profile.get_description() in SRGB_DESCRIPTIONS


def prepare_metadata(image, recipe):
    """Takes out of the image what the recipe strips, and returns {kind: on} of what the export is to write
    besides the pixels: all the photo has, as GIMP's own export keeps it; with strip_metadata only a colour
    profile the pixels need.  The image itself is stripped too, for a format written by gimp-file-save."""
    edit_metadata(image, lambda text: THUMBNAIL_TAGS.sub("", text))
    if recipe.get("strip_location"):
        edit_metadata(image, lambda text: LOCATION_TAGS.sub("", text))
    profile = image.get_color_profile()  # None for GIMP's built-in sRGB
    if recipe.get("strip_metadata"):
        if image.get_metadata() is not None:
            image.set_metadata(Gimp.Metadata.new())
        if image.get_parasite("gimp-comment") is not None:
            image.detach_parasite("gimp-comment")
        if profile is not None and is_srgb(profile):
            image.set_color_profile(None)
        return {"exif": False, "xmp": False, "iptc": False, "thumbnail": False, "comment": False,
                "profile": profile is not None and not is_srgb(profile)}
    # Without a comment of its own GIMP would write its default one.
    return {"exif": True, "xmp": True, "iptc": True, "thumbnail": True,
            "comment": image.get_parasite("gimp-comment") is not None, "profile": True}


def export(image, path, recipe):
    switches = prepare_metadata(image, recipe)
    settings = [("image", image), ("file", Gio.File.new_for_path(path))]
    name = EXPORTERS.get(os.path.splitext(path)[1].lower())
    names = argument_names(name) if name else None
    if names is None:
        run("gimp-file-save", settings)
        return
    for kind, on in switches.items():
        settings += [(switch, on) for switch in METADATA_SWITCHES[kind] if switch in names]
    if recipe.get("quality") is not None and name == "file-jpeg-export":
        settings.append(("quality", recipe["quality"] / 100.0))
    run(name, settings)


def process(job, recipe):
    image = run("gimp-file-load", [("file", Gio.File.new_for_path(job["input"]))]).index(1)
    if image is None:
        raise PhotoError("GIMP could not open the file")
    try:
        upright(image)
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
