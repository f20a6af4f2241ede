"""Calls into GIMP's procedure database as a script makes them."""
import gi
gi.require_version("Gimp", "3.0")
from gi.repository import Gimp  # noqa: E402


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
