// The effect browser's thumbnails, made a piece at a time on the main loop
// once the dialog has drawn its first frame, so that the dialog answers while
// they fill their cells.  Each shows its effect on the picture a click on it
// would start from; when that picture changes, the cells made on the old one
// are made again, the page the user looks at first.
#pragma once

#include <libgimp/gimp.h>
#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "replay.h"
#include "scheduler.h"

namespace session {
class Run;
}

namespace thumbnails {

struct Cell {
  GtkWidget *image;  // the cell's GtkImage, empty until its thumbnail is made
  gint32 effect;
};

// The size of a thumbnail of an image of w x h.
void fitted_size(gint w, gint h, gint &tw, gint &th);

struct Source;
struct Shown;

// The thumbnails of one open dialog on the session of `run`: each cell to
// be made is a job of pieces in `scheduler`'s thumbnail lane.
struct Queue {
  session::Run &run;
  ui::Scheduler &scheduler;
  // The session's steps, normalized, that the queued jobs make thumbnails
  // of: what a click starts from (it commits the current effect at its
  // opacity, the sliders' values included).  nullptr before the first page.
  std::shared_ptr<const replay::History> state = {};
  // That state's small copy, while a job needs it.
  std::weak_ptr<Source> source = {};
  // The cells of every page built so far, the page viewed last first.
  std::vector<std::vector<std::shared_ptr<Shown>>> pages = {};
  // The notebook page whose cells were queued first (compared, never
  // read): a page shown while the others' cells wait goes ahead of them.
  GtkWidget *first_page = nullptr;
  bool stopped = false;
};

// Queues the cells of a page just viewed, ahead of the pages viewed before.
void queue(Queue &queue, std::vector<Cell> cells);
// To be called after anything that may have changed what a click starts
// from: when it did, every cell made on another state is made again (the
// page shown first, then the others), and a redraw under way starts again
// from the new state.  Nothing happens when it did not.  The queued jobs
// also compare the session with their state before each piece.
void state_changed(Queue &queue);
// Whether any cell waits for its thumbnail; a change of the session that
// state_changed() has not seen yet is seen now.
bool pending(Queue &queue);
// Makes every thumbnail still to be made now, on the session as it stands.
void finish(Queue &queue);
// Drops the queue: no thumbnail is made afterwards.
void stop(Queue &queue);

}  // namespace thumbnails
