# Runs inside a headless GIMP 3 (run-in-gimp.sh --script): every prettle
# effect at 100 %, a few stacked looks, two rimline frames and two frayedge
# masks, each on the reference photo (tests/reference/photo.png) through the
# plug-ins' procedures, must give the stored picture of tests/reference
# within the tolerance of tests/assets/picture_tolerance.py.
#
# A picture is NAME.png, or NAME.gimp-3.0.png and NAME.gimp-3.2.png where the
# two GIMP versions give different pixels.  Every picture made goes to
# REFERENCE_MADE as NAME.png (with NAME-difference.png beside it where it
# differs: the differences, 32 times as strong, on grey).  With
# REFERENCE_UPDATE=1 nothing is compared: tools/update-reference-pictures
# makes the pictures so and stores them.
import os
import sys

import gi
gi.require_version("Gimp", "3.0")
gi.require_version("Gegl", "0.4")
from gi.repository import Gegl, Gimp, Gio
import numpy as np
from PIL import Image

# run-in-gimp.sh hands GIMP the script as text: the checkout comes from outside.
REPO = os.environ["PRETTLE_SOURCE"]
sys.path.insert(0, os.path.join(REPO, "tests", "assets"))
sys.path.insert(0, os.path.join(REPO, "tools", "sheets"))
from effect_sheet import catalogue  # noqa: E402
from picture_tolerance import difference  # noqa: E402
from script_results import check, write_result  # noqa: E402

STORED = os.path.join(REPO, "tests", "reference")
MADE = os.environ["REFERENCE_MADE"]
UPDATE = os.environ.get("REFERENCE_UPDATE") == "1"
VERSION = ".".join(Gimp.version().split(".")[:2])
REGENERATE = "tools/update-reference-pictures"

# Stacked looks: the photo's sliders, effects at part opacity with sliders of
# their own, and merges (";") with sliders on the merged picture.
LOOKS = [
    ("look-warm-bw", "look 1: 2@70 9@40 brightness 20 contrast -10 saturation 15"),
    ("look-warm-tv-retro", "look 1: brightness 25 2@40 70@75 saturation -20 36@55"),
    ("look-merged", "look 1: cyan-red 12 yellow-blue -8 46@60 definition 20 ; 38@40 hue 30 magenta-green 10 ;"
                    " contrast 15"),
]
# Frame 200377 fitted to the photo (its longer side / 16) grows the canvas;
# 111026 draws over the photo's edge.
FRAMES = [("frame-200377", {"texture": 200377, "scale": 10}), ("frame-111026", {"texture": 111026})]
MASKS = [("mask-01", {"texture": 1}),
         ("mask-11-black-80", {"texture": 11, "color": "black", "opacity": 80.0})]


def cases():
    pages, labels = catalogue()
    for _, ids in pages:
        for effect in ids:
            yield ("effect-%02d" % effect, "effect %d (%s)" % (effect, labels[effect].replace("\n", " ")),
                   "plug-in-prettle", {"effect": effect})
    for name, look in LOOKS:
        yield name, "the look \"%s\"" % look, "plug-in-prettle", {"look": look}
    for name, settings in FRAMES:
        yield name, "frame %d" % settings["texture"], "plug-in-rimline", settings
    for name, settings in MASKS:
        yield name, "mask %d" % settings["texture"], "plug-in-frayedge", settings


def picture(image):
    """The image as its canvas shows it: H x W x 3, or x 4 where any of it is
    not opaque, 8-bit sRGB."""
    copy = image.duplicate()
    try:
        layer = copy.merge_visible_layers(Gimp.MergeType.CLIP_TO_IMAGE)
        w, h = copy.get_width(), copy.get_height()
        data = layer.get_buffer().get(Gegl.Rectangle.new(0, 0, w, h), 1.0, "R'G'B'A u8", Gegl.AbyssPolicy.NONE)
    finally:
        copy.delete()
    rgba = np.frombuffer(bytes(data), np.uint8).reshape(h, w, 4)
    return rgba[..., :3].copy() if (rgba[..., 3] == 255).all() else rgba.copy()


