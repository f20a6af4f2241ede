#include "scheduler.h"

#include <utility>

namespace ui {

namespace {
constexpr char log_domain[] = "prettle-pieces";

// A dialog already on screen has drawn its first frame, or draws it ahead
// of every lane: GTK paints at a higher priority.  One just shown is mapped
// at once, but its frame clock waits for the X server before it paints, and
// the lanes' idle calls could run first: a dialog counts as drawn once its
// clock has counted a frame (the first is frame 0).
bool on_screen(GtkWidget *dialog)
{
  GdkFrameClock *clock = gtk_widget_get_mapped(dialog) ? gtk_widget_get_frame_clock(dialog) : nullptr;
  return clock && gdk_frame_clock_get_frame_counter(clock) >= 0;
}
}  // namespace

Scheduler::Scheduler(GtkWidget *dialog) : dialog_(dialog), drawn_(on_screen(dialog))
{
  for (int n = 0; n < lane_count; ++n)
    handles_[std::size_t(n)] = {this, Lane(n)};
  g_object_add_weak_pointer(G_OBJECT(dialog_), reinterpret_cast<gpointer *>(&dialog_));
  g_signal_connect(dialog_, "draw", G_CALLBACK(dialog_drawn), this);
  g_signal_connect(dialog_, "destroy", G_CALLBACK(dialog_destroyed), this);
}

Scheduler::~Scheduler()
{
  stop();
  if (dialog_) {
    g_signal_handlers_disconnect_by_data(dialog_, this);
    g_object_remove_weak_pointer(G_OBJECT(dialog_), reinterpret_cast<gpointer *>(&dialog_));
  }
}

gboolean Scheduler::dialog_drawn(GtkWidget *dialog, cairo_t *, gpointer self)
{
  auto *scheduler = static_cast<Scheduler *>(self);
  g_signal_handlers_disconnect_by_func(dialog, reinterpret_cast<gpointer>(dialog_drawn), self);
  scheduler->drawn_ = true;
  for (int n = 0; n < lane_count; ++n)
    scheduler->schedule(Lane(n));
  return FALSE;
}

void Scheduler::dialog_destroyed(GtkWidget *, gpointer self)
{
  static_cast<Scheduler *>(self)->stop();
}

gboolean Scheduler::idle_call(gpointer data)
{
  auto [scheduler, lane] = *static_cast<std::pair<Scheduler *, Lane> *>(data);
  Queue &queue = scheduler->queue(lane);
  const guint source = queue.source;
  scheduler->run_first(lane);
  if (queue.source == source) {
    if (!queue.pieces.empty())
      return G_SOURCE_CONTINUE;
    queue.source = 0;
    return G_SOURCE_REMOVE;
  }
  // The piece flushed or dropped its lane, which removed this source; what
  // it queued afterwards needs one of its own.
  scheduler->schedule(lane);
  return G_SOURCE_REMOVE;
}

bool Scheduler::run_first(Lane lane)
{
  Queue &queue = this->queue(lane);
  if (queue.pieces.empty())
    return false;
  Piece piece = std::move(queue.pieces.front());
  queue.pieces.pop_front();
  const std::uint64_t drops = queue.drops;
  const bool logged = !g_log_writer_default_would_drop(G_LOG_LEVEL_DEBUG, log_domain);
  const gint64 begin = logged ? g_get_monotonic_time() : 0;
  queue.running = true;
  const Left left = piece.call();
  queue.running = false;
  if (logged)
    g_log(log_domain, G_LOG_LEVEL_DEBUG, "%s: %.3f s", piece.name,
          double(g_get_monotonic_time() - begin) / G_USEC_PER_SEC);
  if (stopped_ || queue.drops != drops)
    return true;
  switch (left) {
    case Left::nothing:
      break;
    case Left::again:
      queue.pieces.push_front(std::move(piece));
      break;
    case Left::after_others:
      queue.pieces.push_back(std::move(piece));
      break;
  }
  return true;
}

void Scheduler::schedule(Lane lane)
{
  Queue &queue = this->queue(lane);
  if (stopped_ || queue.source != 0 || queue.pieces.empty())
    return;
  if (lane_waits_for_first_frame[std::size_t(lane)] && !drawn_)
    return;
  queue.source = g_idle_add_full(lane_priority[std::size_t(lane)], idle_call, &handles_[std::size_t(lane)], nullptr);
}

void Scheduler::unschedule(Lane lane)
{
  Queue &queue = this->queue(lane);
  if (queue.source != 0)
    g_source_remove(queue.source);
  queue.source = 0;
}

void Scheduler::add(Lane lane, const char *name, PieceCall piece)
{
  if (stopped_)
    return;
  queue(lane).pieces.push_back({name, std::move(piece)});
  schedule(lane);
}

void Scheduler::add_first(Lane lane, const char *name, PieceCall piece)
{
  if (stopped_)
    return;
  queue(lane).pieces.push_front({name, std::move(piece)});
  schedule(lane);
}

void Scheduler::add(Lane lane, const char *name, std::function<bool()> piece)
{
  add(lane, name, PieceCall([piece = std::move(piece)] { return piece() ? Left::again : Left::nothing; }));
}

bool Scheduler::pending(Lane lane) const
{
  const Queue &queue = this->queue(lane);
  return queue.running || !queue.pieces.empty();
}

void Scheduler::flush(Lane lane)
{
  while (run_first(lane)) {
  }
  unschedule(lane);
}

void Scheduler::drop(Lane lane)
{
  Queue &queue = this->queue(lane);
  ++queue.drops;
  queue.pieces.clear();
  unschedule(lane);
}

void Scheduler::stop()
{
  for (int n = 0; n < lane_count; ++n)
    drop(Lane(n));
  stopped_ = true;
}

}  // namespace ui
