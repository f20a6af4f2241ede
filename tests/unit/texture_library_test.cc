// The border texture browser as GTK builds it: pages, grid cells, captions,
// names, thumbnail sizes, what a click or a key hands to the plug-in, the
// keyboard's moves between cells and the mark of the current pick.  Needs a
// display.
#include "pick_cell.h"
#include "texture_library.h"
#include "textures.h"
#include "frayedge_textures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <string>
#include <vector>

namespace {

gpointer last_pick = nullptr;
int presses = 0;

void record_press(GtkWidget *, gpointer pick)
{
  last_pick = pick;
  ++presses;
}

class TextureBrowser : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }
  void SetUp() override
  {
    notebook = gtk_notebook_new();
    g_object_ref_sink(notebook);
    last_pick = nullptr;
    presses = 0;
  }
  void TearDown() override { g_object_unref(notebook); }
  GtkWidget *notebook = nullptr;
};

GtkWidget *find_table(GtkWidget *widget)
{
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  if (GTK_IS_TABLE(widget))
    return widget;
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!GTK_IS_CONTAINER(widget))
    return nullptr;
  GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget *found = nullptr;
  for (GList *c = children; c && !found; c = c->next)
    found = find_table(GTK_WIDGET(c->data));
  g_list_free(children);
  return found;
}

struct Cell {
  GtkWidget *widget;
  guint left, top;
};
// The table's cells in the order they were attached.
std::vector<Cell> cells(GtkWidget *table)
{
  GList *children = gtk_container_get_children(GTK_CONTAINER(table));
  std::vector<Cell> out;
  for (GList *c = g_list_last(children); c; c = c->prev) {
    Cell cell{GTK_WIDGET(c->data), 0, 0};
    gtk_container_child_get(GTK_CONTAINER(table), cell.widget, "left-attach", &cell.left, "top-attach", &cell.top,
                            nullptr);
    out.push_back(cell);
  }
  g_list_free(children);
  return out;
}

GtkWidget *first_child(GtkWidget *container)
{
  GList *children = gtk_container_get_children(GTK_CONTAINER(container));
  GtkWidget *child = children ? GTK_WIDGET(children->data) : nullptr;
  g_list_free(children);
  return child;
}

void expect_thumbnail(GtkWidget *event_box)
{
  ASSERT_TRUE(GTK_IS_EVENT_BOX(event_box));
  GtkWidget *image = first_child(event_box);
  ASSERT_TRUE(GTK_IS_IMAGE(image));
  GdkPixbuf *pixbuf = gtk_image_get_pixbuf(GTK_IMAGE(image));
  ASSERT_NE(pixbuf, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 80);
  EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), 80);
}

// A press as GTK delivers it to the event box's handlers.
void press(GtkWidget *event_box, guint button, GdkEventType type = GDK_BUTTON_PRESS)
{
  GdkEvent *event = gdk_event_new(type);
  event->button.button = button;
  gboolean handled = FALSE;
  g_signal_emit_by_name(event_box, "button-press-event", event, &handled);
  gdk_event_free(event);
}

const char *accessible_name(GtkWidget *widget)
{
  return atk_object_get_name(gtk_widget_get_accessible(widget));
}

std::string tooltip(GtkWidget *widget)
{
  gchar *text = gtk_widget_get_tooltip_text(widget);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

TEST_F(TextureBrowser, RimlinePageHasCaptionedFramesInThreeColumns)
{
  browser::create_texture_page(GTK_NOTEBOOK(notebook), "Top", textures, record_press);
  ASSERT_EQ(gtk_notebook_get_n_pages(GTK_NOTEBOOK(notebook)), 1);
  GtkWidget *page = gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook), 0);
  EXPECT_STREQ(gtk_notebook_get_tab_label_text(GTK_NOTEBOOK(notebook), page), "Top");
  GtkWidget *table = find_table(page);
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(GTK_IS_SCROLLED_WINDOW(first_child(page)));
  guint rows = 0, columns = 0;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_table_get_size(GTK_TABLE(table), &rows, &columns);
  G_GNUC_END_IGNORE_DEPRECATIONS
  EXPECT_EQ(rows, 19u);
  EXPECT_EQ(columns, 3u);

  const std::vector<Cell> grid = cells(table);
  ASSERT_EQ(grid.size(), 56u);
  for (std::size_t i = 0; i < grid.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i + 1);
    EXPECT_EQ(grid[i].left, i % 3);
    EXPECT_EQ(grid[i].top, i / 3);
    GList *parts = gtk_container_get_children(GTK_CONTAINER(grid[i].widget));
    ASSERT_EQ(g_list_length(parts), 2u);
    expect_thumbnail(GTK_WIDGET(parts->data));
    ASSERT_TRUE(GTK_IS_LABEL(parts->next->data));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(parts->next->data)), textures[i].name);
    EXPECT_EQ(accessible_name(GTK_WIDGET(parts->data)), "Frame " + std::string{textures[i].name});
    g_list_free(parts);
  }
  // The last row holds frames 55 and 56 in its first two columns.
  EXPECT_EQ(grid[55].top, 18u);
  EXPECT_EQ(grid[55].left, 1u);

  // Any button is a pick of that frame, and each click of a double click
  // (press, press, double press) one.
  GtkWidget *frame_14 = first_child(grid[13].widget);
  press(frame_14, 1);
  EXPECT_EQ(last_pick, &textures[13]);
  press(first_child(grid[0].widget), 3);
  press(first_child(grid[0].widget), 3);
  press(first_child(grid[0].widget), 3, GDK_2BUTTON_PRESS);
  EXPECT_EQ(last_pick, &textures[0]);
  EXPECT_EQ(presses, 3);
}

