#include "pick_cell.h"

#include <algorithm>
#include <vector>

namespace ui {

namespace {

// What a cell keeps on its widget: its handler, its pick and its mark.
constexpr char handler_key[] = "prettle-pick-handler";
constexpr char pick_key[] = "prettle-pick";
constexpr char current_key[] = "prettle-pick-current";
// What a grid keeps: the cell that had the focus last.
constexpr char last_focus_key[] = "prettle-pick-last-focus";
// The device-pixel picture thumbnail_show put into an image as a surface.
constexpr char shown_data[] = "prettle-thumbnail-shown";

// The mark's colour: a blue that stands out alike from the light and the
// dark greys of GIMP's themes (rgb(235,235,235) and rgb(60,60,60) behind
// the pages), which name no colour of their own for a selection; GTK's dark
// theme's selection blue is too dark on GIMP's dark grey.
constexpr GdkRGBA mark_blue = {0x35 / 255.0, 0x84 / 255.0, 0xe4 / 255.0, 1.0};

void pick(GtkWidget *cell)
{
  auto handler = reinterpret_cast<PickHandler>(g_object_get_data(G_OBJECT(cell), handler_key));
  if (handler)
    handler(cell, g_object_get_data(G_OBJECT(cell), pick_key));
}

gboolean cell_pressed(GtkWidget *cell, GdkEventButton *event, gpointer)
{
  // A double click arrives as press, press, double press: one pick per
  // click.
  if (event->type == GDK_BUTTON_PRESS)
    pick(cell);
  return TRUE;
}

bool takes_focus(GtkWidget *cell)
{
  return gtk_widget_is_sensitive(cell) && gtk_widget_is_visible(cell) && gtk_widget_get_can_focus(cell);
}

void collect_cells(GtkWidget *widget, std::vector<GtkWidget *> &cells)
{
  if (is_pick_cell(widget)) {
    cells.push_back(widget);
    return;
  }
  if (!GTK_IS_CONTAINER(widget))
    return;
  GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList *child = children; child; child = child->next)
    collect_cells(GTK_WIDGET(child->data), cells);
  g_list_free(children);
}

GtkWidget *first_cell_in(GtkWidget *widget)
{
  const std::vector<GtkWidget *> cells = pick_cells_in(widget);
  return cells.empty() ? nullptr : cells.front();
}

// The grid (a GtkTable or GtkGrid) a cell lies in, or nullptr.
GtkWidget *grid_around(GtkWidget *cell)
{
  GtkWidget *grid = gtk_widget_get_parent(cell);
  while (grid && !gtk_container_class_find_child_property(G_OBJECT_GET_CLASS(grid), "left-attach"))
    grid = gtk_widget_get_parent(grid);
  return grid;
}

struct Place {
  guint left, top;
  GtkWidget *cell;
};

// The cells of the grid (a GtkTable or GtkGrid) that `cell` lies in, by
// rows and then columns, and the index of `cell` among them; empty when
// the cell lies in no grid.
std::vector<Place> grid_of(GtkWidget *cell, std::size_t &index)
{
  GtkWidget *grid = grid_around(cell);
  std::vector<Place> places;
  if (!grid)
    return places;
  GList *children = gtk_container_get_children(GTK_CONTAINER(grid));
  for (GList *child = children; child; child = child->next) {
    Place place{0, 0, first_cell_in(GTK_WIDGET(child->data))};
    if (!place.cell)
      continue;
    gtk_container_child_get(GTK_CONTAINER(grid), GTK_WIDGET(child->data), "left-attach", &place.left, "top-attach",
                            &place.top, nullptr);
    places.push_back(place);
  }
  g_list_free(children);
  std::sort(places.begin(), places.end(),
            [](const Place &a, const Place &b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
  index = std::size_t(std::find_if(places.begin(), places.end(), [cell](const Place &p) { return p.cell == cell; }) -
                      places.begin());
  return places;
}

// The cell the key moves the focus to from `cell`, or nullptr.
GtkWidget *neighbour(GtkWidget *cell, guint key)
{
  std::size_t index = 0;
  const std::vector<Place> places = grid_of(cell, index);
  if (index >= places.size())
    return nullptr;
  const auto n = std::ptrdiff_t(places.size());
  auto first_from = [&](std::ptrdiff_t start, std::ptrdiff_t step, bool same_column) -> GtkWidget * {
    for (std::ptrdiff_t i = start; i >= 0 && i < n; i += step) {
      const Place &place = places[std::size_t(i)];
      if ((!same_column || place.left == places[index].left) && takes_focus(place.cell))
        return place.cell;
    }
    return nullptr;
  };
  const auto here = std::ptrdiff_t(index);
  switch (key) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return first_from(here - 1, -1, false);
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return first_from(here + 1, 1, false);
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      return first_from(here - 1, -1, true);
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      return first_from(here + 1, 1, true);
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      return first_from(0, 1, false);
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
      return first_from(n - 1, -1, false);
    default:
      return nullptr;
  }
}

bool moves(guint key)
{
  for (guint k : {GDK_KEY_Left, GDK_KEY_KP_Left, GDK_KEY_Right, GDK_KEY_KP_Right, GDK_KEY_Up, GDK_KEY_KP_Up,
                  GDK_KEY_Down, GDK_KEY_KP_Down, GDK_KEY_Home, GDK_KEY_KP_Home, GDK_KEY_End, GDK_KEY_KP_End})
    if (key == k)
      return true;
  return false;
}

gboolean cell_key(GtkWidget *cell, GdkEventKey *event, gpointer)
{
  // Shortcuts with Ctrl or Alt are the window's.
  if ((event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) != 0)
    return FALSE;
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      pick(cell);
      return TRUE;
    default:
      break;
  }
  if (!moves(event->keyval))
    return FALSE;
  // At the grid's ends the focus stays, as in GIMP's own grids.
  if (GtkWidget *next = neighbour(cell, event->keyval))
    gtk_widget_grab_focus(next);
  return TRUE;
}


// The thumbnail's picture with the margin around it, in the cell's
// coordinates: the cell takes all the width its grid gives it (a click
// anywhere in it picks), and the picture lies in its middle.
GdkRectangle picture_area(GtkWidget *cell)
{
  GtkWidget *image = pick_cell_thumbnail(cell);
  gint w = 0, h = 0;
  gtk_widget_get_size_request(image, &w, &h);
  if (GdkPixbuf *pixbuf = thumbnail_shown(image)) {
    const gint scale = gtk_image_get_storage_type(GTK_IMAGE(image)) == GTK_IMAGE_SURFACE
                           ? std::max(1, gtk_widget_get_scale_factor(image))
                           : 1;
    w = gdk_pixbuf_get_width(pixbuf) / scale;
    h = gdk_pixbuf_get_height(pixbuf) / scale;
  }
  const gint cell_w = gtk_widget_get_allocated_width(cell), cell_h = gtk_widget_get_allocated_height(cell);
  w = std::min(std::max(w, 0) + 2 * pick_cell_margin, cell_w);
  h = std::min(std::max(h, 0) + 2 * pick_cell_margin, cell_h);
  return {(cell_w - w) / 2, (cell_h - h) / 2, w, h};
}

// The mark under the thumbnail: the margin around its picture filled with
// the mark's colour, a frame around the picture.
gboolean draw_mark(GtkWidget *cell, cairo_t *cr, gpointer)
{
  if (!pick_cell_is_current(cell))
    return FALSE;
  const GdkRectangle area = picture_area(cell);
  gdk_cairo_set_source_rgba(cr, &mark_blue);
  cairo_rectangle(cr, area.x, area.y, area.width, area.height);
  cairo_fill(cr);
  return FALSE;
}

// The focus over it: a dashed line of the text's colour in the margin, which
// shows on the theme's background and on the mark.
gboolean draw_focus(GtkWidget *cell, cairo_t *cr, gpointer)
{
  if (!gtk_widget_has_visible_focus(cell))
    return FALSE;
  GtkStyleContext *context = gtk_widget_get_style_context(cell);
  GdkRGBA colour;
  gtk_style_context_get_color(context, gtk_style_context_get_state(context), &colour);
  colour.alpha = 1.0;
  gdk_cairo_set_source_rgba(cr, &colour);
  const double dashes[] = {3.0, 2.0};
  cairo_set_dash(cr, dashes, 2, 0);
  cairo_set_line_width(cr, 1.0);
  const GdkRectangle area = picture_area(cell);
  cairo_rectangle(cr, area.x + 0.5, area.y + 0.5, area.width - 1.0, area.height - 1.0);
  cairo_stroke(cr);
  return FALSE;
}

gboolean redraw(GtkWidget *cell, GdkEvent *, gpointer)
{
  gtk_widget_queue_draw(cell);
  return FALSE;
}

// Remembers the cell in its grid, and scrolls the grid's page so that the
// whole of its place shows, caption and all (GTK itself shows the cell).
void focused(GtkWidget *cell, gpointer)
{
  GtkWidget *grid = grid_around(cell);
  if (!grid)
    return;
  g_object_set_data(G_OBJECT(grid), last_focus_key, cell);
  GtkWidget *item = cell;
  while (gtk_widget_get_parent(item) != grid)
    item = gtk_widget_get_parent(item);
  if (GtkAdjustment *scroll = gtk_container_get_focus_vadjustment(GTK_CONTAINER(grid))) {
    GtkAllocation place;
    gtk_widget_get_allocation(item, &place);
    gtk_adjustment_clamp_page(scroll, place.y, place.y + place.height);
  }
}

// The grid is one stop of the dialog's Tab chain, as GIMP's own grids are:
// Tab comes in at the current pick's cell (else the cell last focused,
// else the first) and goes on out of the grid; the arrow keys move inside.
gboolean grid_focus(GtkWidget *grid, GtkDirectionType, gpointer)
{
  GtkWidget *focus = gtk_widget_get_toplevel(grid);
  focus = GTK_IS_WINDOW(focus) ? gtk_window_get_focus(GTK_WINDOW(focus)) : nullptr;
  if (focus && gtk_widget_is_ancestor(focus, grid)) {
    // Out of the grid: no other cell of it is tried.
    g_signal_stop_emission_by_name(grid, "focus");
    return FALSE;
  }
  const std::vector<GtkWidget *> cells = pick_cells_in(grid);
  GtkWidget *target = nullptr;
  for (GtkWidget *cell : cells)
    if (!target && pick_cell_is_current(cell) && takes_focus(cell))
      target = cell;
  auto *last = static_cast<GtkWidget *>(g_object_get_data(G_OBJECT(grid), last_focus_key));
  if (!target && last && std::find(cells.begin(), cells.end(), last) != cells.end() && takes_focus(last))
    target = last;
  std::size_t index = 0;
  if (!target && !cells.empty())
    for (const Place &place : grid_of(cells.front(), index))
      if (!target && takes_focus(place.cell))
        target = place.cell;
  if (!target) {
    g_signal_stop_emission_by_name(grid, "focus");
    return FALSE;
  }
  gtk_widget_grab_focus(target);
  return TRUE;
}

}  // namespace

