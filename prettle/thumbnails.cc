#include "thumbnails.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "effects/engine.h"
#include "effects/fine_detail.h"
#include "look.h"
#include "pick_cell.h"
#include "plugin_support.h"
#include "session.h"
#include "ui_support.h"

namespace thumbnails {

// The picture the thumbnails of one state start from, made into a small
// copy by the first of its jobs to run, after the dialog's first frame.
struct Source {
  std::shared_ptr<const replay::History> state;
  plugin::ScratchImage image;
  // The stages of the state replayed on the image so far, one per job call.
  std::size_t stages = 0;
  // The photo's fine detail, read a band per job call by the first effect
  // that needs it.
  std::unique_ptr<effects::FineDetailReader> fine;
};

// A cell of a page built so far, and the state its picture shows: nullptr
// while it shows none.
struct Shown {
  explicit Shown(const Cell &cell) : image{cell.image}, effect{cell.effect}
  {
    g_object_add_weak_pointer(G_OBJECT(image), reinterpret_cast<gpointer *>(&image));
  }
  ~Shown()
  {
    if (image)
      g_object_remove_weak_pointer(G_OBJECT(image), reinterpret_cast<gpointer *>(&image));
  }
  Shown(const Shown &) = delete;
  Shown &operator=(const Shown &) = delete;

  GtkWidget *image;  // nullptr once destroyed
  gint32 effect;
  std::shared_ptr<const replay::History> state = {};
};

namespace {

using Page = std::vector<std::shared_ptr<Shown>>;

// Two normalized histories that make the same picture.
bool same_state(const replay::History &a, const replay::History &b)
{
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const replay::Stage &x, const replay::Stage &y) {
    return x.effect == y.effect && x.opacity == y.opacity && x.values == y.values;
  });
}

// What a click starts from now: the session's steps, the current effect at
// its opacity and every slider value recorded so far, as OK would replay
// them; the stages that change nothing are left out, so that a commit with
// nothing after it, or Reset on the photo, is no change.
replay::History session_state(const Queue &queue)
{
  return look::normalized(queue.run.history());
}

bool stale(const Queue &queue)
{
  return !queue.state || !same_state(*queue.state, session_state(queue));
}

bool shows(const Shown &cell, const replay::History &state)
{
  return cell.state && (cell.state.get() == &state || same_state(*cell.state, state));
}

// Fine detail describes the photo as it is, at the small copy's reduction.
bool photo_as_is(session::Run &run, const Source &source)
{
  const replay::History &history = *source.state;
  return history.size() == 1 && !sliders::any_moved(history.front().values) && run.thumbnail_scale() < 1.0 &&
         gimp_image_get_base_type(run.image()) == GIMP_RGB;
}

GtkWidget *first_live_cell(const Page &page)
{
  for (const std::shared_ptr<Shown> &cell : page)
    if (cell->image)
      return cell->image;
  return nullptr;
}

// The effect notebook's page that holds `page`'s cells; nullptr when none
// is left.
GtkWidget *notebook_page(const Page &page)
{
  GtkWidget *child = first_live_cell(page);
  GtkWidget *notebook = child ? gtk_widget_get_ancestor(child, GTK_TYPE_NOTEBOOK) : nullptr;
  while (child && gtk_widget_get_parent(child) != notebook)
    child = gtk_widget_get_parent(child);
  return child;
}

// The effect notebook's page shown.
GtkWidget *shown_page(const Queue &queue)
{
  for (const Page &page : queue.pages)
    if (GtkWidget *cell = first_live_cell(page)) {
      GtkWidget *notebook = gtk_widget_get_ancestor(cell, GTK_TYPE_NOTEBOOK);
      return notebook ? gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook),
                                                  gtk_notebook_get_current_page(GTK_NOTEBOOK(notebook)))
                      : nullptr;
    }
  return nullptr;
}

void restart(Queue &queue, const Page *first = nullptr);
void requeue(Queue &queue, const Page *first = nullptr);

// One cell's thumbnail being made.
class Job {
 public:
  Job(std::shared_ptr<Shown> cell, std::shared_ptr<Source> source)
      : cell_{std::move(cell)}, source_{std::move(source)}
  {
  }

  ui::Left make(Queue &queue);

 private:
  std::shared_ptr<Shown> cell_;
  std::shared_ptr<Source> source_;
  // The effect rendered on a copy of the source, waiting for its thumbnail.
  plugin::ScratchImage copy_ = {};
};

