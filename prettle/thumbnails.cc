#include "thumbnails.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "effects/engine.h"
#include "effects/fine_detail.h"
#include "plugin_support.h"
#include "session.h"
#include "ui_support.h"

namespace thumbnails {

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

namespace {

// Fine detail describes the photo as it is, at the small copy's reduction.
bool photo_as_is(session::Run &run, const Source &source)
{
  const replay::History &history = source.history;
  return history.size() == 1 && history.front().effect == 0 && !sliders::any_moved(history.front().values) &&
         run.thumbnail_scale() < 1.0 && gimp_image_get_base_type(run.image()) == GIMP_RGB;
}

// One cell's thumbnail being made.
class Job {
 public:
  Job(GtkWidget *image, gint32 effect, std::shared_ptr<Source> source)
      : image_{image}, effect_{effect}, source_{std::move(source)}
  {
    g_object_add_weak_pointer(G_OBJECT(image_), reinterpret_cast<gpointer *>(&image_));
  }
  ~Job()
  {
    if (image_)
      g_object_remove_weak_pointer(G_OBJECT(image_), reinterpret_cast<gpointer *>(&image_));
  }
  Job(const Job &) = delete;
  Job &operator=(const Job &) = delete;

  ui::Left make(session::Run &run);

 private:
  GtkWidget *image_;  // nullptr once destroyed
  gint32 effect_;
  std::shared_ptr<Source> source_;
  // The effect rendered on a copy of the source, waiting for its thumbnail.
  plugin::ScratchImage copy_ = {};
};

// A job's next piece: the page's source; a band of the photo's fine detail,
// for the effects that need all of it (after the other queued jobs have had
// their pieces); the effect on a copy of the source; its thumbnail.  Each is
// a call of its own, so that no piece holds the main loop long.
ui::Left Job::make(session::Run &run)
{
  if (!image_)
    return ui::Left::nothing;
  Source &source = *source_;
  if (!source.image) {
    source.image = run.thumbnail_source(source.history);
    // The photo's own layer may have alpha, opaque: without it, the same
    // pixels spare GIMP a table of 256 MB (plugin_support.h).  The look's
    // merges have dropped theirs already.
    plugin::drop_opaque_alpha(plugin::first_selected_layer(source.image.get()));
    return ui::Left::again;
  }
  if (!copy_) {
    const effects::FineDetail *detail = nullptr;
    if (effects::uses_fine_detail(effect_) && photo_as_is(run, source)) {
      if (!source.fine) {
        GimpDrawable *small = GIMP_DRAWABLE(plugin::first_selected_layer(source.image.get()));
        source.fine = std::make_unique<effects::FineDetailReader>(effects::fine_detail_reader(
            run.drawable(), gimp_drawable_get_width(small), gimp_drawable_get_height(small)));
      }
      if (!effects::read_all(*source.fine)) {
        effects::read_band(*source.fine, effects::fine_detail_band);
        return ui::Left::after_others;
      }
      detail = &source.fine->detail;
    }
    copy_ = plugin::ScratchImage{gimp_image_duplicate(source.image.get())};
    gimp_image_undo_disable(copy_.get());
    effects::run_effect(copy_.get(), effect_, run.thumbnail_scale(), detail);
    return ui::Left::again;
  }
  // One layer left makes the thumbnail's projection a copy of it: the same
  // pixels without compositing the stack again.
  GimpImage *copy = copy_.get();
  gimp_image_merge_down(copy, plugin::first_selected_layer(copy), GIMP_EXPAND_AS_NECESSARY);
  plugin::ObjectPtr<GdkPixbuf> thumbnail{
      gimp_image_get_thumbnail(copy, ui::thumbnail_size, ui::thumbnail_size, GIMP_PIXBUF_SMALL_CHECKS)};
  copy_.reset();
  gtk_image_set_from_pixbuf(GTK_IMAGE(image_), thumbnail.get());
  return ui::Left::nothing;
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

void queue(Queue &queue, std::vector<Cell> cells)
{
  std::erase_if(queue.sources, [](const std::weak_ptr<Source> &source) { return source.expired(); });
  auto source = std::make_shared<Source>(Source{queue.run.history(), {}, {}});
  queue.sources.push_back(source);
  session::Run &run = queue.run;
  // Each at the front, the last cell first: the page in its cells' order,
  // ahead of the pages viewed before.
  for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) {
    auto job = std::make_shared<Job>(cell->image, cell->effect, source);
    queue.scheduler.add_first(ui::Lane::thumbnails, "thumbnail", [job, &run] { return job->make(run); });
  }
}

void record_session(Queue &queue)
{
  for (const std::weak_ptr<Source> &queued : queue.sources)
    if (const std::shared_ptr<Source> source = queued.lock(); source && !source->image)
      source->history = queue.run.history();
}

bool pending(const Queue &queue)
{
  return queue.scheduler.pending(ui::Lane::thumbnails);
}

void finish(Queue &queue)
{
  queue.scheduler.flush(ui::Lane::thumbnails);
}

void stop(Queue &queue)
{
  queue.scheduler.drop(ui::Lane::thumbnails);
}

}  // namespace thumbnails
