// The adjustment sliders of the prettle dialog ("Basic" and "Color" pages),
// as values.h describes them, and the adjustment pass that maps their values
// onto the preview image.
#pragma once

#include <libgimp/gimp.h>
#include <gtk/gtk.h>

#include "values.h"

using SliderField = sliders::Field;

// The slider of `field` in the open dialog; nullptr once destroyed.
GtkWidget *adjustment_slider(SliderField field);

// What the sliders ask of the dialog they sit in.  `before_move` runs ahead
// of a move's value landing (the dialog plays the rest of the look it opened
// with, which may set the slider itself); `show` after each pass.
struct SliderHost {
  void (*before_move)();
  void (*show)();
};

// The "Basic" and "Color" pages of `notebook`, their sliders at the
// session's values.
void create_adjustment_pages(GtkWidget *notebook, SliderHost host);

// Rebuilds `image` (always the preview image) from the saved image and
// applies the slider values as they stand.
void adjustment(GimpImage *image);
// Runs a pass and shows it.
void adjustment_update();
// A slider's move schedules a pass for the main loop; flush runs a pending
// one now (what a click commits must include it), drop forgets it.
void adjustment_flush();
void adjustment_drop();
// The passes run since the process started.
gint adjustment_pass_count();

// Sets the slider values and their sliders back to their defaults without
// running a pass: what the preview shows stays as it is.
void reset_adjustment();
