# Runs inside a headless GIMP 3 (run-in-gimp.sh --script): every effect must
# leave the subject of the photo readable.  Each effect runs through
# plug-in-prettle on a few small photos drawn here (a portrait, a night
# street, a bright beach); the luminance of a 96 x 96 copy of the result must
# correlate with that of the original by at least 0.6.  Invert, Sketch and
# Relief are meant to turn the tones around or into lines, and are left out.

import gi
gi.require_version("Gimp", "3.0")
gi.require_version("Gegl", "0.4")
from gi.repository import Gegl, Gimp
from script_results import check, write_result  # noqa: E402

FLOOR = 0.6
SIDE = 96
EFFECTS = [1, 2, 3, 4, 6, 7, 9, 12, 13, 14, 15, 16, 17, 22, 25, 26, 27, 28, 30, 33, 34, 35, 36, 37, 38, 39,
           41, 42, 43, 46, 47, 48, 49, 50, 51, 52, 53, 54, 56, 57, 58, 60, 64, 67, 68, 69, 70, 74, 75, 78,
           80, 81]

# Each photo: size, ground colour, then shapes (kind, colour, x, y, w, h) in
# fractions of the picture, painted in order.
PHOTOS = {
    "portrait": ((120, 180), "#5a6e52", [
        ("rect", "#8a9a70", 0.6, 0.0, 0.4, 0.5),         # window light behind
        ("ellipse", "#23335e", -0.1, 0.78, 1.2, 0.5),    # shoulders
        ("rect", "#c99478", 0.41, 0.55, 0.18, 0.25),     # neck
        ("ellipse", "#4a2e1e", 0.2, 0.12, 0.6, 0.52),    # hair
        ("ellipse", "#e0ac8c", 0.3, 0.23, 0.4, 0.38),    # face
        ("ellipse", "#b07a62", 0.5, 0.25, 0.2, 0.34),    # shadow side of the face
        ("ellipse", "#f4efe8", 0.37, 0.38, 0.09, 0.03),  # eyes
        ("ellipse", "#f4efe8", 0.54, 0.38, 0.09, 0.03),
        ("ellipse", "#202020", 0.4, 0.385, 0.03, 0.02),
        ("ellipse", "#202020", 0.57, 0.385, 0.03, 0.02),
        ("ellipse", "#a84a50", 0.43, 0.5, 0.14, 0.03),   # mouth
    ]),
    "night": ((192, 108), "#06070e", [
        ("rect", "#141420", 0.05, 0.25, 0.2, 0.5),       # buildings
        ("rect", "#181622", 0.3, 0.1, 0.22, 0.65),
        ("rect", "#12121c", 0.6, 0.3, 0.3, 0.45),
        ("rect", "#e8b868", 0.09, 0.35, 0.04, 0.06),     # lit windows
        ("rect", "#d0a050", 0.17, 0.5, 0.04, 0.06),
        ("rect", "#f0c878", 0.35, 0.2, 0.04, 0.06),
        ("rect", "#e0b060", 0.44, 0.45, 0.04, 0.06),
        ("rect", "#a0c8f0", 0.66, 0.4, 0.04, 0.06),
        ("rect", "#f0c070", 0.8, 0.55, 0.04, 0.06),
        ("rect", "#16161a", 0.0, 0.75, 1.0, 0.25),       # street
        ("ellipse", "#fff4dc", 0.25, 0.8, 0.05, 0.08),   # headlights
        ("ellipse", "#fff4dc", 0.33, 0.8, 0.05, 0.08),
        ("rect", "#6a5030", 0.72, 0.78, 0.02, 0.22),     # a lamp's reflection
    ]),
    "beach": ((180, 120), "#a8d0f4", [
        ("ellipse", "#fffbe8", 0.75, 0.05, 0.1, 0.15),   # sun
        ("ellipse", "#e4eef8", 0.05, 0.1, 0.35, 0.15),   # cloud
        ("rect", "#3aa0c0", 0.0, 0.45, 1.0, 0.17),       # sea
        ("rect", "#f0e0bc", 0.0, 0.62, 1.0, 0.38),       # sand
        ("ellipse", "#d83040", 0.2, 0.4, 0.28, 0.16),    # parasol
        ("rect", "#f0e0bc", 0.2, 0.48, 0.28, 0.08),
        ("rect", "#5a4030", 0.335, 0.48, 0.01, 0.3),
        ("rect", "#2a5aa8", 0.6, 0.62, 0.04, 0.15),      # a bather
        ("ellipse", "#b8805c", 0.6, 0.55, 0.04, 0.07),
    ]),
}



def make_photo(size, ground, shapes):
    w, h = size
    image = Gimp.Image.new(w, h, Gimp.ImageBaseType.RGB)
    layer = Gimp.Layer.new(image, "photo", w, h, Gimp.ImageType.RGB_IMAGE, 100, Gimp.LayerMode.NORMAL)
    image.insert_layer(layer, None, 0)
    Gimp.context_set_foreground(Gegl.Color.new(ground))
    layer.edit_fill(Gimp.FillType.FOREGROUND)
    for kind, colour, x, y, sw, sh in shapes:
        rect = (x * w, y * h, sw * w, sh * h)
        if kind == "rect":
            image.select_rectangle(Gimp.ChannelOps.REPLACE, *rect)
        else:
            image.select_ellipse(Gimp.ChannelOps.REPLACE, *rect)
        Gimp.context_set_foreground(Gegl.Color.new(colour))
        layer.edit_fill(Gimp.FillType.FOREGROUND)
    Gimp.Selection.none(image)
    return image


def luminance(image):
    """Perceptual luminance of a 96 x 96 copy, as a list of 0..255 values."""
    copy = image.duplicate()
    try:
        copy.scale(SIDE, SIDE)
        layer = copy.flatten()
        data = layer.get_buffer().get(Gegl.Rectangle.new(0, 0, SIDE, SIDE), 1.0, "Y' u8",
                                      Gegl.AbyssPolicy.CLAMP)
        return list(data)
    finally:
        copy.delete()


def correlation(a, b):
    n = len(a)
    ma, mb = sum(a) / n, sum(b) / n
    sab = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    saa = sum((x - ma) ** 2 for x in a)
    sbb = sum((y - mb) ** 2 for y in b)
    return sab / (saa * sbb) ** 0.5 if saa and sbb else 0.0


prettle = Gimp.get_pdb().lookup_procedure("plug-in-prettle")
Gimp.context_push()
try:
    for name, (size, ground, shapes) in PHOTOS.items():
        photo = make_photo(size, ground, shapes)
        original = luminance(photo)
        for effect in EFFECTS:
            image = photo.duplicate()
            config = prettle.create_config()
            config.set_property("run-mode", Gimp.RunMode.NONINTERACTIVE)
            config.set_property("image", image)
            config.set_core_object_array("drawables", image.get_selected_drawables())
            config.set_property("effect", effect)
            status = prettle.run(config).index(0)
            if status != Gimp.PDBStatusType.SUCCESS:
                check(False, "effect %d on the %s: status %s" % (effect, name, status))
            else:
                r = correlation(original, luminance(image))
                check(r >= FLOOR, "effect %d on the %s: likeness %.3f (at least %.1f)" % (effect, name, r, FLOOR))
            image.delete()
        photo.delete()
finally:
    Gimp.context_pop()

write_result()

