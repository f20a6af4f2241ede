// The state of one frayedge run (run_state.h).
#include "run_state.h"

FrayedgeValues fvals = {nullptr, nullptr, 100.0, nullptr, nullptr};
GimpImage *image_ID = nullptr;
gint width = 0;
gint height = 0;