// The tooltip names the frame by its key, says what it looks like and how
// large its picture is; without a description, the key and the size.
TEST_F(TextureBrowser, FrameTooltipsGiveKeyLookAndSize)
{
  const std::array<const char *, 2> descriptions = {"white, rounded corners", "dark brown, cream mat"};
  browser::create_texture_page(GTK_NOTEBOOK(notebook), "Top", textures, record_press, descriptions);
  const std::vector<Cell> grid = cells(find_table(gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook), 0)));
  ASSERT_EQ(grid.size(), 56u);
  // Frame 1, 15356, is 200 x 200; frame 2, 15327, 770 x 761; frame 3,
  // 201544, 220 x 220 (textures.cc).
  EXPECT_EQ(tooltip(first_child(grid[0].widget)), "Frame 15356: white, rounded corners, 200 × 200 pixels");
  EXPECT_EQ(tooltip(first_child(grid[1].widget)), "Frame 15327: dark brown, cream mat, 770 × 761 pixels");
  EXPECT_EQ(tooltip(first_child(grid[2].widget)), "Frame 201544, 220 × 220 pixels");
  EXPECT_EQ(frame_descriptions.size(), textures.size());
  for (const char *description : frame_descriptions)
    EXPECT_TRUE(description && description[0]);
}

// A frame's transparent parts show mid-grey checks, so that a white frame
// shows on a light theme: frame 13 (111026) is a white mat with a
// transparent window.
TEST_F(TextureBrowser, TransparentPartsOfAFrameShowChecks)
{
  browser::create_texture_page(GTK_NOTEBOOK(notebook), "Top", textures, record_press);
  const std::vector<Cell> grid = cells(find_table(gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook), 0)));
  GdkPixbuf *shown = gtk_image_get_pixbuf(GTK_IMAGE(ui::pick_cell_thumbnail(first_child(grid[12].widget))));
  ASSERT_NE(shown, nullptr);
  const int stride = gdk_pixbuf_get_rowstride(shown), channels = gdk_pixbuf_get_n_channels(shown);
  auto grey = [&](int x, int y) { return int(gdk_pixbuf_read_pixels(shown)[y * stride + x * channels]); };
  // Two neighbouring squares of the window's checks (gdk-pixbuf's blend
  // rounds down by a level), and the white mat.
  EXPECT_NEAR(grey(36, 36), 0x99, 1);
  EXPECT_NEAR(grey(44, 36), 0x66, 1);
  EXPECT_GT(grey(1, 40), 0xe0);
}

