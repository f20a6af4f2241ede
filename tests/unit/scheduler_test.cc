// The dialogs' scheduler on a real window: what runs when, and what a piece
// may do to the queue while it runs.
#include <gtest/gtest.h>

#include <string>

#include "scheduler.h"

namespace {

using ui::Lane;
using ui::Left;

// Runs the main loop until nothing is pending, or `limit` iterations.
void settle(int limit = 10000)
{
  for (int i = 0; i < limit && g_main_context_pending(nullptr); ++i)
    g_main_context_iteration(nullptr, FALSE);
}

struct Window {
  GtkWidget *widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  Window() { gtk_window_set_default_size(GTK_WINDOW(widget), 64, 64); }
  ~Window()
  {
    if (widget)
      gtk_widget_destroy(widget);
  }
  // Shows the window and waits until it has drawn its first frame (within
  // five seconds), and the work that follows it has run.
  void show()
  {
    bool drawn = false;
    const gulong handler = g_signal_connect(widget, "draw", G_CALLBACK(+[](GtkWidget *, cairo_t *, gpointer flag) {
                                              *static_cast<bool *>(flag) = true;
                                              return FALSE;
                                            }),
                                            &drawn);
    gtk_widget_show(widget);
    for (int i = 0; i < 5000 && !drawn; ++i) {
      settle();
      g_usleep(1000);
    }
    g_signal_handler_disconnect(widget, handler);
    settle();
  }
};

class SchedulerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }
  Window window;
  std::string log;
  // A piece that writes `name` to the log once and is done.
  ui::PieceCall note(const char *name)
  {
    return [this, name] {
      log += name;
      return Left::nothing;
    };
  }
};

TEST_F(SchedulerTest, LanesRunInTheirOrderAndTheDialogsWorkWaitsForItsFirstFrame)
{
  ui::Scheduler scheduler(window.widget);
  scheduler.add(Lane::thumbnails, "t", note("t"));
  scheduler.add(Lane::preview, "p", note("p"));
  scheduler.add(Lane::fine_detail, "f", note("f"));
  scheduler.add(Lane::slider_pass, "s", note("s"));
  settle();
  // Before the window shows, only what follows the user's input runs.
  EXPECT_EQ(log, "sf");
  EXPECT_TRUE(scheduler.pending(Lane::preview));
  window.show();
  EXPECT_TRUE(scheduler.first_frame_drawn());
  EXPECT_EQ(log, "sfpt");
  EXPECT_FALSE(scheduler.pending(Lane::thumbnails));
}

TEST_F(SchedulerTest, APieceComesBackAtOnceOrAfterTheOthersAndAddFirstGoesAhead)
{
  window.show();
  ui::Scheduler scheduler(window.widget);
  int again = 0, later = 0;
  scheduler.add(Lane::thumbnails, "again", [&] {
    log += "a";
    return ++again < 3 ? Left::again : Left::nothing;
  });
  scheduler.add(Lane::thumbnails, "later", [&] {
    log += "l";
    return ++later < 2 ? Left::after_others : Left::nothing;
  });
  scheduler.add(Lane::thumbnails, "b", note("b"));
  scheduler.add_first(Lane::thumbnails, "first", note("1"));
  settle();
  EXPECT_EQ(log, "1aaalbl");
}

TEST_F(SchedulerTest, WhatAPieceDoesToItsOwnLaneHolds)
{
  window.show();
  ui::Scheduler scheduler(window.widget);
  // Dropped while it runs: the piece does not come back, and what it queued
  // after the drop still runs.
  scheduler.add(Lane::preview, "dropper", [&] {
    log += "d";
    scheduler.drop(Lane::preview);
    scheduler.add(Lane::preview, "after-drop", note("n"));
    return Left::again;
  });
  scheduler.add(Lane::preview, "dropped", note("x"));
  settle();
  EXPECT_EQ(log, "dn");

  // A flush from inside runs the rest at once; the piece itself still comes
  // back, and what it queues afterwards runs too.
  log.clear();
  int calls = 0;
  scheduler.add(Lane::thumbnails, "flusher", [&] {
    log += "f";
    if (++calls > 1)
      return Left::nothing;
    scheduler.flush(Lane::thumbnails);
    return Left::again;
  });
  scheduler.add(Lane::thumbnails, "flushed", note("r"));
  settle();
  EXPECT_EQ(log, "frf");
  scheduler.add(Lane::thumbnails, "flusher-adding", [&] {
    log += "g";
    scheduler.flush(Lane::thumbnails);
    scheduler.add(Lane::thumbnails, "queued-after", note("q"));
    return Left::nothing;
  });
  settle();
  EXPECT_EQ(log, "frfgq");
  EXPECT_FALSE(scheduler.pending(Lane::thumbnails));
}

TEST_F(SchedulerTest, FlushRunsALaneNowAndPendingCountsTheRunningPiece)
{
  ui::Scheduler scheduler(window.widget);
  bool seen_pending = false;
  scheduler.add(Lane::preview, "p1", note("1"));
  scheduler.add(Lane::preview, "p2", [&] {
    seen_pending = scheduler.pending(Lane::preview);
    log += "2";
    return Left::nothing;
  });
  // Not yet drawn: the lane waits, but a flush does not.
  scheduler.flush(Lane::preview);
  EXPECT_EQ(log, "12");
  EXPECT_TRUE(seen_pending);
  EXPECT_FALSE(scheduler.pending(Lane::preview));
}

TEST_F(SchedulerTest, DestroyingTheDialogOrTheSchedulerStopsEverything)
{
  {
    ui::Scheduler scheduler(window.widget);
    scheduler.add(Lane::thumbnails, "t", note("t"));
    scheduler.add(Lane::slider_pass, "s", note("s"));
    gtk_widget_destroy(window.widget);
    window.widget = nullptr;
    settle();
    EXPECT_EQ(log, "");
    EXPECT_FALSE(scheduler.pending(Lane::thumbnails));
    // Added after the dialog went: never run.
    scheduler.add(Lane::slider_pass, "late", note("l"));
    settle();
    EXPECT_EQ(log, "");
  }
  Window other;
  {
    ui::Scheduler scheduler(other.widget);
    scheduler.add(Lane::preview, "p", note("p"));
  }
  // The scheduler went before the window's first frame: drawing it now
  // finds no scheduler to call.
  other.show();
  EXPECT_EQ(log, "");
}

}  // namespace
