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
import mmap
import os
import re
import socket
import stat

import gi
gi.require_version("Gimp", "3.0")
gi.require_version("Gegl", "0.4")
from gi.repository import Gegl, Gimp, Gio  # noqa: E402

PROCEDURES = ("plug-in-prettle", "plug-in-rimline", "plug-in-frayedge")
# The option of prettle-batch behind each procedure's arguments, for the check before any photo.
OPTIONS = {"plug-in-prettle": "--look", "plug-in-rimline": "--frame", "plug-in-frayedge": "--edge"}
# GEGL's colour for a string it cannot parse (gegl_color_set_from_string: "transparent cyan").
UNPARSED_COLOUR = (0.0, 1.0, 1.0, 0.67)
# Words of the loaders' warnings (libjpeg, libtiff, GIMP's GIF loader) on a
# picture they read only in part; GIMP still returns the image.
DAMAGE_WORDS = ("corrupt", "premature end", "read error", "reading scanline failed", "error reading")
# libjpeg's "Corrupt JPEG data: N extraneous bytes before marker 0xd9": a byte or
# two are an encoder's quirk after a whole picture; more are what is left when
# damaged data made the decoder run out of blocks before the data ran out.
EXTRANEOUS = re.compile(r"(\d+) extraneous bytes before marker")
QUIRK_BYTES = 16


def damage_in(messages):
    """The loader's warnings that say the picture was read only in part."""
    found = []
    for text in messages:
        extraneous = EXTRANEOUS.search(text)
        if extraneous and int(extraneous.group(1)) < QUIRK_BYTES:
            continue
        if any(word in text.lower() for word in DAMAGE_WORDS):
            found.append(text)
    return found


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


def fitted_scale(width, height):
    """rimline's "Fit to photo" (fitted_scale in border/rimline/rimline.h): the frame keeps the
    proportion it has on a photo whose longer side is 1600 pixels, in whole percent from 10 to 1000."""
    percent = (max(width, height) * 100 + 800) // 1600
    return min(max(percent, 10), 1000)


def jpeg_ends_early(data):
    """Whether a JPEG's markers run out before its end marker (EOI); data after EOI (a
    phone's appended video) is not looked at."""
    position = 2
    while True:
        position = data.find(b"\xff", position)
        while 0 <= position < len(data) - 1 and data[position + 1] == 0xFF:
            position += 1  # fill bytes
        if position < 0 or position + 1 >= len(data):
            return True
        marker = data[position + 1]
        position += 2
        if marker == 0xD9:
            return False
        if marker == 0x00 or 0xD0 <= marker <= 0xD7 or marker == 0x01:
            continue  # a stuffed 0xFF in entropy-coded data, a restart marker, TEM
        if position + 2 > len(data):
            return True
        length = int.from_bytes(data[position:position + 2], "big")
        if position + length > len(data):
            return True
        position += length  # a segment; after SOS the entropy-coded data is searched for the next marker


def png_ends_early(data):
    position = 8
    while position + 8 <= len(data):
        length = int.from_bytes(data[position:position + 4], "big")
        kind = data[position + 4:position + 8]
        if not kind.isalpha():
            return None  # not a chunk: damaged otherwise, as GIMP says
        if position + 12 + length > len(data):
            return True
        if kind == b"IEND":
            return False
        position += 12 + length
    return True


def gif_ends_early(data):
    def sub_blocks(position):
        while position < len(data):
            if data[position] == 0:
                return position + 1
            position += 1 + data[position]
        return None

    if len(data) < 13:
        return True
    position = 13 + (3 << ((data[10] & 7) + 1) if data[10] & 0x80 else 0)
    while position < len(data):
        kind = data[position]
        if kind == 0x3B:
            return False
        if kind == 0x21:
            position = sub_blocks(position + 2)
        elif kind == 0x2C:
            if position + 10 > len(data):
                return True
            flags = data[position + 9]
            position = sub_blocks(position + 11 + (3 << ((flags & 7) + 1) if flags & 0x80 else 0))
        else:
            return None
        if position is None:
            return True
    return True


def tiff_ends_early(data):
    """Whether a classic TIFF's directories or their strips and tiles reach past its end."""
    order = {b"II": "little", b"MM": "big"}[data[:2]]
    number = lambda at, size: int.from_bytes(data[at:at + size], order)  # noqa: E731
    sizes = {3: 2, 4: 4, 16: 8}
    directory, seen = number(4, 4), set()
    while directory and directory not in seen:
        seen.add(directory)
        if directory + 2 > len(data):
            return True
        count = number(directory, 2)
        if directory + 2 + 12 * count + 4 > len(data):
            return True
        tags = {}
        for entry in range(directory + 2, directory + 2 + 12 * count, 12):
            tag, kind, values = number(entry, 2), number(entry + 2, 2), number(entry + 4, 4)
            if tag in (273, 279, 324, 325) and kind in sizes:
                size = sizes[kind]
                at = entry + 8 if size * values <= 4 else number(entry + 8, 4)
                if at + size * values > len(data):
                    return True
                tags[tag] = [number(at + size * index, size) for index in range(values)]
        for offsets, counts in ((273, 279), (324, 325)):
            if any(offset + length > len(data) for offset, length in zip(tags.get(offsets, []), tags.get(counts, []))):
                return True
        directory = number(directory + 2 + 12 * count, 4)
    return False


def ends_early(path):
    """True when the file stops before its picture does (a copy cut short), False when it is
    whole, None for a format this does not know."""
    try:
        with open(path, "rb") as photo:
            # Mapped, not read: a photo of 100 MP is not copied into this process.
            data = mmap.mmap(photo.fileno(), 0, access=mmap.ACCESS_READ)
    except (OSError, ValueError):
        return None
    try:
        if data[:3] == b"\xff\xd8\xff":
            return jpeg_ends_early(data)
        if data[:8] == b"\x89PNG\r\n\x1a\n":
            return png_ends_early(data)
        if data[:6] in (b"GIF87a", b"GIF89a"):
            return gif_ends_early(data)
        if data[:4] in (b"II*\0", b"MM\0*"):
            return tiff_ends_early(data)
        if data[:4] == b"RIFF" and data[8:12] == b"WEBP":
            return int.from_bytes(data[4:8], "little") + 8 > len(data)
    except (IndexError, KeyError):
        return True
    finally:
        data.close()
    return None


def frames_format(path):
    """Whether the file is of a format whose loader makes a layer of each frame or page
    (GIF, WebP, TIFF, JPEG XL), as opposed to one of layers (XCF, PSD)."""
    try:
        with open(path, "rb") as photo:
            head = photo.read(12)
    except OSError:
        return False
    return (head[:6] in (b"GIF87a", b"GIF89a") or head[:4] in (b"II*\0", b"MM\0*")
            or (head[:4] == b"RIFF" and head[8:12] == b"WEBP")
            or head[:2] == b"\xff\x0a" or head[4:12] == b"JXL \r\n\x87\n")


def holds_text(path):
    try:
        with open(path, "rb") as photo:
            head = photo.read(512)
    except OSError:
        return False
    try:
        text = head.decode("utf-8")
    except UnicodeDecodeError:
        return False
    return bool(text) and all(character.isprintable() or character in "\t\r\n" for character in text)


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
        spec = procedure.find_argument(key) if procedure else None
        if isinstance(value, (int, float)) and hasattr(spec, "minimum") and not spec.minimum <= value <= spec.maximum:
            return "%s takes %s from %g to %g, not %g" % (name, key, spec.minimum, spec.maximum, value)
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