TEST_F(TextureBrowser, FrayedgePageHasBareMasksInFiveFullRows)
{
  const std::array<const guint8 *, 15> masks = {
      texture_14911,  texture_12847,  texture_201301, texture_201185, texture_111601,
      texture_201072, texture_15614,  texture_201106, texture_12858,  texture_200836,
      texture_15618,  texture_200773, texture_200623, texture_200549, texture_200442};
  browser::create_texture_page(GTK_NOTEBOOK(notebook), "Top", masks, record_press);
  GtkWidget *page = gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook), 0);
  EXPECT_EQ(gtk_container_get_border_width(GTK_CONTAINER(page)), 12u);
  GtkWidget *table = first_child(page);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  ASSERT_TRUE(GTK_IS_TABLE(table));
  guint rows = 0, columns = 0;
  gtk_table_get_size(GTK_TABLE(table), &rows, &columns);
  G_GNUC_END_IGNORE_DEPRECATIONS
  EXPECT_EQ(rows, 5u);
  const std::vector<Cell> grid = cells(table);
  ASSERT_EQ(grid.size(), 15u);
  EXPECT_EQ(grid[14].top, 4u);
  EXPECT_EQ(grid[14].left, 2u);
  // Each mask is numbered as a script's "texture" and prettle-batch --edge
  // number them: its place on the page, from 1.
  for (std::size_t i = 0; i < grid.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "mask " << i + 1);
    GList *parts = gtk_container_get_children(GTK_CONTAINER(grid[i].widget));
    ASSERT_EQ(g_list_length(parts), 2u);
    expect_thumbnail(GTK_WIDGET(parts->data));
    EXPECT_EQ(gtk_label_get_text(GTK_LABEL(parts->next->data)), std::to_string(i + 1));
    EXPECT_EQ(accessible_name(GTK_WIDGET(parts->data)), "Mask " + std::to_string(i + 1));
    g_list_free(parts);
  }
  press(first_child(grid[6].widget), 1);
  EXPECT_EQ(last_pick, masks[6]);
}

TEST_F(TextureBrowser, UnreadablePictureStillGivesAPressableCell)
{
  GtkWidget *cell = browser::texture_thumbnail_new(nullptr, "odd.png", record_press, GINT_TO_POINTER(7));
  g_object_ref_sink(cell);
  EXPECT_EQ(gtk_image_get_pixbuf(GTK_IMAGE(first_child(cell))), nullptr);
  EXPECT_STREQ(accessible_name(cell), "odd.png");
  press(cell, 1);
  EXPECT_EQ(last_pick, GINT_TO_POINTER(7));
  g_object_unref(cell);
}

// A key pressed in `window` as GTK delivers it: to the window, which hands
// it to the focused widget.
void key(GtkWidget *window, guint keyval)
{
  GdkEvent *event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  event->key.keyval = keyval;
  gboolean handled = FALSE;
  g_signal_emit_by_name(window, "key-press-event", event, &handled);
  gdk_event_free(event);
}

// The frames' page in a window, as in rimline's dialog.
class FramesInAWindow : public TextureBrowser {
 protected:
  void SetUp() override
  {
    TextureBrowser::SetUp();
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    browser::create_texture_page(GTK_NOTEBOOK(notebook), "Top", textures, record_press);
    gtk_container_add(GTK_CONTAINER(window), notebook);
    gtk_widget_show_all(window);
    for (const Cell &cell : cells(find_table(notebook)))
      frame.push_back(first_child(cell.widget));
  }
  void TearDown() override
  {
    gtk_widget_destroy(window);
    TextureBrowser::TearDown();
  }
  // The number (from 1) of the frame whose cell has the focus; 0 for none.
  std::size_t focused() const
  {
    GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(window));
    for (std::size_t i = 0; i < frame.size(); ++i)
      if (frame[i] == focus)
        return i + 1;
    return 0;
  }
  GtkWidget *window = nullptr;
  std::vector<GtkWidget *> frame;
};

TEST_F(FramesInAWindow, EnterAndSpacePickTheFocusedCell)
{
  ASSERT_EQ(frame.size(), 56u);
  for (GtkWidget *cell : frame)
    ASSERT_TRUE(gtk_widget_get_can_focus(cell));
  gtk_widget_grab_focus(frame[4]);
  ASSERT_EQ(focused(), 5u);
  for (guint keyval : {GDK_KEY_Return, GDK_KEY_KP_Enter, GDK_KEY_space}) {
    last_pick = nullptr;
    key(window, keyval);
    EXPECT_EQ(last_pick, &textures[4]) << gdk_keyval_name(keyval);
  }
  EXPECT_EQ(presses, 3);
  key(window, GDK_KEY_a);
  EXPECT_EQ(presses, 3) << "another key picks nothing";
}

// The arrow keys move through the grid three to a row, Left and Right
// along the rows and on to the next, Up and Down in the column; at the
// grid's ends the focus stays.  Nothing is picked on the way.
TEST_F(FramesInAWindow, ArrowKeysMoveToTheNeighbourCell)
{
  struct Move {
    std::size_t from;
    guint keyval;
    std::size_t to;
  };
  const Move moves[] = {
      {1, GDK_KEY_Right, 2},  {2, GDK_KEY_Down, 5},   {5, GDK_KEY_Up, 2},    {3, GDK_KEY_Right, 4},
      {4, GDK_KEY_Left, 3},   {1, GDK_KEY_Left, 1},   {2, GDK_KEY_Up, 2},    {55, GDK_KEY_Down, 55},
      {53, GDK_KEY_Down, 56}, {56, GDK_KEY_Right, 56}, {54, GDK_KEY_Down, 54}, {20, GDK_KEY_Home, 1},
      {20, GDK_KEY_End, 56},  {7, GDK_KEY_KP_Down, 10},
  };
  for (const Move &move : moves) {
    SCOPED_TRACE(testing::Message() << "from frame " << move.from << " by " << gdk_keyval_name(move.keyval));
    gtk_widget_grab_focus(frame[move.from - 1]);
    key(window, move.keyval);
    EXPECT_EQ(focused(), move.to);
  }
  EXPECT_EQ(presses, 0);
}