GtkWidget *pick_cell_new(GtkWidget *thumbnail, const char *name, PickHandler handler, gpointer pick)
{
  GtkWidget *cell = gtk_event_box_new();
  gtk_widget_set_can_focus(cell, TRUE);
  // The event box leaves its border width out of its size; the thumbnail's
  // margins are counted.
  gtk_widget_set_margin_start(thumbnail, pick_cell_margin);
  gtk_widget_set_margin_end(thumbnail, pick_cell_margin);
  gtk_widget_set_margin_top(thumbnail, pick_cell_margin);
  gtk_widget_set_margin_bottom(thumbnail, pick_cell_margin);
  gtk_container_add(GTK_CONTAINER(cell), thumbnail);
  gtk_widget_show(thumbnail);
  g_object_set_data(G_OBJECT(cell), handler_key, reinterpret_cast<gpointer>(handler));
  g_object_set_data(G_OBJECT(cell), pick_key, pick);
  g_signal_connect(cell, "button-press-event", G_CALLBACK(cell_pressed), nullptr);
  g_signal_connect(cell, "key-press-event", G_CALLBACK(cell_key), nullptr);
  g_signal_connect(cell, "draw", G_CALLBACK(draw_mark), nullptr);
  g_signal_connect_after(cell, "draw", G_CALLBACK(draw_focus), nullptr);
  g_signal_connect(cell, "grab-focus", G_CALLBACK(focused), nullptr);
  g_signal_connect(cell, "focus-in-event", G_CALLBACK(redraw), nullptr);
  g_signal_connect(cell, "focus-out-event", G_CALLBACK(redraw), nullptr);
  AtkObject *accessible = gtk_widget_get_accessible(cell);
  atk_object_set_role(accessible, ATK_ROLE_PUSH_BUTTON);
  if (name)
    atk_object_set_name(accessible, name);
  return cell;
}

