// The effect browser's thumbnails, made one at a time on the main loop once
// the dialog has drawn its first frame, so that the dialog answers while
// they fill their cells: the page the user looks at first, each from a
// small copy of the picture as it stood when its page was first viewed.
#pragma once

#include <libgimp/gimp.h>
#include <gtk/gtk.h>

#include <vector>

namespace thumbnails {

struct Cell {
  GtkWidget *image;  // the cell's GtkImage, empty until its thumbnail is made
  gint32 effect;
};

// The size of a thumbnail of an image of w x h.
void fitted_size(gint w, gint h, gint &tw, gint &th);

// Queues the cells of a page just viewed, ahead of the pages viewed before.
void queue(std::vector<Cell> cells);
// The queued pages whose small copy is not made yet start from the
// session's steps as they stand now.
void record_session();
// Starts the work after the next frame of `dialog`; the work stops and
// every queued image goes when the dialog is destroyed.
void start_after_first_frame(GtkWidget *dialog);
// Whether any cell waits for its thumbnail.
bool pending();
// Makes every queued thumbnail now.
void finish();
// Drops the queue.
void stop();

}  // namespace thumbnails
