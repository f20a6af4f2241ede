// What the prettle run, its dialog and its adjustments share.
#pragma once

#include <libgimp/gimp.h>

inline constexpr char prettle_procedure_name[] = "plug-in-prettle";

// The values of one run, as a new process starts them.
struct PrettleValues {
  gint32 brightness = 0;
  gint32 contrast = 0;
  gdouble saturation = 0.0;
  gdouble definition = 0.0;
  gdouble hue = 0.0;
  gdouble cyan_red = 0.0;
  gdouble magenta_green = 0.0;
  gdouble yellow_blue = 0.0;
  gint32 effect = 0;        // what a non-interactive run applies
  gdouble opacity = 100.0;  // percent
  bool operator==(const PrettleValues &) const = default;
};
