// The dialogs' preview on a private display: what it draws at each zoom from
// a renderer of a known pattern, its keys, the split view, panning, and its
// room as the window grows.
#include "gimp_test_support.h"

#include "scheduler.h"
#include "ui_support.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace gimp_test;

// The canvas, larger than any room here, and a pattern that tells every
// pixel of it apart, and the result from the photo as it was.
constexpr int canvas_width = 1200, canvas_height = 800;

Pixel pattern(int x, int y, bool before)
{
  const int high = (x >> 8) << 4 | (y >> 8);
  return {x & 255, y & 255, before ? 255 - high : high, 255};
}

plugin::ObjectPtr<GdkPixbuf> pattern_area(const GeglRectangle &area, bool before)
{
  plugin::ObjectPtr<GdkPixbuf> pixbuf{gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, area.width, area.height)};
  guint8 *pixels = gdk_pixbuf_get_pixels(pixbuf.get());
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) {
      const Pixel p = pattern(area.x + x, area.y + y, before);
      for (int c = 0; c < 4; ++c)
        pixels[y * stride + 4 * x + c] = guint8(p[std::size_t(c)]);
    }
  return pixbuf;
}

plugin::ObjectPtr<GdkPixbuf> solid(int w, int h, guint32 rgba)
{
  plugin::ObjectPtr<GdkPixbuf> pixbuf{gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, w, h)};
  gdk_pixbuf_fill(pixbuf.get(), rgba);
  return pixbuf;
}

Pixel at(GdkPixbuf *pixbuf, int x, int y)
{
  const guint8 *p = gdk_pixbuf_read_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) +
                    x * gdk_pixbuf_get_n_channels(pixbuf);
  return {p[0], p[1], p[2], gdk_pixbuf_get_has_alpha(pixbuf) ? p[3] : 255};
}

// Runs the main loop until `done`, or a few seconds have passed.
template <class Done>
void iterate_until(Done done)
{
  for (int n = 0; n < 500 && !done(); ++n)
    if (!g_main_context_iteration(nullptr, FALSE))
      g_usleep(10000);
}

void settle()
{
  for (int n = 0; n < 200 && g_main_context_iteration(nullptr, FALSE); ++n) {
  }
}

// A dialog with a number field left of the preview and a button right of it, whose fitted pictures are
// 300 x 200 (red, the photo as it was; then blue, the result) of a
// 1200 x 800 canvas, rendered by the pattern.  The renderers count their
// calls and keep the last area.
class ZoomPreview : public testing::Test {
 protected:
  static void SetUpTestSuite() { gtk_init(nullptr, nullptr); }

  void SetUp() override
  {
    // Laid out as the dialogs are: the preview's column between two others.
    window = gtk_dialog_new();
    GtkWidget *columns = ui::columns_new(window);
    left = ui::column_new(columns);
    spin = gtk_spin_button_new_with_range(0, 100, 1);
    ui::pack(left, spin, FALSE);
    GtkWidget *middle = ui::column_new(columns);
    preview = ui::preview_new();
    ui::pack(middle, preview, TRUE);
    right = ui::column_new(columns);
    button_widget = gtk_button_new_with_label("Button");
    ui::pack(right, button_widget, FALSE);
    ui::preview_show(preview, solid(300, 200, 0xff0000ff).get());
    ui::preview_show(preview, solid(300, 200, 0x0000ffff).get());
    gtk_widget_show_all(window);
    scheduler.emplace(window);
    ui::preview_set_full_size(preview, *scheduler,
                              {canvas_width, canvas_height,
                               [this](const GeglRectangle &area) {
                                 ++after_calls;
                                 last_after = area;
                                 return pattern_area(area, false);
                               },
                               [this](const GeglRectangle &area) {
                                 ++before_calls;
                                 return pattern_area(area, true);
                               }});
    iterate_until([this] { return scheduler->first_frame_drawn(); });
    settle();
  }

  void TearDown() override
  {
    if (window)
      gtk_widget_destroy(window);
    scheduler.reset();
  }

  void render() { scheduler->flush(ui::Lane::view); }