// A job's next piece: the state's source, a stage at a time; a band of the
// photo's fine detail, for the effects that need all of it (after the other
// queued jobs have had their pieces); the effect on a copy of the source;
// its thumbnail.  Each is a call of its own, so that no piece holds the main
// loop long.  A session changed since the job was queued starts the queue
// again from the session as it stands.
ui::Left Job::make(Queue &queue)
{
  if (!cell_->image)
    return ui::Left::nothing;
  if (stale(queue)) {
    restart(queue);
    return ui::Left::nothing;
  }
  if (!copy_ && shown_page(queue) != queue.first_page) {
    requeue(queue);
    return ui::Left::nothing;
  }
  session::Run &run = queue.run;
  Source &source = *source_;
  const replay::History &state = *source.state;
  if (source.stages < state.size()) {
    // The photo's stage adjusts the small copy, cheap; each effect costs a
    // call of its own, as a cell's effect does.
    if (!source.image)
      source.image = run.thumbnail_source({state[source.stages]});
    else
      replay::apply(source.image.get(), {state[source.stages]}, run.thumbnail_scale());
    if (++source.stages == state.size())
      // The photo's own layer may have alpha, opaque: without it, the same
      // pixels spare GIMP a table of 256 MB (plugin_support.h).  The look's
      // merges have dropped theirs already.
      plugin::drop_opaque_alpha(plugin::first_selected_layer(source.image.get()));
    return ui::Left::again;
  }
  const gint32 effect = cell_->effect;
  if (!copy_) {
    const effects::FineDetail *detail = nullptr;
    if (effects::uses_fine_detail(effect) && photo_as_is(run, source)) {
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
    effects::run_effect(copy_.get(), effect, run.thumbnail_scale(), detail);
    return ui::Left::again;
  }
  // One layer left makes the thumbnail's projection a copy of it: the same
  // pixels without compositing the stack again.
  GimpImage *copy = copy_.get();
  gimp_image_merge_down(copy, plugin::first_selected_layer(copy), GIMP_EXPAND_AS_NECESSARY);
  const gint size = ui::device_pixels(cell_->image, ui::thumbnail_size);
  plugin::ObjectPtr<GdkPixbuf> thumbnail{gimp_image_get_thumbnail(copy, size, size, GIMP_PIXBUF_SMALL_CHECKS)};
  copy_.reset();
  ui::thumbnail_show(cell_->image, thumbnail.get());
  cell_->state = source.state;
  return ui::Left::nothing;
}

// The small copy of the queue's state, shared by its jobs while they last.
std::shared_ptr<Source> queue_source(Queue &queue)
{
  std::shared_ptr<Source> source = queue.source.lock();
  if (!source) {
    source = std::make_shared<Source>(Source{queue.state, {}, 0, {}});
    queue.source = source;
  }
  return source;
}

void add_job(Queue &queue, std::shared_ptr<Shown> cell, bool first)
{
  auto job = std::make_shared<Job>(std::move(cell), queue_source(queue));
  ui::PieceCall piece = [job, &queue] { return job->make(queue); };
  if (first)
    queue.scheduler.add_first(ui::Lane::thumbnails, "thumbnail", std::move(piece));
  else
    queue.scheduler.add(ui::Lane::thumbnails, "thumbnail", std::move(piece));
}

// The jobs queued anew: every live cell that shows another state than the
// queue's, those of `first` (a page just viewed) first, then those of the
// page shown, then the other pages in the queue's order.  The state's small
// copy, if made, stays.
void requeue(Queue &queue, const Page *first)
{
  const std::shared_ptr<Source> kept = queue.source.lock();
  queue.scheduler.drop(ui::Lane::thumbnails);
  GtkWidget *shown = shown_page(queue);
  std::vector<const Page *> order;
  if (first)
    order.push_back(first);
  for (const Page &page : queue.pages)
    if (&page != first && shown && notebook_page(page) == shown)
      order.push_back(&page);
  for (const Page &page : queue.pages)
    if (std::find(order.begin(), order.end(), &page) == order.end())
      order.push_back(&page);
  queue.first_page = first ? notebook_page(*first) : shown;
  for (const Page *page : order)
    for (const std::shared_ptr<Shown> &cell : *page)
      if (cell->image && !shows(*cell, *queue.state))
        add_job(queue, cell, false);
}

// The queue made anew for the session as it stands.  The pictures shown
// stay until their new ones replace them.
void restart(Queue &queue, const Page *first)
{
  queue.state = std::make_shared<const replay::History>(session_state(queue));
  queue.source.reset();
  requeue(queue, first);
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
  if (queue.stopped)
    return;
  Page page;
  for (const Cell &cell : cells)
    page.push_back(std::make_shared<Shown>(cell));
  queue.pages.insert(queue.pages.begin(), std::move(page));
  const Page &viewed = queue.pages.front();
  if (stale(queue)) {
    restart(queue, &viewed);
    return;
  }
  // Each at the front, the last cell first: the page in its cells' order,
  // ahead of the pages viewed before.
  queue.first_page = notebook_page(viewed);
  for (auto cell = viewed.rbegin(); cell != viewed.rend(); ++cell)
    add_job(queue, *cell, true);
}

void state_changed(Queue &queue)
{
  if (!queue.stopped && !queue.pages.empty() && stale(queue))
    restart(queue);
}

bool pending(Queue &queue)
{
  state_changed(queue);
  return queue.scheduler.pending(ui::Lane::thumbnails);
}

void finish(Queue &queue)
{
  state_changed(queue);
  queue.scheduler.flush(ui::Lane::thumbnails);
}

void stop(Queue &queue)
{
  queue.stopped = true;
  queue.scheduler.drop(ui::Lane::thumbnails);
}

}  // namespace thumbnails
