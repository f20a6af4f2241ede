// The state of one rimline run, shared by the run and the dialog.  Every
// run is a new process, so all of it starts at these values.
#pragma once

#include "texture_library.h"

inline constexpr char rimline_procedure_name[] = "plug-in-rimline";

extern BorderValues pvals;

// The run's image and its size when the run began.
extern GimpImage *image_ID;
extern gint width;
extern gint height;

// Shows the dialog for `drawable`; TRUE when the user pressed OK.  `pvals`
// then holds the last pick (or none).
gboolean border_dialog(GimpDrawable *drawable);