  // Sends a key to the window as GTK would; whether it was taken.
  bool key(guint keyval, guint state = 0)
  {
    bool taken = false;
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
      GdkEvent *event = gdk_event_new(type);
      event->key.keyval = keyval;
      event->key.state = state;
      event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
      gboolean handled = FALSE;
      g_signal_emit_by_name(window, type == GDK_KEY_PRESS ? "key-press-event" : "key-release-event", &event->key,
                            &handled);
      gdk_event_free(event);
      taken = taken || handled;
    }
    return taken;
  }

  void button(GdkEventType type, guint number, double x, double y)
  {
    GdkEvent *event = gdk_event_new(type);
    event->button.button = number;
    event->button.x = x;
    event->button.y = y;
    gboolean handled = FALSE;
    g_signal_emit_by_name(preview, type == GDK_BUTTON_PRESS ? "button-press-event" : "button-release-event",
                          &event->button, &handled);
    gdk_event_free(event);
  }

  void move(double x, double y)
  {
    GdkEvent *event = gdk_event_new(GDK_MOTION_NOTIFY);
    event->motion.x = x;
    event->motion.y = y;
    gboolean handled = FALSE;
    g_signal_emit_by_name(preview, "motion-notify-event", &event->motion, &handled);
    gdk_event_free(event);
  }

  // The pixels drawn, each against the pattern's pixel of the canvas under
  // it at `magnification` from the visible area's top left; the first
  // mismatch, or "" when all match.  `before_until` is the device column
  // left of which the photo as it was is expected.
  std::string mismatch(int magnification, int before_until = 0, int skip_from = -1, int skip_to = -1)
  {
    const GeglRectangle visible = ui::preview_visible_area(preview);
    plugin::ObjectPtr<GdkPixbuf> drawn = ui::preview_drawn(preview);
    if (!drawn)
      return "nothing drawn";
    const int w = gdk_pixbuf_get_width(drawn.get()), h = gdk_pixbuf_get_height(drawn.get());
    if (w / magnification > visible.width || h / magnification > visible.height)
      return "the drawing is larger than the visible area";
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (x >= skip_from && x < skip_to)
          continue;
        const Pixel want = pattern(visible.x + x / magnification, visible.y + y / magnification, x < before_until);
        const Pixel got = at(drawn.get(), x, y);
        if (got != want)
          return "at (" + std::to_string(x) + ", " + std::to_string(y) + ") " + testing::PrintToString(got) +
                 " instead of " + testing::PrintToString(want);
      }
    return "";
  }

  GtkWidget *window = nullptr;
  GtkWidget *spin = nullptr;
  GtkWidget *button_widget = nullptr;
  GtkWidget *left = nullptr, *right = nullptr;
  GtkWidget *preview = nullptr;
  std::optional<ui::Scheduler> scheduler;
  int after_calls = 0, before_calls = 0;
  GeglRectangle last_after{};
};

// At 100 and 200 % the preview draws exactly the renderer's pixels of the
// area it says is in view, one device pixel per canvas pixel at 100 % and
// square blocks of four at 200 %; until the render comes it is not sharp,
// and a region rendered already serves another zoom.
// At 50 % twice the room's width of the canvas is in view.
TEST_F(ZoomPreview, DrawsTheRenderedPixelsOfTheVisibleArea)
{
  // Run on a display of GDK_SCALE device pixels to the point, too.
  if (const char *scale = g_getenv("GDK_SCALE")) {
    ASSERT_EQ(gtk_widget_get_scale_factor(preview), atoi(scale));
  }
  const int room_w = gdk_pixbuf_get_width(ui::preview_drawn(preview).get());
  const int room_h = gdk_pixbuf_get_height(ui::preview_drawn(preview).get());
  ASSERT_GE(room_w, 300);
  ASSERT_LT(room_w, canvas_width - 301);
  EXPECT_EQ(at(ui::preview_drawn(preview).get(), room_w / 2, room_h / 2), (Pixel{0, 0, 255, 255}))
      << "at Fit, the fitted picture";
  for (const auto &[zoom, magnification] : {std::pair{ui::Zoom::percent_100, 1}, {ui::Zoom::percent_200, 2}}) {
    SCOPED_TRACE(magnification);
    ui::preview_set_zoom(preview, zoom);
    ui::preview_scroll_to(preview, 301, 203);
    // At 200 % the view lies inside the region rendered at 100 %.
    EXPECT_EQ(ui::preview_sharp(preview), magnification == 2) << "the stand-in until the render";
    render();
    EXPECT_TRUE(ui::preview_sharp(preview));
    const GeglRectangle visible = ui::preview_visible_area(preview);
    EXPECT_EQ(visible.x, 301);
    EXPECT_EQ(visible.y, 203);
    EXPECT_EQ(visible.width, (room_w + magnification - 1) / magnification);
    EXPECT_EQ(visible.height, (room_h + magnification - 1) / magnification);
    EXPECT_EQ(mismatch(magnification), "");
  }
  ui::preview_set_zoom(preview, ui::Zoom::percent_50);
  EXPECT_EQ(ui::preview_visible_area(preview).width, std::min(canvas_width, room_w * 2));
}

