// The prettle dialog: the adjustment notebook, the preview with Reset and
// Effect Opacity, and the effect browser whose clicks stack effects on the
// preview image (session.h holds the images).
#pragma once

#include <libgimp/gimp.h>
#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "adjustments.h"
#include "catalogue.h"
#include "replay.h"
#include "scheduler.h"
#include "thumbnails.h"

namespace session {
class Run;
}

// The widgets of the open dialog that its handlers reach; nullptr once
// destroyed.
struct DialogWidgets {
  GtkWidget *reset;
  // Undoes the last effect of the session.
  GtkWidget *undo;
  GtkWidget *preview;
  GtkWidget *effect_opacity;
  // What the sliders adjust, under them.
  GtkWidget *slider_hint;
  GtkWidget *effect_notebook;
  // The session as a look, which takes a look typed or pasted into it; the
  // button that copies it; the message under it for a look it cannot play.
  GtkWidget *look;
  GtkWidget *look_copy;
  GtkWidget *look_error;
  // When each effect page was built (seconds since the epoch); 0 while unbuilt.
  gint64 effects_timestamp[catalogue::page_count];
};

// A piece of the look the dialog opened with: an effect's click with its
// opacity, or a slider pass (after merging the effect below it).
struct StartPiece {
  replay::Stage stage;
  bool first;  // the photo's own stage: nothing to merge before its pass
  bool pass;   // the stage's slider pass, not its effect's click
};

// The open dialog of a run on the session of `run`: built and shown for
// the run's image with the "Basic" effect page by the constructor, and
// destroyed with the object (or before it; the object then only lets go).
// `start` (the last look, when GIMP gave one) is played as the clicks that
// made it once the first frame is drawn and the preview's copies exist, or
// at the user's first input (start_flush()).  Its handlers get the object
// as their data.
struct PrettleDialog {
  explicit PrettleDialog(session::Run &run, const replay::History &start = {});
  ~PrettleDialog();
  PrettleDialog(const PrettleDialog &) = delete;
  PrettleDialog &operator=(const PrettleDialog &) = delete;

  session::Run &run;
  // The dialog's window; nullptr once destroyed.
  GtkWidget *window;
  // What runs when between the user's events; it drops everything when
  // the window goes.
  ui::Scheduler scheduler;
  DialogWidgets widgets = {};
  Sliders sliders;
  thumbnails::Queue thumbnails;
  // The look the dialog opened with, while part of it is still to be
  // played, and the next piece of it.
  std::optional<std::vector<StartPiece>> start_look;
  std::size_t next_start_piece = 0;
  // A piece is being played: the handlers it drives must not play the rest.
  bool playing_start = false;
  // The Look field holds the user's own text, not yet played: the dialog
  // leaves it alone until it is.
  bool look_edited = false;
  // A whole history is being played: the preview shows only its end.
  bool replaying = false;
};

// Shows the modal dialog on the session of `run`, opened with `start`;
// TRUE when the user pressed OK.
gboolean prettle_dialog(session::Run &run, const replay::History &start = {});

// Plays a history on the open dialog through the handlers a user's clicks
// and slider moves run, stage by stage: afterwards the session, the
// preview, the sliders and Effect Opacity are as after those clicks.
void play_history(PrettleDialog &dialog, const replay::History &history);

// Plays the look the dialog opened with now, if it waits for the dialog's
// reduced copies (the first frame shows the photo, the look follows as
// soon as they exist); the thumbnails queued so far then show its result.
void start_flush(PrettleDialog &dialog);
// Forgets the rest of that look (Reset starts from the photo instead).
void start_drop(PrettleDialog &dialog);
// Whether part of that look is still to be played.
bool start_pending(const PrettleDialog &dialog);

// Reset: forgets the rest of the look the dialog opened with, sets the
// sliders back and shows the photo again, without the session's steps.
void reset_pressed(PrettleDialog &dialog);

// Plays `history` in place of the session, as after Reset; nothing shows
// the photo between the two.
void replace_session(PrettleDialog &dialog, const replay::History &history);

// Enter in the Look field: the look it holds replaces the session, or,
// when it cannot be played, the field says why under it and nothing
// changes.  True when it was played.
bool look_entered(PrettleDialog &dialog);

// Whether the session (with all of the look the dialog opened with) has an
// effect or a stage after one to undo.
bool undo_possible(const PrettleDialog &dialog);
// Undo: the session without its last stage, as if that effect had never
// been clicked: the preview, the sliders, Effect Opacity and the Look field
// as they were before the click.
void undo_pressed(PrettleDialog &dialog);

// A click on the browser's cell of `effect`.
void select_effect(PrettleDialog &dialog, gint32 effect);
// Commits the current effect, if any, into the work image.
void apply_effect(PrettleDialog &dialog);
// Removes the current effect layer, if any, from the work image.
void cancel_effect(PrettleDialog &dialog);
// Shows the work image's picture as OK would write it, in the run image.
void preview_update(PrettleDialog &dialog);
