# Python: the instant-photo frame 200377 around the first open image; the
# canvas grows to hold it.
image = Gimp.get_images()[0]
procedure = Gimp.get_pdb().lookup_procedure("plug-in-rimline")
config = procedure.create_config()
config.set_property("run-mode", Gimp.RunMode.NONINTERACTIVE)
config.set_property("image", image)
config.set_core_object_array("drawables", image.get_selected_drawables())
config.set_property("texture", 200377)  # the number shown under the frame in the dialog
procedure.run(config)
Gimp.displays_flush()