// The grid is one stop of the Tab chain: Tab comes in at the current
// pick's cell, else at the cell focused last, else at the first, and the
// next Tab leaves the grid instead of visiting its 55 other cells.
TEST_F(FramesInAWindow, TabComesInAtTheCurrentPickAndGoesOnOut)
{
  GtkWidget *grid = find_table(notebook);
  auto tab_in = [&](std::size_t expected, const char *what) {
    SCOPED_TRACE(what);
    gtk_window_set_focus(GTK_WINDOW(window), nullptr);
    EXPECT_TRUE(gtk_widget_child_focus(grid, GTK_DIR_TAB_FORWARD));
    EXPECT_EQ(focused(), expected);
  };
  tab_in(1, "nothing picked or focused before");
  gtk_widget_grab_focus(frame[20]);
  tab_in(21, "the cell focused last");
  ui::pick_cell_set_current(frame[40], true);
  tab_in(41, "the current pick");
  EXPECT_FALSE(gtk_widget_child_focus(grid, GTK_DIR_TAB_FORWARD)) << "Tab goes on out of the grid";
  EXPECT_FALSE(gtk_widget_child_focus(grid, GTK_DIR_TAB_BACKWARD));
  EXPECT_EQ(focused(), 41u) << "no other cell took the focus";
  EXPECT_EQ(presses, 0);
}

// An insensitive cell (an effect the image cannot take) is passed over.
TEST_F(FramesInAWindow, InsensitiveCellsArePassedOver)
{
  gtk_widget_set_sensitive(frame[1], FALSE);
  gtk_widget_set_sensitive(frame[4], FALSE);
  gtk_widget_grab_focus(frame[0]);
  key(window, GDK_KEY_Right);
  EXPECT_EQ(focused(), 3u);
  gtk_widget_grab_focus(frame[7]);
  key(window, GDK_KEY_Up);
  EXPECT_EQ(focused(), 8u) << "no cell above to go to but insensitive ones";
}

// The mark goes with the picks, to one cell at a time, and away when
// nothing is current.
TEST_F(FramesInAWindow, TheMarkFollowsThePicks)
{
  auto marked = [this] {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < frame.size(); ++i)
      if (ui::pick_cell_is_current(frame[i]))
        out.push_back(i + 1);
    return out;
  };
  auto mark = [this] { ui::mark_current(notebook, [](gpointer pick) { return pick == last_pick; }); };
  EXPECT_EQ(marked(), std::vector<std::size_t>{});
  press(frame[9], 1);
  mark();
  EXPECT_EQ(marked(), std::vector<std::size_t>{10});
  gtk_widget_grab_focus(frame[9]);
  key(window, GDK_KEY_Down);
  key(window, GDK_KEY_space);
  mark();
  EXPECT_EQ(marked(), std::vector<std::size_t>{13});
  last_pick = nullptr;
  mark();
  EXPECT_EQ(marked(), std::vector<std::size_t>{});
}

// What a cell shows drawn into a picture of its own: RGBA rows, transparent
// where nothing is drawn.
std::vector<std::array<int, 4>> drawn(GtkWidget *cell, int &w, int &h)
{
  w = gtk_widget_get_allocated_width(cell);
  h = gtk_widget_get_allocated_height(cell);
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t *cr = cairo_create(surface);
  gtk_widget_draw(cell, cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  std::vector<std::array<int, 4>> out;
  const unsigned char *data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const guint32 p = *reinterpret_cast<const guint32 *>(data + y * stride + 4 * x);
      out.push_back({int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff), int(p >> 24)});
    }
  cairo_surface_destroy(surface);
  return out;
}

