// The adjustment sliders of the prettle dialog ("Basic" and "Color" pages),
// as values.h describes them, and the adjustment pass that maps their values
// onto the preview image.
#pragma once

#include <libgimp/gimp.h>
#include <gtk/gtk.h>

#include <array>
#include <functional>
#include <iterator>

#include "scheduler.h"
#include "values.h"

namespace session {
class Run;
}

using SliderField = sliders::Field;

constexpr std::size_t slider_count = std::size(sliders::table);

// What the sliders ask of the dialog they sit in.  `before_move` runs ahead
// of a move's value landing (the dialog plays the rest of the look it opened
// with, which may set the slider itself); `show` after each pass.
struct SliderHost {
  std::function<void()> before_move;
  std::function<void()> show;
};

// The sliders of one open dialog on the session of `run`; their passes go
// through `scheduler`'s slider lane.
struct Sliders {
  session::Run &run;
  ui::Scheduler &scheduler;
  SliderHost host = {};
  // The passes run since the dialog opened.
  gint passes = 0;
  // slider_frame_width() in this dialog's theme.
  int frame_width = 0;
  // The widgets of the table's rows; nullptr once destroyed.
  std::array<GtkWidget *, slider_count> scales = {};
};

// What a slider's width holds besides its trough (the entry's text area,
// which the value spans): its frame and the - and + buttons as the theme
// draws them, measured on a slider laid out in an offscreen window, so that
// a dialog's first frame has its final layout.
int slider_frame_width();

// A slider as GIMP's own dialogs have them (a GimpSpinScale): `label` inside,
// the value typed or stepped by keys, whole numbers from the mouse, and a
// pixel per step of its range up to 256 steps, for a frame of
// `frame_width` (slider_frame_width()).  Its "value-changed" says a move.
GtkWidget *slider_scale_new(const char *label, double min, double max, double value, int frame_width);

// The slider of `field`; nullptr once destroyed.
GtkWidget *adjustment_slider(const Sliders &sliders, SliderField field);

// The "Basic" and "Color" pages of `notebook`, their sliders at the
// session's values.
void create_adjustment_pages(Sliders &sliders, GtkWidget *notebook, SliderHost host);

// Rebuilds `image` (the preview image, or a test's own) from the saved
// image and applies the slider values of `run` as they stand.
void adjustment(session::Run &run, GimpImage *image);
// Runs a pass and shows it.
void adjustment_update(Sliders &sliders);
// A slider's move queues a pass for the main loop; flush runs a pending
// one now (what a click commits must include it), drop forgets it.
void adjustment_flush(Sliders &sliders);
void adjustment_drop(Sliders &sliders);

// Sets the slider values and their sliders back to their defaults without
// running a pass: what the preview shows stays as it is.
void reset_adjustment(Sliders &sliders);
