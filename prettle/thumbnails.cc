#include "thumbnails.h"

#include <algorithm>
#include <deque>
#include <memory>

#include "effects/engine.h"
#include "effects/fine_detail.h"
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
  // The photo's fine detail, read a band per job call by the first effect
  // that needs it.
  std::unique_ptr<effects::FineDetailReader> fine;
};

// Two megapixels: about 0.05 s of reading per band on this machine, 12
// bands for a 24 MP photo.
constexpr gint fine_detail_band = 1 << 21;

// Fine detail describes the photo as it is, at the small copy's reduction.
bool photo_as_is(const Source &source)
{
  const replay::History &history = source.history;
  return history.size() == 1 && history.front().effect == 0 && !sliders::any_moved(history.front().values) &&
         session::thumbnail_scale() < 1.0 && gimp_image_get_base_type(session::image()) == GIMP_RGB;
}

struct Job {
  GtkWidget *image;  // nullptr once destroyed
  gint32 effect;
  std::shared_ptr<Source> source;
  // The effect rendered on a copy of the source, waiting for its thumbnail.
  plugin::ScratchImage copy = {};
};

// What a job has left after a call: nothing, its next piece at once, or a
// piece after the other queued jobs have had theirs.
enum class Left { nothing, now, later };

struct Queue {
  std::deque<std::unique_ptr<Job>> jobs;
  guint source_id = 0;
  bool started = false;
};

Queue queue_state;

// A job's next piece: the page's source; a band of the photo's fine detail,
// for the effects that need all of it; the effect on a copy of the source;
// its thumbnail.  Each is a call of its own, so that no piece holds the
// main loop long.
Left make(Job &job)
{
  if (!job.image)
    return Left::nothing;
  Source &source = *job.source;
  if (!source.image) {
    source.image = session::thumbnail_source(source.history);
    // The photo's own layer may have alpha, opaque: without it, the same
    // pixels spare GIMP a table of 256 MB (plugin_support.h).  The look's
    // merges have dropped theirs already.
    plugin::drop_opaque_alpha(plugin::first_selected_layer(source.image.get()));
    return Left::now;
  }
  if (!job.copy) {
    const effects::FineDetail *detail = nullptr;
    if (effects::uses_fine_detail(job.effect) && photo_as_is(source)) {
      if (!source.fine) {
        GimpDrawable *small = GIMP_DRAWABLE(plugin::first_selected_layer(source.image.get()));
        source.fine = std::make_unique<effects::FineDetailReader>(effects::fine_detail_reader(
            session::drawable(), gimp_drawable_get_width(small), gimp_drawable_get_height(small)));
      }
      if (!effects::read_all(*source.fine)) {
        effects::read_band(*source.fine, fine_detail_band);
        return Left::later;
      }
      detail = &source.fine->detail;
    }
    job.copy = plugin::ScratchImage{gimp_image_duplicate(source.image.get())};
    gimp_image_undo_disable(job.copy.get());
    effects::run_effect(job.copy.get(), job.effect, session::thumbnail_scale(), detail);
    return Left::now;
  }
  // One layer left makes the thumbnail's projection a copy of it: the same
  // pixels without compositing the stack again.
  GimpImage *copy = job.copy.get();
  gimp_image_merge_down(copy, plugin::first_selected_layer(copy), GIMP_EXPAND_AS_NECESSARY);
  plugin::ObjectPtr<GdkPixbuf> thumbnail{
      gimp_image_get_thumbnail(copy, ui::thumbnail_size, ui::thumbnail_size, GIMP_PIXBUF_SMALL_CHECKS)};
  job.copy.reset();
  gtk_image_set_from_pixbuf(GTK_IMAGE(job.image), thumbnail.get());
  return Left::nothing;
}

void forget(Job &job)
{
  if (job.image)
    g_object_remove_weak_pointer(G_OBJECT(job.image), reinterpret_cast<gpointer *>(&job.image));
}

// The next piece of the first queued thumbnail.
void make_first()
{
  std::unique_ptr<Job> job = std::move(queue_state.jobs.front());
  queue_state.jobs.pop_front();
  switch (make(*job)) {
    case Left::nothing:
      forget(*job);
      break;
    case Left::now:
      queue_state.jobs.push_front(std::move(job));
      break;
    case Left::later:
      queue_state.jobs.push_back(std::move(job));
      break;
  }
}

// One piece per call, below GTK's drawing and the input events, so that
// the user's clicks and drags come first.
gboolean work_one(gpointer)
{
  if (queue_state.jobs.empty()) {
    queue_state.source_id = 0;
    return G_SOURCE_REMOVE;
  }
  make_first();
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
  while (!queue_state.jobs.empty())
    make_first();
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
