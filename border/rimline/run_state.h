// The state of one rimline run, shared by the run and the dialog, defined
// beside the dialog (run_state.cc), so that whatever links the dialog has it.
// Every run is a new process, so all of it starts at these values.
#pragma once

#include "texture_library.h"

inline constexpr char rimline_procedure_name[] = "plug-in-rimline";

extern BorderValues pvals;

// The run's image and its size when the run began.
extern GimpImage *image_ID;
extern gint width;
extern gint height;

// The frame size in percent of the picture's own: "scale" takes 10 to 1000.
inline constexpr gint rimline_scale_min = 10;
inline constexpr gint rimline_scale_max = 1000;

// The size that gives a frame on a photo of w x h the proportion it has on
// a photo whose longer side is 1600 pixels (the size the pictures are drawn
// for), in whole percent within the argument's range.
constexpr gint fitted_scale(gint w, gint h)
{
  const gint longer = w > h ? w : h;
  const gint percent = (longer * 100 + 800) / 1600;
  return percent < rimline_scale_min ? rimline_scale_min : percent > rimline_scale_max ? rimline_scale_max : percent;
}
static_assert(fitted_scale(1600, 1067) == 100 && fitted_scale(4000, 6000) == 375 && fitted_scale(100, 80) == 10);
