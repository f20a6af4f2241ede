"""A photo's metadata and colour profile through a batch: turned upright, stripped on request, exported."""
import os
import re

import gi
gi.require_version("Gimp", "3.0")
from gi.repository import Gimp, Gio  # noqa: E402

from .pdb import argument_names, run  # noqa: E402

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
