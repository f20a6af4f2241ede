// The prettle dialog: the adjustment notebook, the preview with Reset and
// Effect Opacity, and the effect browser whose clicks stack effects on the
// preview image (session.h holds the images).
#pragma once

#include <libgimp/gimp.h>
#include <gtk/gtk.h>

#include "catalogue.h"
#include "replay.h"

// The widgets of the open dialog that its handlers reach; nullptr once
// destroyed.
struct DialogWidgets {
  GtkWidget *reset;
  GtkWidget *preview;
  GtkWidget *effect_option;
  GtkWidget *effect_opacity;
  GtkWidget *effect_notebook;
  // The session as a look, and the button that copies it.
  GtkWidget *look;
  GtkWidget *look_copy;
  // When each effect page was built (seconds since the epoch); 0 while unbuilt.
  gint64 effects_timestamp[catalogue::page_count];
};
const DialogWidgets &dialog_widgets();

// Builds and shows the dialog for the session's run image, with the
// "Basic" effect page; `start` (the last look, when GIMP gave one) is
// played as the clicks that made it once the first frame is drawn and the
// preview's copies exist, or at the user's first input (start_flush()).
GtkWidget *prettle_dialog_new(const replay::History &start = {});
// Shows the modal dialog for the session's run image (`image`) and drawable,
// opened with `start`; TRUE when the user pressed OK.
gboolean prettle_dialog(GimpImage *image, GimpDrawable *drawable, const replay::History &start = {});

// Plays a history on the open dialog through the handlers a user's clicks
// and slider moves run, stage by stage: afterwards the session, the
// preview, the sliders and Effect Opacity are as after those clicks.
void play_history(const replay::History &history);

// Plays the look the dialog opened with now, if it waits for the dialog's
// reduced copies (the first frame shows the photo, the look follows as
// soon as they exist); the thumbnails queued so far then show its result.
void start_flush();
// Forgets the rest of that look (Reset starts from the photo instead).
void start_drop();
// Whether part of that look is still to be played.
bool start_pending();

// Reset: forgets the rest of the look the dialog opened with, sets the
// sliders back and shows the photo again, without the session's steps.
void reset_pressed(GtkButton *button, gpointer data);

// Commits the current effect, if any, into the work image.
void apply_effect();
// Removes the current effect layer, if any, from the work image.
void cancel_effect();
// Shows the work image's picture as OK would write it, in the run image.
void preview_update(GtkWidget *widget);

void effects_switch_page(GtkNotebook *notebook, GtkWidget *page, guint page_num, gpointer data);
gboolean select_effect(GtkWidget *event_box, GdkEventButton *event, gpointer effect);
void effect_opacity_update(GtkRange *range, gpointer data);