// A pan inside the rendered margin needs no render; several pans before a
// render runs ask for one, of the last place; a changed result is rendered
// again at the same place.
TEST_F(ZoomPreview, PansReuseTheRegionAndCoalesce)
{
  ui::preview_set_zoom(preview, ui::Zoom::percent_100);
  ui::preview_scroll_to(preview, 400, 300);
  render();
  const int calls = after_calls;
  ui::preview_scroll_to(preview, 410, 290);
  render();
  EXPECT_EQ(after_calls, calls) << "a small pan";
  EXPECT_EQ(mismatch(1), "");

  ui::preview_scroll_to(preview, 0, 0);
  ui::preview_scroll_to(preview, 800, 0);
  ui::preview_scroll_to(preview, 100, 500);
  render();
  EXPECT_EQ(after_calls, calls + 1) << "three pans, one render";
  EXPECT_EQ(ui::preview_visible_area(preview).x, 100);
  EXPECT_EQ(mismatch(1), "");

  ui::preview_full_size_changed(preview);
  EXPECT_FALSE(ui::preview_sharp(preview));
  render();
  EXPECT_EQ(after_calls, calls + 2);
  EXPECT_TRUE(ui::preview_sharp(preview));
  EXPECT_EQ(before_calls, 0) << "the photo as it was is rendered only to be shown";
}

// 1 and 2 zoom to 100 and 200 % about the centre, Shift+Ctrl+J fits, - and
// + step; with the number field focused the digits and signs are typed.
TEST_F(ZoomPreview, KeysZoomUnlessTyped)
{
  gtk_window_set_focus(GTK_WINDOW(window), button_widget);
  EXPECT_TRUE(key(GDK_KEY_1));
  EXPECT_EQ(ui::preview_zoom(preview), ui::Zoom::percent_100);
  GeglRectangle visible = ui::preview_visible_area(preview);
  EXPECT_NEAR(visible.x + visible.width / 2.0, canvas_width / 2.0, 1.0) << "the centre stays";
  EXPECT_NEAR(visible.y + visible.height / 2.0, canvas_height / 2.0, 1.0);
  EXPECT_TRUE(key(GDK_KEY_2));
  EXPECT_EQ(ui::preview_zoom(preview), ui::Zoom::percent_200);
  visible = ui::preview_visible_area(preview);
  EXPECT_NEAR(visible.x + visible.width / 2.0, canvas_width / 2.0, 1.0);
  EXPECT_TRUE(key(GDK_KEY_minus));
  EXPECT_EQ(ui::preview_zoom(preview), ui::Zoom::percent_100);
  EXPECT_TRUE(key(GDK_KEY_J, GDK_SHIFT_MASK | GDK_CONTROL_MASK));
  EXPECT_EQ(ui::preview_zoom(preview), ui::Zoom::fit);
  EXPECT_TRUE(key(GDK_KEY_plus, GDK_SHIFT_MASK));
  EXPECT_EQ(ui::preview_zoom(preview), ui::Zoom::percent_50);

  gtk_window_set_focus(GTK_WINDOW(window), spin);
  gtk_entry_set_text(GTK_ENTRY(spin), "");
  for (guint typed : {guint(GDK_KEY_1), guint(GDK_KEY_2), guint(GDK_KEY_minus), guint(GDK_KEY_plus)})
    key(typed);
  EXPECT_EQ(ui::preview_zoom(preview), ui::Zoom::percent_50);
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(spin)), "12") << "typed into the number field";
}

