// A border plug-in's dialog as it opens inside the test plug-in: shown, its
// first frame painted, and the main loop's pieces that follow it.
#pragma once

#include <gtk/gtk.h>

#include <algorithm>
#include <functional>

#include "gimp_test_support.h"

namespace gimp_test {

// Builds a dialog with `make` and runs the main loop until its first frame
// is painted; the seconds that took.
inline double open_until_first_frame(const std::function<GtkWidget *()> &make, GtkWidget *&dialog)
{
  static gint64 painted = 0;
  painted = 0;
  const gint64 begin = g_get_monotonic_time();
  dialog = make();
  g_signal_connect_after(dialog, "draw", G_CALLBACK(+[](GtkWidget *, cairo_t *, gpointer) -> gboolean {
                           if (!painted)
                             painted = g_get_monotonic_time();
                           return FALSE;
                         }),
                         nullptr);
  while (!painted)
    gtk_main_iteration();
  return double(painted - begin) / G_USEC_PER_SEC;
}

// Runs up to `count` main-loop iterations while any work is pending (all of
// it when `count` is negative); the longest of them in seconds.
inline double run_pending(int count = -1)
{
  double longest = 0;
  for (int i = 0; i != count && gtk_events_pending(); ++i) {
    const gint64 begin = g_get_monotonic_time();
    gtk_main_iteration();
    longest = std::max(longest, double(g_get_monotonic_time() - begin) / G_USEC_PER_SEC);
  }
  return longest;
}

// A photo of layers with a selection: the photo, a Multiply layer at 60 %
// over all of it with a mask, a smaller offset layer on top (the one to
// work on, returned) and an elliptic selection.
inline GimpLayer *make_layered(GimpImage *image, int w, int h)
{
  GimpLayer *over = add_layer(image, w, h, 0, 0);
  gimp_layer_set_mode(over, GIMP_LAYER_MODE_MULTIPLY);
  gimp_layer_set_opacity(over, 60.0);
  gimp_layer_add_mask(over, gimp_layer_create_mask(over, GIMP_ADD_MASK_WHITE));
  GimpLayer *top = add_layer(image, w / 2, h / 2, w / 6, h / 5);
  gimp_image_select_ellipse(image, GIMP_CHANNEL_OP_REPLACE, w / 4, h / 4, w / 2, h / 2);
  return top;
}

}  // namespace gimp_test
