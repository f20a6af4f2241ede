// The eight adjustment sliders of the prettle dialog ("Basic" and "Color"
// pages), the adjustment pass that maps their values onto the preview image,
// and the Reset button.
#pragma once

#include <libgimp/gimp.h>
#include <gtk/gtk.h>

#include <variant>

#include "prettle.h"

// Levels of the Brightness and Contrast sliders, in 0..255 before GIMP's
// 0..1 scale: positive brightness lowers the input white point, negative
// brightness the output white point; contrast k = contrast / 50 * 62
// narrows the input range (k > 0) or the output range (k < 0) by k at both
// ends.
struct Levels {
  gint low_input = 0;
  gint high_input = 255;
  gint low_output = 0;
  gint high_output = 255;
  bool operator==(const Levels &) const = default;
};

constexpr Levels levels_for(gint32 brightness, gint32 contrast)
{
  Levels levels;
  if (brightness > 0)
    levels.high_input = 255 - brightness;
  else if (brightness < 0)
    levels.high_output = 255 + brightness;
  const gint k = gint(contrast / 50.0 * 62.0);  // truncated towards zero
  if (k > 0) {
    levels.low_input += k;
    levels.high_input -= k;
  } else if (k < 0) {
    levels.low_output -= k;
    levels.high_output += k;
  }
  return levels;
}

// The value a slider sets: one of the integer or one of the decimal
// fields of the values record.
using SliderField = std::variant<gint32 PrettleValues::*, gdouble PrettleValues::*>;

// The slider of `field` in the open dialog; nullptr once destroyed.
GtkWidget *adjustment_slider(SliderField field);

void create_base_page(GtkWidget *notebook);
void create_color_page(GtkWidget *notebook);

// Rebuilds `image` (always the preview image) from the saved image and
// applies the eight values as they stand.
void adjustment(GimpImage *image);
// Runs a pass and shows it.
void adjustment_update();
// A slider's move schedules a pass for the main loop; flush runs a pending
// one now (what a click commits must include it), drop forgets it.
void adjustment_flush();
void adjustment_drop();
// The passes run since the process started.
gint adjustment_pass_count();

// Sets the eight values and their sliders back to zero without running a
// pass: what the preview shows stays as it is.
void reset_adjustment();
void reset_pressed(GtkButton *button, gpointer data);
