// The state of one run; the dialog and the adjustments read it too.
#include "prettle.h"

PrettleValues pvals = {0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0, 100.0};
GimpImage *image_ID = nullptr;
gint width = 0;
gint height = 0;
