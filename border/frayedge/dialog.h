// frayedge's dialog, as the run opens it.
#pragma once

#include <libgimp/gimp.h>
#include <gtk/gtk.h>

// Shows the dialog for `drawable`, starting from the pick, colour and opacity
// in `fvals` (a colour of none is white), with `note` (or nothing) under the
// masks; TRUE when the user pressed OK.  `fvals` then holds the last pick,
// colour and opacity.
gboolean frayedge_dialog(GimpDrawable *drawable, const gchar *note);
// The dialog itself, shown; its first frame shows the photo, and its preview
// copy is made after it.  Destroying it deletes what it made.
GtkWidget *frayedge_dialog_new(GimpDrawable *drawable, const gchar *note);
