// The state of one rimline run (run_state.h).
#include "run_state.h"

BorderValues pvals = {nullptr};
GimpImage *image_ID = nullptr;
gint width = 0;
gint height = 0;