void pick_grid_init(GtkWidget *grid)
{
  g_signal_connect(grid, "focus", G_CALLBACK(grid_focus), nullptr);
}

GtkWidget *captioned_cell_new(GtkWidget *cell, const char *caption, bool ellipsize)
{
  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  gtk_box_pack_start(GTK_BOX(box), cell, FALSE, FALSE, 0);
  gtk_widget_show(cell);
  GtkWidget *text = gtk_label_new(caption);
  gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);
  // The captions of neighbouring cells keep apart as their thumbnails do.
  gtk_widget_set_margin_start(text, pick_cell_margin);
  gtk_widget_set_margin_end(text, pick_cell_margin);
  if (ellipsize) {
    gtk_label_set_ellipsize(GTK_LABEL(text), PANGO_ELLIPSIZE_END);
    // As wide as the thumbnail at most, whatever the name.
    gtk_label_set_width_chars(GTK_LABEL(text), 1);
    gtk_label_set_max_width_chars(GTK_LABEL(text), 1);
    gtk_widget_set_tooltip_text(box, caption);
  }
  gtk_box_pack_start(GTK_BOX(box), text, FALSE, FALSE, 0);
  gtk_widget_show(text);
  return box;
}

gint device_pixels(GtkWidget *widget, gint size)
{
  return size * std::max(1, gtk_widget_get_scale_factor(widget));
}