def stored(name):
    """The stored picture for this GIMP version, and its path relative to the
    checkout; (None, path) when there is none."""
    for file in ("%s.gimp-%s.png" % (name, VERSION), name + ".png"):
        path = os.path.join(STORED, file)
        if os.path.exists(path):
            with Image.open(path) as png:
                return np.asarray(png.convert("RGBA" if png.mode == "RGBA" else "RGB")), os.path.relpath(path, REPO)
    return None, os.path.relpath(os.path.join(STORED, name + ".png"), REPO)


def save(array, path):
    Image.fromarray(array, "RGBA" if array.shape[2] == 4 else "RGB").save(path)


def how_far(made, expected):
    if made.shape != expected.shape:
        return "made %d x %d, stored %d x %d" % (made.shape[1], made.shape[0], expected.shape[1], expected.shape[0])
    d = np.abs(made.astype(int) - expected.astype(int)).max(axis=2)
    return "%d of %d pixels off, by at most %d levels" % (np.count_nonzero(d), d.size, d.max())


def difference_picture(made, expected, path):
    if made.shape != expected.shape:
        return
    d = made.astype(int) - expected.astype(int)
    save(np.clip(128 + 32 * d, 0, 255).astype(np.uint8), path)




os.makedirs(MADE, exist_ok=True)
for old in os.listdir(MADE):
    if old.endswith(".png"):
        os.remove(os.path.join(MADE, old))
photo = Gimp.file_load(Gimp.RunMode.NONINTERACTIVE, Gio.File.new_for_path(os.path.join(STORED, "photo.png")))
pdb = Gimp.get_pdb()
names = set()
Gimp.context_push()
try:
    for name, what, procedure_name, settings in cases():
        names.add(name)
        procedure = pdb.lookup_procedure(procedure_name)
        image = photo.duplicate()
        try:
            config = procedure.create_config()
            config.set_property("run-mode", Gimp.RunMode.NONINTERACTIVE)
            config.set_property("image", image)
            config.set_core_object_array("drawables", image.get_selected_drawables())
            for key, value in settings.items():
                config.set_property(key, Gegl.Color.new(value) if key == "color" else value)
            result = procedure.run(config)
            status = result.index(0)
            if status != Gimp.PDBStatusType.SUCCESS:
                check(False, "%s: %s gave %s: %s" % (name, what, status,
                                                     result.index(1) if result.length() > 1 else ""))
                continue
            made = picture(image)
        finally:
            image.delete()
        made_path = os.path.join(MADE, name + ".png")
        save(made, made_path)
        if UPDATE:
            check(True, "%s: made" % name)
            continue
        expected, expected_path = stored(name)
        if expected is None:
            check(False, "%s: %s has no stored picture %s; %s makes it" % (name, what, expected_path, REGENERATE))
            continue
        why = difference(made, expected)
        if why is not None:
            difference_picture(made, expected, os.path.join(MADE, name + "-difference.png"))
        check(why is None, "%s: %s on GIMP %s%s" % (
            name, what, VERSION, "" if why is None else
            " differs from %s: %s (%s); made: %s, the differences: %s; if the change is meant,"
            " %s remakes the stored pictures" % (
                expected_path, why, how_far(made, expected), made_path,
                os.path.join(MADE, name + "-difference.png"), REGENERATE)))
finally:
    Gimp.context_pop()
    photo.delete()

# A stored picture no case makes any more (or that a case named otherwise
# would have made) is a case lost.
if not UPDATE:
    lost = [file for file in sorted(os.listdir(STORED)) if file.endswith(".png") and file != "photo.png"
            and file.removesuffix(".png").split(".gimp-")[0] not in names]
    check(not lost, "every stored picture has its case%s" % (": not " + ", ".join(lost) if lost else ""))

write_result()