// The mark is a frame around the thumbnail, in the room the cell keeps
// around it, of a colour far from the greys behind GIMP's light and dark
// pages (rgb(235,235,235), rgb(60,60,60)); the picture itself stays as it
// is.  An unmarked cell draws nothing there.
TEST_F(TextureBrowser, TheMarkFramesTheThumbnailVisiblyInLightAndDark)
{
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  plugin::ObjectPtr<GdkPixbuf> green{gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 80, 80)};
  gdk_pixbuf_fill(green.get(), 0x20c040ff);
  GtkWidget *cell = ui::pick_cell_new(gtk_image_new_from_pixbuf(green.get()), "green", record_press, nullptr);
  gtk_container_add(GTK_CONTAINER(window), cell);
  gtk_widget_show_all(window);
  while (gtk_events_pending())
    gtk_main_iteration();
  int w = 0, h = 0;
  const auto plain = drawn(cell, w, h);
  ASSERT_EQ(w, 80 + 2 * ui::pick_cell_margin);
  ASSERT_EQ(h, 80 + 2 * ui::pick_cell_margin);
  ui::pick_cell_set_current(cell, true);
  const auto marked = drawn(cell, w, h);
  auto at = [w](const std::vector<std::array<int, 4>> &p, int x, int y) { return p[std::size_t(y * w + x)]; };
  for (const auto &[x, y] : {std::pair{0, 0}, std::pair{w / 2, 1}, std::pair{w - 1, h / 2}, std::pair{2, h - 3}}) {
    SCOPED_TRACE(testing::Message() << "margin at " << x << ", " << y);
    EXPECT_EQ(at(plain, x, y)[3], 0) << "nothing drawn without the mark";
    const std::array<int, 4> mark = at(marked, x, y);
    EXPECT_EQ(mark[3], 255);
    for (int grey : {235, 60}) {
      int far = 0;
      for (int c = 0; c < 3; ++c)
        far = std::max(far, std::abs(mark[c] - grey));
      EXPECT_GE(far, 120) << "against grey " << grey;
    }
  }
  const std::array<int, 4> inside = at(marked, w / 2, h / 2);
  EXPECT_EQ(inside, (std::array<int, 4>{0x20, 0xc0, 0x40, 255})) << "the picture is not drawn over";
  gtk_widget_destroy(window);
}

TEST(HiddenEntries, AreThoseStartingWithADot)
{
  struct Case {
    const char *name;
    gboolean hidden;
  };
  for (const Case c : {Case{".hidden", TRUE}, Case{".", TRUE}, Case{"..", TRUE}, Case{"frames", FALSE},
                       Case{"a.b", FALSE}, Case{"", FALSE}, Case{" .x", FALSE}})
    EXPECT_EQ(browser::is_hidden(c.name), c.hidden) << "'" << c.name << "'";
}

}  // namespace

// On a screen GTK scales (run with GDK_SCALE=2), a thumbnail is made at the
// screen's pixels: one-pixel stripes of its picture survive, where a
// thumbnail enlarged from 80 pixels would show them grey, and the cell keeps
// its place in the layout.
TEST(HiDpiThumbnails, AreMadeAtTheScreensPixels)
{
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  GtkWidget *window = gtk_offscreen_window_new();
  const gint scale = gtk_widget_get_scale_factor(window);
  if (scale < 2) {
    gtk_widget_destroy(window);
    GTEST_SKIP() << "the screen is not scaled";
  }
  const gint side = 80 * scale;
  plugin::ObjectPtr<GdkPixbuf> stripes{gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, side, side)};
  for (gint y = 0; y < side; ++y)
    for (gint x = 0; x < side; ++x) {
      guchar *p = gdk_pixbuf_get_pixels(stripes.get()) + y * gdk_pixbuf_get_rowstride(stripes.get()) + 3 * x;
      p[0] = p[1] = p[2] = x % 2 ? 255 : 0;
    }
  GtkWidget *cell = browser::texture_thumbnail_new(stripes.get(), "stripes", record_press, nullptr);
  gtk_container_add(GTK_CONTAINER(window), cell);
  gtk_widget_show_all(window);
  while (gtk_events_pending())
    gtk_main_iteration();

  GdkPixbuf *shown = ui::thumbnail_shown(ui::pick_cell_thumbnail(cell));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(shown), side);
  const guchar *row = gdk_pixbuf_get_pixels(shown) + side / 2 * gdk_pixbuf_get_rowstride(shown);
  const int channels = gdk_pixbuf_get_n_channels(shown);
  EXPECT_LT(row[4 * channels], 30);
  EXPECT_GT(row[5 * channels], 225);
  GtkRequisition natural{};
  gtk_widget_get_preferred_size(ui::pick_cell_thumbnail(cell), nullptr, &natural);
  EXPECT_EQ(natural.width, 80 + 2 * ui::pick_cell_margin) << "the thumbnail takes 80 pixels of the layout";
  gtk_widget_destroy(window);
}
