// The state of one frayedge run, shared by the run and the dialog.  Every
// run is a new process, so all of it starts at these values.
#pragma once

#include "texture_library.h"

inline constexpr char frayedge_procedure_name[] = "plug-in-frayedge";

extern FrayedgeValues fvals;

// The run's image and its size when the run began.
extern GimpImage *image_ID;
extern gint width;
extern gint height;

// Shows the dialog for `drawable`, starting from the pick, colour and opacity
// in `fvals` (a colour of none is white), with `note` (or nothing) under the
// masks; TRUE when the user pressed OK.  `fvals` then holds the last pick,
// colour and opacity.
gboolean frayedge_dialog(GimpDrawable *drawable, const gchar *note);
// The dialog itself, shown; its first frame shows the photo, and its preview
// copy is made after it.  Destroying it deletes what it made.
GtkWidget *frayedge_dialog_new(GimpDrawable *drawable, const gchar *note);
