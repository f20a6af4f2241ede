// The border texture browser as GTK builds it: pages, grid cells, captions,
// thumbnail sizes, and what a press hands to the plug-in.  Needs a display.
#include "texture_library.h"
#include "textures.h"
#include "frayedge_textures.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

gpointer last_pick = nullptr;
int presses = 0;

gboolean record_press(GtkWidget *, GdkEventButton *, gpointer pick)
{
  last_pick = pick;
  ++presses;
  return TRUE;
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
void press(GtkWidget *event_box, guint button)
{
  GdkEvent *event = gdk_event_new(GDK_BUTTON_PRESS);
  event->button.button = button;
  gboolean handled = FALSE;
  g_signal_emit_by_name(event_box, "button-press-event", event, &handled);
  gdk_event_free(event);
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
    g_list_free(parts);
  }
  // The last row holds frames 55 and 56 in its first two columns.
  EXPECT_EQ(grid[55].top, 18u);
  EXPECT_EQ(grid[55].left, 1u);

  // Any button, and every press of a double click, is a pick of that frame.
  GtkWidget *frame_14 = first_child(grid[13].widget);
  press(frame_14, 1);
  EXPECT_EQ(last_pick, &textures[13]);
  press(first_child(grid[0].widget), 3);
  press(first_child(grid[0].widget), 3);
  EXPECT_EQ(last_pick, &textures[0]);
  EXPECT_EQ(presses, 3);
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
  for (const Cell &cell : grid)
    expect_thumbnail(cell.widget);
  press(grid[6].widget, 1);
  EXPECT_EQ(last_pick, masks[6]);
}

TEST_F(TextureBrowser, UnreadablePictureStillGivesAPressableCell)
{
  GtkWidget *cell = browser::texture_thumbnail_new(nullptr, record_press, GINT_TO_POINTER(7));
  g_object_ref_sink(cell);
  EXPECT_EQ(gtk_image_get_pixbuf(GTK_IMAGE(first_child(cell))), nullptr);
  press(cell, 1);
  EXPECT_EQ(last_pick, GINT_TO_POINTER(7));
  g_object_unref(cell);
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