// The split view: the photo as it was left of the divider and the result
// right of it, at Fit from the fitted pictures and zoomed from the renders;
// the divider follows a drag that starts on it.
TEST_F(ZoomPreview, SplitShowsBeforeLeftAndAfterRight)
{
  ui::preview_set_split(preview, true, 0.5);
  plugin::ObjectPtr<GdkPixbuf> drawn = ui::preview_drawn(preview);
  const int w = gdk_pixbuf_get_width(drawn.get()), h = gdk_pixbuf_get_height(drawn.get());
  EXPECT_EQ(at(drawn.get(), w / 2 - 20, h / 2), (Pixel{255, 0, 0, 255})) << "Fit, left";
  EXPECT_EQ(at(drawn.get(), w / 2 + 20, h / 2), (Pixel{0, 0, 255, 255})) << "Fit, right";

  ui::preview_set_zoom(preview, ui::Zoom::percent_100);
  render();
  EXPECT_TRUE(ui::preview_sharp(preview));
  EXPECT_EQ(mismatch(1, w / 2, w / 2 - 4, w / 2 + 4), "") << "the divider's 8 pixels aside";

  button(GDK_BUTTON_PRESS, 1, w / 2 + 3, h / 2);
  move(w / 4, h / 2);
  button(GDK_BUTTON_RELEASE, 1, w / 4, h / 2);
  EXPECT_EQ(mismatch(1, w / 4, w / 4 - 4, w / 4 + 4), "") << "the divider dragged to a quarter";
}

// Held down without moving, the preview shows the photo as it was; a drag
// pans instead, and lets the result show again; the middle button pans.
TEST_F(ZoomPreview, AHeldPressComparesADragPans)
{
  ui::preview_set_zoom(preview, ui::Zoom::percent_100);
  ui::preview_scroll_to(preview, 400, 300);
  render();
  button(GDK_BUTTON_PRESS, 1, 100, 100);
  move(102, 101);
  render();
  EXPECT_EQ(mismatch(1, 1 << 20), "") << "held, the photo as it was";
  move(150, 130);
  EXPECT_EQ(ui::preview_visible_area(preview).x, 350);
  EXPECT_EQ(ui::preview_visible_area(preview).y, 270);
  render();
  EXPECT_EQ(mismatch(1), "") << "dragged: the result";
  button(GDK_BUTTON_RELEASE, 1, 150, 130);

  button(GDK_BUTTON_PRESS, 2, 100, 100);
  move(90, 80);
  button(GDK_BUTTON_RELEASE, 2, 90, 80);
  EXPECT_EQ(ui::preview_visible_area(preview).x, 360);
  EXPECT_EQ(ui::preview_visible_area(preview).y, 290);
}

// A larger window gives the preview all of the room, at Fit (a larger
// picture) and zoomed (more of the canvas); the columns beside it keep
// their size.
TEST_F(ZoomPreview, GrowsWithTheWindow)
{
  ui::preview_set_zoom(preview, ui::Zoom::percent_100);
  const GeglRectangle small = ui::preview_visible_area(preview);
  GtkAllocation left_before, right_before, left_after, right_after;
  gtk_widget_get_allocation(left, &left_before);
  gtk_widget_get_allocation(right, &right_before);
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(window), &width, &height);
  gtk_window_resize(GTK_WINDOW(window), width + 200, height + 100);
  iterate_until([&] { return ui::preview_visible_area(preview).width != small.width; });
  settle();
  const GeglRectangle large = ui::preview_visible_area(preview);
  EXPECT_EQ(large.width, small.width + 200);
  EXPECT_EQ(large.height, small.height + 100);
  gtk_widget_get_allocation(left, &left_after);
  gtk_widget_get_allocation(right, &right_after);
  EXPECT_EQ(left_after.width, left_before.width);
  EXPECT_EQ(right_after.width, right_before.width);
  ui::preview_set_zoom(preview, ui::Zoom::fit);
  plugin::ObjectPtr<GdkPixbuf> drawn = ui::preview_drawn(preview);
  // The 300 x 200 picture fitted into the room: 100 more pixels high.
  const int w = gdk_pixbuf_get_width(drawn.get()), h = gdk_pixbuf_get_height(drawn.get());
  EXPECT_EQ(at(drawn.get(), w / 2, 2), (Pixel{0, 0, 255, 255})) << "the picture reaches the top";
  EXPECT_EQ(at(drawn.get(), w / 2, h - 2), (Pixel{0, 0, 255, 255})) << "and the bottom";
}

// A window closed while a render is queued renders nothing more.
TEST_F(ZoomPreview, ClosingWithARenderQueued)
{
  ui::preview_set_zoom(preview, ui::Zoom::percent_100);
  ASSERT_TRUE(scheduler->pending(ui::Lane::view));
  const int calls = after_calls;
  gtk_widget_destroy(window);
  window = nullptr;
  settle();
  EXPECT_EQ(after_calls, calls);
}

}  // namespace
