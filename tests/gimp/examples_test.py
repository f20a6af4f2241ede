# Runs inside a headless GIMP 3 (run-in-gimp.sh --script): each scripting
# example of docs/examples, in Python and in Script-Fu, on a fresh image that
# is the only one open, as the README tells a user to run it.  Its effect
# must show on that image, and it must leave no other image behind.
import os

import gi
gi.require_version("Gimp", "3.0")
gi.require_version("Gegl", "0.4")
from gi.repository import Gegl, Gimp
from script_results import check, write_result  # noqa: E402

EXAMPLES = os.environ["EXAMPLES_DIR"]
W, H = 160, 120
BASE, SPOT = "#b08060", "#3070c0"



def make_image():
    image = Gimp.Image.new(W, H, Gimp.ImageBaseType.RGB)
    layer = Gimp.Layer.new(image, "photo", W, H, Gimp.ImageType.RGB_IMAGE, 100, Gimp.LayerMode.NORMAL)
    image.insert_layer(layer, None, 0)
    for colour, rect in ((BASE, (0, 0, W, H)), (SPOT, (60, 40, 40, 40))):
        image.select_rectangle(Gimp.ChannelOps.REPLACE, *rect)
        Gimp.context_set_foreground(Gegl.Color.new(colour))
        layer.edit_fill(Gimp.FillType.FOREGROUND)
    Gimp.Selection.none(image)
    return image


def rgb(image, x, y):
    layer = image.get_layers()[0]
    return [round(v * 255) for v in layer.get_pixel(x, y).get_rgba()[:3]]


def run_python(path):
    exec(compile(open(path).read(), path, "exec"), {"Gimp": Gimp})


def run_script_fu(path):
    procedure = Gimp.get_pdb().lookup_procedure("plug-in-script-fu-eval")
    config = procedure.create_config()
    config.set_property("run-mode", Gimp.RunMode.NONINTERACTIVE)
    config.set_property("script", open(path).read())
    result = procedure.run(config)
    if result.index(0) != Gimp.PDBStatusType.SUCCESS:
        raise RuntimeError(result.index(1) if result.length() > 1 else "Script-Fu failed")


# What each example must have done to the 160 x 120 image.
def warmed(image, before):
    return (image.get_width(), image.get_height()) == (W, H) and rgb(image, 10, 10) != before[(10, 10)] \
        and rgb(image, 80, 60) != before[(80, 60)]


def framed(image, before):
    # Frame 200377: 20 pixels of band at the top and sides, 166 at the bottom.
    w, h = image.get_width(), image.get_height()
    return w > W and h - H > 2 * (w - W)


def edged(image, before):
    # Black at 80 % where mask 1 covers the corners; the middle stays.
    corner, middle = rgb(image, 1, 1), rgb(image, 80, 60)
    return (image.get_width(), image.get_height()) == (W, H) and max(corner) < 0.5 * max(before[(1, 1)]) \
        and middle == before[(80, 60)]


CASES = [("prettle", warmed), ("rimline", framed), ("frayedge", edged)]

for name, effect in CASES:
    for suffix, runner in ((".py", run_python), (".scm", run_script_fu)):
        path = os.path.join(EXAMPLES, name + suffix)
        image = make_image()
        before = {p: rgb(image, *p) for p in ((1, 1), (10, 10), (80, 60))}
        try:
            runner(path)
            check(effect(image, before), "%s%s changes the image as described" % (name, suffix))
        except Exception as error:  # noqa: BLE001 - any failure of the example is the test's failure
            check(False, "%s%s runs: %s" % (name, suffix, error))
        others = [i for i in Gimp.get_images() if i.get_id() != image.get_id()]
        check(not others, "%s%s leaves no other image open" % (name, suffix))
        for other in others:
            other.delete()
        image.delete()

write_result()

