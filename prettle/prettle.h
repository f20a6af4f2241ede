// The state of one prettle run, shared by the run, the adjustments and the
// dialog.  Every run is a new process, so all of it starts at these values.
#pragma once

#include <libgimp/gimp.h>

inline constexpr char prettle_procedure_name[] = "plug-in-prettle";

struct PrettleValues {
  gint32 brightness;
  gint32 contrast;
  gdouble saturation;
  gdouble definition;
  gdouble hue;
  gdouble cyan_red;
  gdouble magenta_green;
  gdouble yellow_blue;
  gint32 effect;     // what a non-interactive run applies
  gdouble opacity;   // percent
};

extern PrettleValues pvals;

// The run's image and its size when the run began.
extern GimpImage *image_ID;
extern gint width;
extern gint height;
