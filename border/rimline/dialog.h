// rimline's dialog, as the run opens it.
#pragma once

#include <libgimp/gimp.h>
#include <gtk/gtk.h>

// The dialog's frame size: a fixed percent, or fitted to the photo.
struct FrameSize {
  gint percent;
  gboolean fit;
};

// Shows the dialog for `drawable`, starting with the frame size `size`;
// TRUE when the user pressed OK.  `pvals` then holds the last pick (or none)
// and `size` the size chosen.  A frame `unknown` other than 0, stored last
// time but not in the table, is named under the frames.
gboolean border_dialog(GimpDrawable *drawable, FrameSize &size, gint unknown = 0);
// The dialog itself, shown; its first frame shows the photo, and its preview
// copy is made after it.  Destroying it deletes what it made.
GtkWidget *border_dialog_new(GimpDrawable *drawable, const FrameSize &size, gint unknown = 0);
