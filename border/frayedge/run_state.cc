// The state of one frayedge run (run_state.h).
#include "run_state.h"

FrayedgeValues fvals;
GimpImage *image_ID = nullptr;
gint width = 0;
gint height = 0;
