# Runs inside a GIMP 3 with its user interface (python-fu-eval): each of our
# procedures, run on an image shown in a window, must be undone by a single
# Ctrl+Z, which brings back the pixels, the layers and the clean state.
import subprocess
import time

import gi
gi.require_version("Gimp", "3.0")
gi.require_version("Gegl", "0.4")
from gi.repository import Gegl, Gimp
from script_results import check, write_result  # noqa: E402

# (procedure, arguments, whether the pixels change); a run that changes
# nothing leaves no undo step either.
CASES = [
    ("plug-in-prettle", {}, False),
    ("plug-in-prettle", {"effect": 10}, True),
    ("plug-in-prettle", {"effect": 1, "opacity": 60.0}, True),
    ("plug-in-prettle", {"effect": 38}, True),
    ("plug-in-rimline", {"texture": 200377}, True),
    ("plug-in-rimline", {"texture": 15356}, True),
    ("plug-in-frayedge", {"texture": 3, "opacity": 80.0}, True),
]



def snapshot(image):
    layers = image.get_layers()
    return (image.get_width(), image.get_height()), [layer.get_name() for layer in layers], [
        layers[0].get_pixel(x, y).get_rgba() for x, y in ((1, 1), (30, 20), (60, 40))]


def make_image():
    image = Gimp.Image.new(64, 48, Gimp.ImageBaseType.RGB)
    layer = Gimp.Layer.new(image, "photo", 64, 48, Gimp.ImageType.RGB_IMAGE, 100, Gimp.LayerMode.NORMAL)
    image.insert_layer(layer, None, 0)
    for colour, rect in (("#c04020", (0, 0, 64, 48)), ("#2060d0", (20, 10, 30, 30))):
        image.select_rectangle(Gimp.ChannelOps.REPLACE, *rect)
        Gimp.context_set_foreground(Gegl.Color.new(colour))
        layer.edit_fill(Gimp.FillType.FOREGROUND)
    Gimp.Selection.none(image)
    image.clean_all()
    return image


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout


def press_undo(title_part):
    # The image window maps a moment after the display is made; its title
    # is only readable through getwindowname.
    for _ in range(100):
        windows = [w for w in xdotool("search", "--class", "gimp").split()
                   if title_part in xdotool("getwindowname", w)]
        if windows:
            break
        time.sleep(0.1)
    else:
        return False
    subprocess.run(["xdotool", "windowfocus", "--sync", windows[0], "key", "ctrl+z"], check=True)
    time.sleep(1.0)
    return True


Gimp.context_push()
pdb = Gimp.get_pdb()
for name, arguments, changes in CASES:
    what = "%s %s" % (name, arguments)
    image = make_image()
    display = Gimp.Display.new(image)
    Gimp.displays_flush()
    before = snapshot(image)
    procedure = pdb.lookup_procedure(name)
    config = procedure.create_config()
    config.set_property("run-mode", Gimp.RunMode.NONINTERACTIVE)
    config.set_property("image", image)
    config.set_core_object_array("drawables", image.get_selected_drawables())
    for key, value in arguments.items():
        config.set_property(key, value)
    status = procedure.run(config).index(0)
    Gimp.displays_flush()
    check(status == Gimp.PDBStatusType.SUCCESS, what + ": status %s" % status)
    check((snapshot(image) != before) == changes, what + ": the pixels %s" % ("did not change" if changes else "changed"))
    if not changes:
        check(not image.is_dirty(), what + ": a run that changed nothing left an undo step")
        display.delete()
        continue
    check(image.is_dirty(), what + ": the image is not dirty after the run")
    check(press_undo("[Untitled]"), what + ": no image window to press Ctrl+Z in")
    check(snapshot(image) == before, what + ": one Ctrl+Z did not bring the image back")
    check(not image.is_dirty(), what + ": the image is still dirty after one Ctrl+Z")
    display.delete()
Gimp.context_pop()

write_result()

