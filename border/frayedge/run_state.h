// The state of one frayedge run, shared by the run and the dialog, defined
// beside the dialog (run_state.cc), so that whatever links the dialog has it.
// Every run is a new process, so all of it starts at these values.
#pragma once

#include "texture_library.h"

inline constexpr char frayedge_procedure_name[] = "plug-in-frayedge";

extern FrayedgeValues fvals;

// The run's image and its size when the run began.
extern GimpImage *image_ID;
extern gint width;
extern gint height;
