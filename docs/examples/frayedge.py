# Python: a black ripped edge (mask 1 of the "Top" page) at 80 % on the
# selected layer of the first open image.
from gi.repository import Gegl

image = Gimp.get_images()[0]
procedure = Gimp.get_pdb().lookup_procedure("plug-in-frayedge")
config = procedure.create_config()
config.set_property("run-mode", Gimp.RunMode.NONINTERACTIVE)
config.set_property("image", image)
config.set_core_object_array("drawables", image.get_selected_drawables())
config.set_property("texture", 1)       # 1 to 15; or "texture-file" with a picture of your own
config.set_property("color", Gegl.Color.new("black"))
config.set_property("opacity", 80.0)    # percent
procedure.run(config)
Gimp.displays_flush()
