// The prettle dialog of one run, for the tests that drive it through its
// handlers.
#pragma once

#include <gtk/gtk.h>

#include "dialog.h"
#include "session.h"

namespace gimp_test {

// The run a Dialog holds, made before its dialog.
struct DialogRun {
  DialogRun(GimpImage *image, GimpDrawable *drawable) : session_run{image, drawable} {}
  session::Run session_run;
};

// The dialog of one run on `image` (and `drawable`, the image's selected
// layer when none is given), opened with `start` as Re-show opens it; the
// dialog and everything the run made are gone afterwards.
class Dialog : private DialogRun, public PrettleDialog {
 public:
  explicit Dialog(GimpImage *image, GimpDrawable *drawable = nullptr, const replay::History &start = {})
      : DialogRun{image, drawable}, PrettleDialog{session_run, start}
  {
  }
};

}  // namespace gimp_test
