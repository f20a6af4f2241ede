// The effect browser's thumbnails, made a piece at a time on the main loop
// once the dialog has drawn its first frame, so that the dialog answers while
// they fill their cells: the page the user looks at first, each from a
// small copy of the picture as it stood when its page was first viewed.
#pragma once

#include <libgimp/gimp.h>
#include <gtk/gtk.h>

#include <memory>
#include <vector>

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

// The thumbnails of one open dialog on the session of `run`: each queued
// cell is a job of pieces in `scheduler`'s thumbnail lane.
struct Queue {
  session::Run &run;
  ui::Scheduler &scheduler;
  // The pictures the queued jobs start from; each goes with its last job.
  std::vector<std::weak_ptr<Source>> sources = {};
};

// Queues the cells of a page just viewed, ahead of the pages viewed before.
void queue(Queue &queue, std::vector<Cell> cells);
// The queued pages whose small copy is not made yet start from the
// session's steps as they stand now.
void record_session(Queue &queue);
// Whether any cell waits for its thumbnail.
bool pending(const Queue &queue);
// Makes every queued thumbnail now.
void finish(Queue &queue);
// Drops the queue.
void stop(Queue &queue);

}  // namespace thumbnails
