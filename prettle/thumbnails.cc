#include "thumbnails.h"

#include <algorithm>
#include <deque>
#include <memory>

#include "effects/engine.h"
#include "plugin_support.h"
#include "session.h"
#include "ui_support.h"

namespace thumbnails {

namespace {

// The picture a page's thumbnails start from: the session's steps when the
// page was first viewed, made into a small copy by the page's first job,
// after the dialog's first frame.
struct Source {
  replay::History history;
  plugin::ScratchImage image;
};

struct Job {
  GtkWidget *image;  // nullptr once destroyed
  gint32 effect;
  std::shared_ptr<Source> source;
};

struct Queue {
  std::deque<std::unique_ptr<Job>> jobs;
  guint source_id = 0;
  bool started = false;
};

Queue queue_state;

void make(Job &job)
{
  if (!job.image)
    return;
  if (!job.source->image)
    job.source->image = session::thumbnail_source(job.source->history);
  plugin::ScratchImage copy{gimp_image_duplicate(job.source->image.get())};
  gimp_image_undo_disable(copy.get());
  effects::run_effect(copy.get(), job.effect, session::thumbnail_scale());
  // One layer left makes the thumbnail's projection a copy of it: the same
  // pixels without compositing the stack again.
  gimp_image_merge_down(copy.get(), plugin::first_selected_layer(copy.get()), GIMP_EXPAND_AS_NECESSARY);
  plugin::ObjectPtr<GdkPixbuf> thumbnail{
      gimp_image_get_thumbnail(copy.get(), ui::thumbnail_size, ui::thumbnail_size, GIMP_PIXBUF_SMALL_CHECKS)};
  if (job.image)
    gtk_image_set_from_pixbuf(GTK_IMAGE(job.image), thumbnail.get());
}

void forget(Job &job)
{
  if (job.image)
    g_object_remove_weak_pointer(G_OBJECT(job.image), reinterpret_cast<gpointer *>(&job.image));
}

// One thumbnail per call, below GTK's drawing and the input events, so that
// the user's clicks and drags come first.
gboolean work_one(gpointer)
{
  if (queue_state.jobs.empty()) {
    queue_state.source_id = 0;
    return G_SOURCE_REMOVE;
  }
  std::unique_ptr<Job> job = std::move(queue_state.jobs.front());
  queue_state.jobs.pop_front();
  make(*job);
  forget(*job);
  if (queue_state.jobs.empty()) {
    queue_state.source_id = 0;
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void schedule()
{
  if (queue_state.started && queue_state.source_id == 0 && !queue_state.jobs.empty())
    queue_state.source_id = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, work_one, nullptr, nullptr);
}

// Drawing the first frame: the idle source then runs after the frame is
// painted, where an idle source alone ran before the window showed.
gboolean dialog_drawn(GtkWidget *dialog, cairo_t *, gpointer)
{
  g_signal_handlers_disconnect_by_func(dialog, reinterpret_cast<gpointer>(dialog_drawn), nullptr);
  queue_state.started = true;
  schedule();
  return FALSE;
}

}  // namespace

void fitted_size(gint w, gint h, gint &tw, gint &th)
{
  const gint size = ui::thumbnail_size;
  if (w >= h) {
    tw = size;
    th = std::max(1, h * size / std::max(1, w));
  } else {
    th = size;
    tw = std::max(1, w * size / std::max(1, h));
  }
}

void queue(std::vector<Cell> cells)
{
  auto source = std::make_shared<Source>(Source{session::history(), {}});
  for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) {
    auto job = std::make_unique<Job>(Job{cell->image, cell->effect, source});
    g_object_add_weak_pointer(G_OBJECT(job->image), reinterpret_cast<gpointer *>(&job->image));
    queue_state.jobs.push_front(std::move(job));
  }
  schedule();
}

void record_session()
{
  for (auto &job : queue_state.jobs)
    if (!job->source->image)
      job->source->history = session::history();
}

void start_after_first_frame(GtkWidget *dialog)
{
  stop();
  g_signal_connect(dialog, "draw", G_CALLBACK(dialog_drawn), nullptr);
  g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget *, gpointer) { stop(); }), nullptr);
}

bool pending()
{
  return !queue_state.jobs.empty();
}

void finish()
{
  while (!queue_state.jobs.empty()) {
    std::unique_ptr<Job> job = std::move(queue_state.jobs.front());
    queue_state.jobs.pop_front();
    make(*job);
    forget(*job);
  }
}

void stop()
{
  if (queue_state.source_id)
    g_source_remove(queue_state.source_id);
  for (auto &job : queue_state.jobs)
    forget(*job);
  queue_state = Queue{};
}

}  // namespace thumbnails
