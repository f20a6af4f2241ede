# Python (Filters > Development > Python-Fu > Console): Warm at 70 % on the
# selected layer of the first open image.
image = Gimp.get_images()[0]
procedure = Gimp.get_pdb().lookup_procedure("plug-in-prettle")
config = procedure.create_config()
config.set_property("run-mode", Gimp.RunMode.NONINTERACTIVE)
config.set_property("image", image)
config.set_core_object_array("drawables", image.get_selected_drawables())
config.set_property("effect", 2)        # Warm, as listed in the effect browser
config.set_property("opacity", 70.0)    # percent
procedure.run(config)
Gimp.displays_flush()
