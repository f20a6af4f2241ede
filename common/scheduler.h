// What runs when in a dialog.  A dialog's work between the user's events is
// a queue of named pieces in one of five lanes; each piece is a call short
// enough not to hold the main loop, and the lanes run in the order below,
// each at its own priority among GTK's sources.
#pragma once

#include <gtk/gtk.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>

namespace ui {

// The lanes, first to last.  GTK takes the user's input at
// G_PRIORITY_DEFAULT, lays out at GTK_PRIORITY_RESIZE (HIGH_IDLE + 10) and
// draws at GDK_PRIORITY_REDRAW (HIGH_IDLE + 20); every lane comes after all
// three, so that clicks, drags and the frames they change come first.
enum class Lane {
  // A slider's pass over the preview: once the main loop has taken every
  // event that came while the last pass ran, so that a drag's stale values
  // are dropped, and right after the frame that shows the last one.
  slider_pass,
  // The region of the full-size result a zoomed preview shows: the user
  // waits for it on screen, after the pass that changed the result.
  view,
  // The current effect's layer made again from the photo's fine detail: the
  // next piece of the look below lands on the finished layer.
  fine_detail,
  // The preview's reduced copies, then the look the dialog opened with.
  preview,
  // The browser's thumbnails.
  thumbnails,
};
inline constexpr int lane_count = 5;

// Each lane's GLib priority (lower runs first).
inline constexpr std::array<gint, lane_count> lane_priority = {
    G_PRIORITY_HIGH_IDLE + 30,
    G_PRIORITY_HIGH_IDLE + 40,
    G_PRIORITY_DEFAULT_IDLE - 11,
    G_PRIORITY_DEFAULT_IDLE - 10,
    G_PRIORITY_DEFAULT_IDLE,
};

// Whether a lane waits for the dialog's first frame: an idle source added
// before that frame runs before the window shows.  A slider pass or a fine
// detail read follows the user's own input, which comes after it anyway; a
// view's region needs the preview's size, which that frame lays out.
inline constexpr std::array<bool, lane_count> lane_waits_for_first_frame = {false, true, false, true, true};

// What a piece has left after a call: nothing (it leaves the queue), its
// next call at once, or its next call after the lane's other pieces.
enum class Left { nothing, again, after_others };

using PieceCall = std::function<Left()>;

// The queue of one open dialog (one that has painted a frame already counts
// as drawn).  Destroying the dialog, or the scheduler, drops every piece.  A
// piece may add, flush or drop pieces of any lane, its own included; a lane
// dropped while its piece runs does not take that piece back.  With
// G_MESSAGES_DEBUG=prettle-pieces each piece's name and the time it held the
// main loop are logged after it ran.
class Scheduler {
 public:
  explicit Scheduler(GtkWidget *dialog);
  ~Scheduler();
  Scheduler(const Scheduler &) = delete;
  Scheduler &operator=(const Scheduler &) = delete;

  // Queues `piece` at the end of `lane`, or at its front.
  void add(Lane lane, const char *name, PieceCall piece);
  void add_first(Lane lane, const char *name, PieceCall piece);
  // The same for a piece that is called until it returns false.
  void add(Lane lane, const char *name, std::function<bool()> piece);

  // Whether `lane` holds a piece (the one running included).
  bool pending(Lane lane) const;
  // Runs the pieces of `lane` now until it is empty.
  void flush(Lane lane);
  // Forgets the pieces of `lane`.
  void drop(Lane lane);
  // Forgets every piece and runs nothing more.
  void stop();

  // Whether the dialog has drawn its first frame.
  bool first_frame_drawn() const { return drawn_; }

 private:
  struct Piece {
    const char *name;
    PieceCall call;
  };
  struct Queue {
    std::deque<Piece> pieces;
    guint source = 0;
    // A piece is running (taken out of the queue for its call).
    bool running = false;
    // Counts the lane's drops, so that a running piece sees one.
    std::uint64_t drops = 0;
  };

  static gboolean idle_call(gpointer data);
  static gboolean dialog_drawn(GtkWidget *dialog, cairo_t *, gpointer self);
  static void dialog_destroyed(GtkWidget *dialog, gpointer self);

  Queue &queue(Lane lane) { return lanes_[std::size_t(lane)]; }
  const Queue &queue(Lane lane) const { return lanes_[std::size_t(lane)]; }
  void schedule(Lane lane);
  void unschedule(Lane lane);
  // Calls the first piece of `lane` once; false when the lane is empty.
  bool run_first(Lane lane);

  GtkWidget *dialog_;
  bool drawn_;
  bool stopped_ = false;
  std::array<Queue, lane_count> lanes_;
  // The lanes' idle sources find the scheduler and their lane through these.
  std::array<std::pair<Scheduler *, Lane>, lane_count> handles_;
};

}  // namespace ui
