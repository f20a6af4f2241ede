# Runs inside a headless GIMP 3 (python-fu-eval): the reference for
# prettle-batch.  Each photo of $SINGLE_RUNS (lines "INPUT<TAB>OUTPUT") is
# loaded, given effect 2 at 70 %, frame 200377 and a black edge 1 at 80 %
# with the calls the README's scripting examples make, one procedure after the
# other, and saved by its name.
import os

import gi
gi.require_version("Gimp", "3.0")
gi.require_version("Gegl", "0.4")
from gi.repository import Gegl, Gimp, Gio


def run(name, image, **settings):
    procedure = Gimp.get_pdb().lookup_procedure(name)
    config = procedure.create_config()
    config.set_property("run-mode", Gimp.RunMode.NONINTERACTIVE)
    config.set_property("image", image)
    config.set_core_object_array("drawables", image.get_selected_drawables())
    for key, value in settings.items():
        config.set_property(key.replace("_", "-"), value)
    result = procedure.run(config)
    assert result.index(0) == Gimp.PDBStatusType.SUCCESS, (name, result.index(1))


for line in open(os.environ["SINGLE_RUNS"]):
    source, target = line.rstrip("\n").split("\t")
    image = Gimp.file_load(Gimp.RunMode.NONINTERACTIVE, Gio.File.new_for_path(source))
    run("plug-in-prettle", image, effect=2, opacity=70.0)
    run("plug-in-rimline", image, texture=200377)
    run("plug-in-frayedge", image, texture=1, color=Gegl.Color.new("black"), opacity=80.0)
    Gimp.file_save(Gimp.RunMode.NONINTERACTIVE, image, Gio.File.new_for_path(target), None)
    image.delete()
