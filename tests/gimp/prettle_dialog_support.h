// The prettle dialog of one run, for the tests that drive it through its
// handlers.
#pragma once

#include <gtk/gtk.h>

#include "dialog.h"
#include "session.h"

namespace gimp_test {

// The dialog of one run on `image` (and `drawable`, the image's selected
// layer when none is given), opened with `start` as Re-show opens it; everything it made is gone afterwards and the
// run state is as a new process starts it.
class Dialog {
 public:
  explicit Dialog(GimpImage *image, GimpDrawable *drawable = nullptr, const replay::History &start = {})
      : run_{image, drawable}, widget_{prettle_dialog_new(start)}
  {
  }
  ~Dialog() { gtk_widget_destroy(widget_); }
  Dialog(const Dialog &) = delete;
  Dialog &operator=(const Dialog &) = delete;

 private:
  session::Run run_;
  GtkWidget *widget_;
};

}  // namespace gimp_test