void thumbnail_show(GtkWidget *image, GdkPixbuf *pixbuf)
{
  const gint scale = std::max(1, gtk_widget_get_scale_factor(image));
  if (!pixbuf || scale == 1) {
    g_object_set_data(G_OBJECT(image), shown_data, nullptr);
    gtk_image_set_from_pixbuf(GTK_IMAGE(image), pixbuf);
    return;
  }
  g_object_set_data_full(G_OBJECT(image), shown_data, g_object_ref(pixbuf), g_object_unref);
  cairo_surface_t *surface = gdk_cairo_surface_create_from_pixbuf(pixbuf, scale, nullptr);
  gtk_image_set_from_surface(GTK_IMAGE(image), surface);
  cairo_surface_destroy(surface);
}

GdkPixbuf *thumbnail_shown(GtkWidget *image)
{
  if (!GTK_IS_IMAGE(image))
    return nullptr;
  if (gtk_image_get_storage_type(GTK_IMAGE(image)) == GTK_IMAGE_PIXBUF)
    return gtk_image_get_pixbuf(GTK_IMAGE(image));
  if (gtk_image_get_storage_type(GTK_IMAGE(image)) == GTK_IMAGE_SURFACE)
    return static_cast<GdkPixbuf *>(g_object_get_data(G_OBJECT(image), shown_data));
  return nullptr;
}

GtkWidget *pick_cell_thumbnail(GtkWidget *cell)
{
  return gtk_bin_get_child(GTK_BIN(cell));
}

bool is_pick_cell(GtkWidget *widget)
{
  return GTK_IS_EVENT_BOX(widget) && g_object_get_data(G_OBJECT(widget), handler_key) != nullptr;
}

gpointer pick_cell_pick(GtkWidget *cell)
{
  return g_object_get_data(G_OBJECT(cell), pick_key);
}

void pick_cell_set_current(GtkWidget *cell, bool current)
{
  if (pick_cell_is_current(cell) == current)
    return;
  g_object_set_data(G_OBJECT(cell), current_key, GINT_TO_POINTER(current));
  gtk_widget_queue_draw(cell);
}

bool pick_cell_is_current(GtkWidget *cell)
{
  return g_object_get_data(G_OBJECT(cell), current_key) != nullptr;
}

std::vector<GtkWidget *> pick_cells_in(GtkWidget *root)
{
  std::vector<GtkWidget *> cells;
  collect_cells(root, cells);
  return cells;
}

void mark_current(GtkWidget *root, const std::function<bool(gpointer pick)> &is_current)
{
  for (GtkWidget *cell : pick_cells_in(root))
    pick_cell_set_current(cell, is_current(pick_cell_pick(cell)));
}

}  // namespace ui
