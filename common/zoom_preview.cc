#include "zoom_preview.h"

#include <libgimp/gimpui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include "scheduler.h"
#include "work_copy.h"

namespace ui {

namespace {

constexpr char state_data[] = "prettle-zoom-preview";

struct SurfaceDeleter {
  void operator()(cairo_surface_t *surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// A press that moves farther than this (in screen pixels) pans instead of
// showing the photo as it was; one that starts this near the divider moves it.
constexpr double drag_threshold = 4.0;
constexpr double divider_reach = 6.0;
// The side of the small checks under transparency, as GIMP's small checks,
// and their two greys.  Around the picture the dialog's own background
// shows.
constexpr int check_size = 4;
constexpr double check_dark = 0.4, check_light = 0.6;

struct ZoomLevel {
  Zoom zoom;
  double magnification;  // device pixels per canvas pixel
  const char *id;
};
constexpr std::array<ZoomLevel, 4> zoom_levels = {{
    {Zoom::fit, 0.0, "fit"},
    {Zoom::percent_50, 0.5, "50"},
    {Zoom::percent_100, 1.0, "100"},
    {Zoom::percent_200, 2.0, "200"},
}};

const ZoomLevel &level_of(Zoom zoom)
{
  return zoom_levels[std::size_t(zoom)];
}

// A rendered region of the canvas, of the result as it stood at
// `generation`.  A render that failed leaves its area without a surface:
// the stand-in shows there rather than asking again.
struct Region {
  GeglRectangle area{};
  SurfacePtr surface;
  std::uint64_t generation = 0;
  bool done = false;
};

enum class Drag { none, press, pan, divider };

struct Preview {
  GtkWidget *box = nullptr;
  GtkWidget *canvas = nullptr;
  GtkWidget *hbar = nullptr;
  GtkWidget *vbar = nullptr;
  GtkWidget *zoom_combo = nullptr;
  GtkWidget *split_check = nullptr;
  GtkAdjustment *hadj = nullptr;
  GtkAdjustment *vadj = nullptr;
  GtkWidget *window = nullptr;

  // The fitted pictures: the first shown (the photo as it was) and the
  // latest, as given and as surfaces to draw.
  plugin::ObjectPtr<GdkPixbuf> before_pixbuf, after_pixbuf;
  SurfacePtr before_fit, after_fit;
  bool held = false;

  Zoom zoom = Zoom::fit;
  bool split = false;
  double split_at = 0.5;

  // The full-size canvas: the renderer's, or else the photo's size.
  gint canvas_width = 0, canvas_height = 0;
  Scheduler *scheduler = nullptr;
  FullSizeView view;
  std::uint64_t generation = 1;
  Region after, before;
  bool render_queued = false;
  // Queued pieces find the preview through this; it is emptied when the
  // preview goes.
  std::shared_ptr<Preview *> self = std::make_shared<Preview *>(this);
  std::function<void(Zoom)> zoom_changed;

  Drag drag = Drag::none;
  const char *cursor = nullptr;
  double press_x = 0, press_y = 0, press_h = 0, press_v = 0;

  ~Preview() { *self = nullptr; }
};

Preview *state_of(GtkWidget *preview)
{
  return static_cast<Preview *>(g_object_get_data(G_OBJECT(preview), state_data));
}

bool has_renderer(const Preview &p)
{
  return p.scheduler && p.view.after;
}

SurfacePtr surface_of(GdkPixbuf *pixbuf)
{
  if (!pixbuf)
    return nullptr;
  SurfacePtr surface{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, gdk_pixbuf_get_width(pixbuf),
                                                gdk_pixbuf_get_height(pixbuf))};
  cairo_t *cr = cairo_create(surface.get());
  gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  return surface;
}

int surface_width(const SurfacePtr &surface)
{
  return cairo_image_surface_get_width(surface.get());
}

int surface_height(const SurfacePtr &surface)
{
  return cairo_image_surface_get_height(surface.get());
}

// --- geometry, in device pixels -------------------------------------------------

struct Room {
  double width, height;  // device pixels
  int scale;             // device pixels per logical pixel
};

Room room_of(const Preview &p)
{
  const int scale = std::max(1, gtk_widget_get_scale_factor(p.canvas));
  return {double(gtk_widget_get_allocated_width(p.canvas) * scale),
          double(gtk_widget_get_allocated_height(p.canvas) * scale), scale};
}

// The canvas, at least one pixel, as the fitted picture gives it while no
// size is known.
std::pair<int, int> canvas_size(const Preview &p)
{
  if (p.canvas_width > 0 && p.canvas_height > 0)
    return {p.canvas_width, p.canvas_height};
  if (p.after_fit)
    return {surface_width(p.after_fit), surface_height(p.after_fit)};
  return {1, 1};
}

// Where a fitted picture lies in the room: its scale and top left.
struct Fitted {
  double scale, x, y;
};

Fitted fitted_in(const Room &room, const SurfacePtr &surface)
{
  const double w = surface_width(surface), h = surface_height(surface);
  const double scale = std::min(room.width / w, room.height / h);
  return {scale, std::floor((room.width - w * scale) / 2), std::floor((room.height - h * scale) / 2)};
}

// At a zoom: the canvas's pixels in view, and the device pixel where the
// canvas's (0, 0) lands (centred where the canvas is narrower than the room).
struct Zoomed {
  double magnification;
  GeglRectangle visible;
  double origin_x, origin_y;
};

Zoomed zoomed_in(const Preview &p, const Room &room)
{
  const double m = level_of(p.zoom).magnification;
  const auto [cw, ch] = canvas_size(p);
  const int vw = std::min(cw, int(std::ceil(room.width / m)));
  const int vh = std::min(ch, int(std::ceil(room.height / m)));
  const int left = std::clamp(int(gtk_adjustment_get_value(p.hadj)), 0, cw - vw);
  const int top = std::clamp(int(gtk_adjustment_get_value(p.vadj)), 0, ch - vh);
  const double ox = std::max(0.0, std::floor((room.width - cw * m) / 2));
  const double oy = std::max(0.0, std::floor((room.height - ch * m) / 2));
  return {m, {left, top, vw, vh}, ox - left * m, oy - top * m};
}

// The canvas point under a device point.
std::pair<double, double> canvas_point(const Preview &p, double x, double y)
{
  const Room room = room_of(p);
  const auto [cw, ch] = canvas_size(p);
  if (p.zoom == Zoom::fit) {
    if (!p.after_fit)
      return {cw / 2.0, ch / 2.0};
    const Fitted fit = fitted_in(room, p.after_fit);
    return {(x - fit.x) / fit.scale * cw / surface_width(p.after_fit),
            (y - fit.y) / fit.scale * ch / surface_height(p.after_fit)};
  }
  const Zoomed z = zoomed_in(p, room);
  return {(x - z.origin_x) / z.magnification, (y - z.origin_y) / z.magnification};
}

bool covers(const GeglRectangle &outer, const GeglRectangle &inner)
{
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// --- drawing ----------------------------------------------------------------------

void paint_checks(cairo_t *cr, double x, double y, double width, double height)
{
  cairo_save(cr);
  cairo_rectangle(cr, x, y, width, height);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, check_light, check_light, check_light);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, check_dark, check_dark, check_dark);
  for (double row = 0; row * check_size < height; ++row)
    for (double column = std::fmod(row, 2.0); column * check_size < width; column += 2)
      cairo_rectangle(cr, x + column * check_size, y + row * check_size, check_size, check_size);
  cairo_fill(cr);
  cairo_restore(cr);
}

// `surface` drawn scaled by `scale` with its top left at (x, y).  Enlarged
// pixels stay square; at 1:1 the pixels are copied as they are.
void paint_surface(cairo_t *cr, cairo_surface_t *surface, double x, double y, double scale, bool crisp)
{
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr),
                           scale == 1.0 || crisp ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
  cairo_fill(cr);
  cairo_restore(cr);
}

// One side of the picture (the result, or the photo as it was) at a zoom:
// its render where one covers the view, else its fitted picture enlarged.
void paint_zoomed_side(cairo_t *cr, const Preview &p, const Zoomed &z, bool before)
{
  const Region &region = before ? p.before : p.after;
  const auto [cw, ch] = canvas_size(p);
  const double m = z.magnification;
  paint_checks(cr, z.origin_x + z.visible.x * m, z.origin_y + z.visible.y * m, z.visible.width * m,
               z.visible.height * m);
  if (region.surface && covers(region.area, z.visible)) {
    paint_surface(cr, region.surface.get(), z.origin_x + region.area.x * m, z.origin_y + region.area.y * m, m,
                  m > 1.0);
    return;
  }
  const SurfacePtr &fit = before ? p.before_fit : p.after_fit;
  if (!fit)
    return;
  cairo_save(cr);
  cairo_rectangle(cr, z.origin_x + z.visible.x * m, z.origin_y + z.visible.y * m, z.visible.width * m,
                  z.visible.height * m);
  cairo_clip(cr);
  cairo_translate(cr, z.origin_x, z.origin_y);
  cairo_scale(cr, m * cw / surface_width(fit), m * ch / surface_height(fit));
  cairo_set_source_surface(cr, fit.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
}

void paint_fitted_side(cairo_t *cr, const Room &room, const SurfacePtr &fit)
{
  if (!fit)
    return;
  const Fitted f = fitted_in(room, fit);
  paint_surface(cr, fit.get(), f.x, f.y, f.scale, false);
}

double divider_x(const Preview &p, const Room &room)
{
  return std::round(room.width * p.split_at);
}

// The whole picture, in device pixels: `cr` draws in them.
void paint(cairo_t *cr, const Preview &p, const Room &room)
{
  const bool zoomed = p.zoom != Zoom::fit;
  const Zoomed z = zoomed ? zoomed_in(p, room) : Zoomed{};
  auto side = [&](bool before) {
    if (zoomed)
      paint_zoomed_side(cr, p, z, before);
    else
      paint_fitted_side(cr, room, before ? p.before_fit : p.after_fit);
  };
  if (p.held || !p.split) {
    side(p.held && p.before_fit);
    return;
  }
  const double at = divider_x(p, room);
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, at, room.height);
  cairo_clip(cr);
  side(true);
  cairo_restore(cr);
  cairo_save(cr);
  cairo_rectangle(cr, at, 0, room.width - at, room.height);
  cairo_clip(cr);
  side(false);
  cairo_restore(cr);
  // A light line with dark edges, seen on any picture.
  const double line = room.scale;
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  cairo_rectangle(cr, at - 2 * line, 0, 4 * line, room.height);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.95, 0.95, 0.95);
  cairo_rectangle(cr, at - line, 0, 2 * line, room.height);
  cairo_fill(cr);
}

gboolean canvas_draw(GtkWidget *, cairo_t *cr, gpointer data)
{
  const Preview &p = *static_cast<Preview *>(data);
  const Room room = room_of(p);
  cairo_save(cr);
  cairo_scale(cr, 1.0 / room.scale, 1.0 / room.scale);
  paint(cr, p, room);
  cairo_restore(cr);
  return TRUE;
}

// --- renders ----------------------------------------------------------------------

bool needs_after(const Preview &p, const GeglRectangle &visible)
{
  return !(p.after.done && p.after.generation == p.generation && covers(p.after.area, visible));
}

bool needs_before(const Preview &p, const GeglRectangle &visible)
{
  return (p.split || p.held) && p.view.before && !(p.before.done && covers(p.before.area, visible));
}

bool renders_now(const Preview &p)
{
  return p.zoom != Zoom::fit && has_renderer(p) && gtk_widget_get_allocated_width(p.canvas) > 1;
}

// One render, of the view and its margin, for the side that needs it most;
// true while a side still needs one.
bool render_step(Preview &p)
{
  if (!renders_now(p))
    return false;
  const Zoomed z = zoomed_in(p, room_of(p));
  const GeglRectangle &visible = z.visible;
  const bool after = needs_after(p, visible);
  if (!after && !needs_before(p, visible))
    return false;
  const auto [cw, ch] = canvas_size(p);
  // A margin of a quarter of the view on each side renders 2.25 times the
  // view, so that small pans need no render: where the view asks for it.
  const bool margin = after ? p.view.after_margin : true;
  const int mx = margin ? visible.width / 4 : 0, my = margin ? visible.height / 4 : 0;
  const int x0 = std::max(0, visible.x - mx), y0 = std::max(0, visible.y - my);
  const int x1 = std::min(cw, visible.x + visible.width + mx), y1 = std::min(ch, visible.y + visible.height + my);
  const GeglRectangle area{x0, y0, x1 - x0, y1 - y0};
  const AreaRenderer &renderer = after ? p.view.after : p.view.before;
  plugin::ObjectPtr<GdkPixbuf> pixbuf = renderer(area);
  Region &region = after ? p.after : p.before;
  region.area = area;
  region.generation = p.generation;
  region.done = true;
  region.surface = pixbuf && gdk_pixbuf_get_width(pixbuf.get()) == area.width &&
                           gdk_pixbuf_get_height(pixbuf.get()) == area.height
                       ? surface_of(pixbuf.get())
                       : nullptr;
  gtk_widget_queue_draw(p.canvas);
  return needs_after(p, visible) || needs_before(p, visible);
}

// Asks for a render of the view, unless one is queued: that one renders the
// newest view when it runs.
void want_renders(Preview &p)
{
  if (p.render_queued || !renders_now(p))
    return;
  const Zoomed z = zoomed_in(p, room_of(p));
  if (!needs_after(p, z.visible) && !needs_before(p, z.visible))
    return;
  p.render_queued = true;
  p.scheduler->add(Lane::view, "preview: region in view", PieceCall([self = p.self] {
                     Preview *preview = *self;
                     if (!preview)
                       return Left::nothing;
                     if (render_step(*preview))
                       return Left::again;
                     preview->render_queued = false;
                     return Left::nothing;
                   }));
}

// The window has gone: so have the renderers' dialog and its scheduler.
void forget_renderer(Preview &p)
{
  p.scheduler = nullptr;
  p.view = {};
  p.render_queued = false;
  p.zoom_changed = nullptr;
}

// --- zoom and pan -----------------------------------------------------------------

void show_scrollbar(GtkWidget *bar, bool shown)
{
  if (shown)
    gtk_widget_show(bar);
  else
    gtk_widget_hide(bar);
}

// The adjustments follow the zoom and the room: in canvas pixels, a page
// of the view's size.
void update_adjustments(Preview &p)
{
  const Room room = room_of(p);
  const auto [cw, ch] = canvas_size(p);
  const bool zoomed = p.zoom != Zoom::fit;
  const double m = zoomed ? level_of(p.zoom).magnification : 1.0;
  const double vw = zoomed ? std::min<double>(cw, std::ceil(room.width / m)) : cw;
  const double vh = zoomed ? std::min<double>(ch, std::ceil(room.height / m)) : ch;
  auto set = [](GtkAdjustment *adjustment, double upper, double page) {
    const double value = std::clamp(std::round(gtk_adjustment_get_value(adjustment)), 0.0, upper - page);
    gtk_adjustment_configure(adjustment, value, 0, upper, std::max(1.0, page / 10), std::max(1.0, page * 0.9),
                             page);
  };
  g_object_freeze_notify(G_OBJECT(p.hadj));
  g_object_freeze_notify(G_OBJECT(p.vadj));
  set(p.hadj, cw, vw);
  set(p.vadj, ch, vh);
  g_object_thaw_notify(G_OBJECT(p.hadj));
  g_object_thaw_notify(G_OBJECT(p.vadj));
  show_scrollbar(p.hbar, zoomed && vw < cw);
  show_scrollbar(p.vbar, zoomed && vh < ch);
}

void scroll_to(Preview &p, double x, double y)
{
  gtk_adjustment_set_value(p.hadj, std::round(x));
  gtk_adjustment_set_value(p.vadj, std::round(y));
}

// A new zoom keeps the canvas point under the device point (x, y) there.
void set_zoom(Preview &p, Zoom zoom, double x, double y)
{
  if (zoom == p.zoom)
    return;
  const auto [cx, cy] = canvas_point(p, x, y);
  p.zoom = zoom;
  g_signal_handlers_block_matched(p.zoom_combo, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &p);
  gtk_combo_box_set_active_id(GTK_COMBO_BOX(p.zoom_combo), level_of(zoom).id);
  g_signal_handlers_unblock_matched(p.zoom_combo, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &p);
  update_adjustments(p);
  if (zoom != Zoom::fit) {
    const double m = level_of(zoom).magnification;
    scroll_to(p, cx - x / m, cy - y / m);
  }
  gtk_widget_queue_draw(p.canvas);
  if (p.zoom_changed)
    p.zoom_changed(zoom);
  want_renders(p);
}

void set_zoom_at_centre(Preview &p, Zoom zoom)
{
  const Room room = room_of(p);
  set_zoom(p, zoom, room.width / 2, room.height / 2);
}

Zoom stepped(Zoom zoom, int step)
{
  return Zoom(std::clamp(int(zoom) + step, int(Zoom::fit), int(Zoom::percent_200)));
}

void adjustment_changed(GtkAdjustment *, gpointer data)
{
  auto &p = *static_cast<Preview *>(data);
  gtk_widget_queue_draw(p.canvas);
  want_renders(p);
}

void canvas_allocated(GtkWidget *, GdkRectangle *, gpointer data)
{
  auto &p = *static_cast<Preview *>(data);
  update_adjustments(p);
  want_renders(p);
}

// --- the look back, the pointer and the keys --------------------------------------

void show_before(Preview &p, bool before)
{
  if (p.held == before)
    return;
  p.held = before;
  gtk_widget_queue_draw(p.canvas);
  want_renders(p);
}

bool near_divider(const Preview &p, double x)
{
  const Room room = room_of(p);
  return p.split && std::abs(x * room.scale - divider_x(p, room)) <= divider_reach * room.scale;
}

void set_cursor(Preview &p, const char *name)
{
  GdkWindow *window = gtk_widget_get_window(p.canvas);
  if (!window || g_strcmp0(p.cursor, name) == 0)
    return;
  p.cursor = name;
  plugin::ObjectPtr<GdkCursor> cursor{name ? gdk_cursor_new_from_name(gdk_window_get_display(window), name)
                                           : nullptr};
  gdk_window_set_cursor(window, cursor.get());
}

gboolean button_press(GtkWidget *, GdkEventButton *event, gpointer data)
{
  auto &p = *static_cast<Preview *>(data);
  if (event->type != GDK_BUTTON_PRESS)
    return TRUE;
  // Whoever presses here has found what the tooltip tells, and it would
  // cover the picture once the button is let go; it is back once the
  // pointer has left.
  gtk_widget_set_has_tooltip(p.canvas, FALSE);
  gtk_widget_set_has_tooltip(p.box, FALSE);
  p.press_x = event->x;
  p.press_y = event->y;
  p.press_h = gtk_adjustment_get_value(p.hadj);
  p.press_v = gtk_adjustment_get_value(p.vadj);
  if (event->button == 1 && near_divider(p, event->x)) {
    p.drag = Drag::divider;
  } else if (event->button == 1) {
    p.drag = Drag::press;
    show_before(p, true);
  } else if (event->button == 2) {
    p.drag = Drag::pan;
    set_cursor(p, "grabbing");
  }
  return TRUE;
}

gboolean button_release(GtkWidget *, GdkEventButton *event, gpointer data)
{
  auto &p = *static_cast<Preview *>(data);
  if (event->button == 1 || event->button == 2) {
    if (event->button == 1)
      show_before(p, false);
    p.drag = Drag::none;
    set_cursor(p, near_divider(p, event->x) ? "col-resize" : nullptr);
  }
  return TRUE;
}

gboolean motion(GtkWidget *, GdkEventMotion *event, gpointer data)
{
  auto &p = *static_cast<Preview *>(data);
  const double dx = event->x - p.press_x, dy = event->y - p.press_y;
  switch (p.drag) {
    case Drag::none:
      set_cursor(p, near_divider(p, event->x) ? "col-resize" : nullptr);
      break;
    case Drag::divider: {
      const double width = std::max(1, gtk_widget_get_allocated_width(p.canvas));
      p.split_at = std::clamp(event->x / width, 0.0, 1.0);
      gtk_widget_queue_draw(p.canvas);
      break;
    }
    case Drag::press:
      if (p.zoom == Zoom::fit || std::hypot(dx, dy) <= drag_threshold)
        break;
      p.drag = Drag::pan;
      show_before(p, false);
      set_cursor(p, "grabbing");
      [[fallthrough]];
    case Drag::pan: {
      if (p.zoom == Zoom::fit)
        break;
      const double per_pixel = room_of(p).scale / level_of(p.zoom).magnification;
      scroll_to(p, p.press_h - dx * per_pixel, p.press_v - dy * per_pixel);
      break;
    }
  }
  return TRUE;
}

gboolean scrolled(GtkWidget *, GdkEventScroll *event, gpointer data)
{
  auto &p = *static_cast<Preview *>(data);
  double dx = 0, dy = 0;
  switch (event->direction) {
    case GDK_SCROLL_UP: dy = -1; break;
    case GDK_SCROLL_DOWN: dy = 1; break;
    case GDK_SCROLL_LEFT: dx = -1; break;
    case GDK_SCROLL_RIGHT: dx = 1; break;
    case GDK_SCROLL_SMOOTH: dx = event->delta_x; dy = event->delta_y; break;
  }
  if (event->state & GDK_CONTROL_MASK) {
    if (dy != 0) {
      const int scale = room_of(p).scale;
      set_zoom(p, stepped(p.zoom, dy < 0 ? 1 : -1), event->x * scale, event->y * scale);
    }
    return TRUE;
  }
  if (p.zoom == Zoom::fit)
    return FALSE;
  if (event->state & GDK_SHIFT_MASK)
    std::swap(dx, dy);
  scroll_to(p, gtk_adjustment_get_value(p.hadj) + dx * gtk_adjustment_get_step_increment(p.hadj),
            gtk_adjustment_get_value(p.vadj) + dy * gtk_adjustment_get_step_increment(p.vadj));
  return TRUE;
}

// Whether the window's focus takes typed text: a key that could be typed
// is left to it.
bool typing_in(GtkWidget *window)
{
  GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(window));
  return GTK_IS_ENTRY(focus) && gtk_editable_get_editable(GTK_EDITABLE(focus));
}

// The keys are taken from the dialog before its focused widget sees them,
// except where they could be typed.  A backslash cannot be typed into a
// number; Shift and AltGr may be part of typing it on some keyboards; with
// Ctrl or Alt a key is another shortcut (but Shift+Ctrl+J).
gboolean window_key(GtkWidget *window, GdkEventKey *event, gpointer box)
{
  Preview *state = state_of(GTK_WIDGET(box));
  if (!state)
    return FALSE;
  Preview &p = *state;
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  const bool press = event->type == GDK_KEY_PRESS;
  if (modifiers == (GDK_SHIFT_MASK | GDK_CONTROL_MASK) && gdk_keyval_to_upper(event->keyval) == zoom_fit_key) {
    if (press)
      set_zoom_at_centre(p, Zoom::fit);
    return TRUE;
  }
  if ((event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) != 0)
    return FALSE;
  GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(window));
  if (event->keyval == before_key) {
    if (typing_in(window) && !GTK_IS_SPIN_BUTTON(focus))
      return FALSE;
    show_before(p, press);
    return TRUE;
  }
  int step = 0;
  Zoom zoom = p.zoom;
  switch (event->keyval) {
    case GDK_KEY_1: case GDK_KEY_KP_1: zoom = Zoom::percent_100; break;
    case GDK_KEY_2: case GDK_KEY_KP_2: zoom = Zoom::percent_200; break;
    case GDK_KEY_minus: case GDK_KEY_KP_Subtract: step = -1; break;
    case GDK_KEY_plus: case GDK_KEY_equal: case GDK_KEY_KP_Add: step = 1; break;
    default: return FALSE;
  }
  if (typing_in(window))
    return FALSE;
  if (press)
    set_zoom_at_centre(p, step != 0 ? stepped(p.zoom, step) : zoom);
  return TRUE;
}

void hierarchy_changed(GtkWidget *box, GtkWidget *, gpointer data)
{
  auto &p = *static_cast<Preview *>(data);
  GtkWidget *window = gtk_widget_get_toplevel(box);
  if (!GTK_IS_WINDOW(window) || p.window == window)
    return;
  p.window = window;
  g_signal_connect_object(window, "key-press-event", G_CALLBACK(window_key), box, GConnectFlags(0));
  g_signal_connect_object(window, "key-release-event", G_CALLBACK(window_key), box, GConnectFlags(0));
  // The window's own handlers (connected before, when it was made) have
  // deleted the dialog that the renderers and the scheduler belong to.
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget *, gpointer preview) {
                     if (Preview *state = state_of(GTK_WIDGET(preview)))
                       forget_renderer(*state);
                   }),
                   box);
  g_signal_connect_object(box, "destroy", G_CALLBACK(+[](GtkWidget *widget, gpointer toplevel) {
                            g_signal_handlers_disconnect_by_data(toplevel, widget);
                          }),
                          window, GConnectFlags(0));
}

GtkWidget *zoom_row_new(Preview &p)
{
  GtkWidget *row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GtkWidget *label = gtk_label_new_with_mnemonic(_("_Zoom:"));
  gtk_box_pack_start(GTK_BOX(row), label, FALSE, FALSE, 0);
  p.zoom_combo = gtk_combo_box_text_new();
  for (const ZoomLevel &level : zoom_levels) {
    plugin::GFreePtr<gchar> text{level.zoom == Zoom::fit
                                     ? g_strdup(_("Fit"))
                                     : g_strdup_printf(_("%d %%"), int(std::lround(level.magnification * 100)))};
    gtk_combo_box_text_append(GTK_COMBO_BOX_TEXT(p.zoom_combo), level.id, text.get());
  }
  gtk_combo_box_set_active_id(GTK_COMBO_BOX(p.zoom_combo), level_of(Zoom::fit).id);
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), p.zoom_combo);
  // The keys' names as GTK gives them in the user's language.
  plugin::GFreePtr<gchar> fit_key{
      gtk_accelerator_get_label(zoom_fit_key, GdkModifierType(GDK_SHIFT_MASK | GDK_CONTROL_MASK))};
  plugin::GFreePtr<gchar> key_100{gtk_accelerator_get_label(zoom_100_key, GdkModifierType(0))};
  plugin::GFreePtr<gchar> key_200{gtk_accelerator_get_label(zoom_200_key, GdkModifierType(0))};
  plugin::GFreePtr<gchar> tip{
      g_strdup_printf(_("How large the preview shows the result: %s fits it, %s is 100 %%, %s is 200 %%; "
                        "Ctrl+scroll over the preview zooms, a drag pans"),
                      fit_key.get(), key_100.get(), key_200.get())};
  gtk_widget_set_tooltip_text(p.zoom_combo, tip.get());
  gtk_widget_set_tooltip_text(label, tip.get());
  g_signal_connect(p.zoom_combo, "changed", G_CALLBACK(+[](GtkComboBox *combo, gpointer data) {
                     auto &preview = *static_cast<Preview *>(data);
                     const char *id = gtk_combo_box_get_active_id(combo);
                     for (const ZoomLevel &level : zoom_levels)
                       if (g_strcmp0(id, level.id) == 0)
                         set_zoom_at_centre(preview, level.zoom);
                   }),
                   &p);
  gtk_box_pack_start(GTK_BOX(row), p.zoom_combo, FALSE, FALSE, 0);
  p.split_check = gtk_check_button_new_with_mnemonic(_("S_plit"));
  gtk_widget_set_tooltip_text(p.split_check, _("The photo as it was left of the line, the result right of it; "
                                               "drag the line to move it"));
  g_signal_connect(p.split_check, "toggled", G_CALLBACK(+[](GtkToggleButton *button, gpointer data) {
                     auto &preview = *static_cast<Preview *>(data);
                     preview.split = gtk_toggle_button_get_active(button);
                     gtk_widget_queue_draw(preview.canvas);
                     want_renders(preview);
                   }),
                   &p);
  gtk_box_pack_start(GTK_BOX(row), p.split_check, FALSE, FALSE, 0);
  gtk_widget_show_all(row);
  return row;
}

// The picture's room asks for the fitted picture's size, as a bare image
// of it would.
void request_room(Preview &p)
{
  if (p.after_fit)
    gtk_widget_set_size_request(p.canvas, surface_width(p.after_fit), surface_height(p.after_fit));
}

}  // namespace

GtkWidget *preview_new()
{
  auto *p = new Preview;
  p->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  g_object_set_data_full(G_OBJECT(p->box), state_data, p,
                         [](gpointer data) { delete static_cast<Preview *>(data); });
  gtk_widget_set_hexpand(p->box, TRUE);
  gtk_widget_set_vexpand(p->box, TRUE);

  GtkWidget *overlay = gtk_overlay_new();
  p->canvas = gtk_drawing_area_new();
  gtk_widget_set_hexpand(p->canvas, TRUE);
  gtk_widget_set_vexpand(p->canvas, TRUE);
  gtk_widget_add_events(p->canvas, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                       GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_LEAVE_NOTIFY_MASK);
  gtk_container_add(GTK_CONTAINER(overlay), p->canvas);
  p->hadj = gtk_adjustment_new(0, 0, 1, 1, 1, 1);
  p->vadj = gtk_adjustment_new(0, 0, 1, 1, 1, 1);
  p->hbar = gtk_scrollbar_new(GTK_ORIENTATION_HORIZONTAL, p->hadj);
  p->vbar = gtk_scrollbar_new(GTK_ORIENTATION_VERTICAL, p->vadj);
  gtk_widget_set_valign(p->hbar, GTK_ALIGN_END);
  gtk_widget_set_halign(p->vbar, GTK_ALIGN_END);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), p->hbar);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), p->vbar);
  gtk_widget_set_no_show_all(p->hbar, TRUE);
  gtk_widget_set_no_show_all(p->vbar, TRUE);
  gtk_widget_show(p->canvas);
  gtk_box_pack_start(GTK_BOX(p->box), overlay, TRUE, TRUE, 0);
  gtk_widget_show(overlay);
  gtk_box_pack_start(GTK_BOX(p->box), zoom_row_new(*p), FALSE, FALSE, 0);

  const char *tip = _("Hold the mouse button down here, or hold the \\ key, to see the photo as it was; let go to "
                      "see the result again");
  gtk_widget_set_tooltip_text(p->canvas, tip);
  gtk_widget_set_tooltip_text(p->box, tip);
  // The pointer's events reach the box from the picture, or are sent to it.
  g_signal_connect(p->box, "button-press-event", G_CALLBACK(button_press), p);
  g_signal_connect(p->box, "button-release-event", G_CALLBACK(button_release), p);
  g_signal_connect(p->box, "motion-notify-event", G_CALLBACK(motion), p);
  g_signal_connect(p->box, "scroll-event", G_CALLBACK(scrolled), p);
  // A grab taken away while the button is down ends the look back too.
  g_signal_connect(p->box, "grab-broken-event", G_CALLBACK(+[](GtkWidget *, GdkEvent *, gpointer data) {
                     auto &preview = *static_cast<Preview *>(data);
                     preview.drag = Drag::none;
                     show_before(preview, false);
                     return FALSE;
                   }),
                   p);
  g_signal_connect(p->canvas, "leave-notify-event", G_CALLBACK(+[](GtkWidget *canvas, GdkEvent *, gpointer box) {
                     gtk_widget_set_has_tooltip(canvas, TRUE);
                     gtk_widget_set_has_tooltip(GTK_WIDGET(box), TRUE);
                     return FALSE;
                   }),
                   p->box);
  g_signal_connect(p->canvas, "draw", G_CALLBACK(canvas_draw), p);
  g_signal_connect(p->canvas, "size-allocate", G_CALLBACK(canvas_allocated), p);
  g_signal_connect(p->hadj, "value-changed", G_CALLBACK(adjustment_changed), p);
  g_signal_connect(p->vadj, "value-changed", G_CALLBACK(adjustment_changed), p);
  g_signal_connect(p->box, "hierarchy-changed", G_CALLBACK(hierarchy_changed), p);
  return p->box;
}

void preview_update(GtkWidget *preview, GimpImage *preview_image, gint width, gint height)
{
  const gint size = plugin::preview_size(width, height);
  plugin::ObjectPtr<GdkPixbuf> pixbuf{gimp_image_get_thumbnail(preview_image, size, size, GIMP_PIXBUF_SMALL_CHECKS)};
  if (Preview *p = state_of(preview); p && p->canvas_width == 0 && pixbuf) {
    // Until a renderer says, the canvas is the picture at full size.
    const double full = std::max(width, height);
    const double fitted = std::max(gdk_pixbuf_get_width(pixbuf.get()), gdk_pixbuf_get_height(pixbuf.get()));
    p->canvas_width = std::max(1, int(std::lround(gdk_pixbuf_get_width(pixbuf.get()) * full / fitted)));
    p->canvas_height = std::max(1, int(std::lround(gdk_pixbuf_get_height(pixbuf.get()) * full / fitted)));
  }
  preview_show(preview, pixbuf.get());
}

void preview_show(GtkWidget *preview, GdkPixbuf *pixbuf)
{
  Preview *p = state_of(preview);
  if (!p) {
    gtk_image_set_from_pixbuf(GTK_IMAGE(preview), pixbuf);
    return;
  }
  if (pixbuf && !p->before_pixbuf) {
    p->before_pixbuf.reset(GDK_PIXBUF(g_object_ref(pixbuf)));
    p->before_fit = surface_of(pixbuf);
  }
  p->after_pixbuf.reset(pixbuf ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr);
  p->after_fit = surface_of(pixbuf);
  request_room(*p);
  update_adjustments(*p);
  gtk_widget_queue_draw(p->canvas);
}

void show_run_picture(GtkWidget *preview, GimpDrawable *drawable)
{
  GimpImage *image = gimp_item_get_image(GIMP_ITEM(drawable));
  const gint width = gimp_image_get_width(image), height = gimp_image_get_height(image);
  if (!plugin::drawable_is_the_picture(drawable)) {
    preview_update(preview, image, width, height);
    return;
  }
  const gint size = plugin::preview_size(width, height);
  plugin::ObjectPtr<GdkPixbuf> pixbuf{gimp_drawable_get_thumbnail(drawable, size, size, GIMP_PIXBUF_SMALL_CHECKS)};
  if (Preview *p = state_of(preview); p && p->canvas_width == 0) {
    p->canvas_width = width;
    p->canvas_height = height;
  }
  preview_show(preview, pixbuf.get());
}

GdkPixbuf *preview_shown(GtkWidget *preview)
{
  const Preview *p = state_of(preview);
  if (!p)
    return gtk_image_get_pixbuf(GTK_IMAGE(preview));
  return p->held && p->before_pixbuf ? p->before_pixbuf.get() : p->after_pixbuf.get();
}

void preview_set_full_size(GtkWidget *preview, Scheduler &scheduler, FullSizeView view)
{
  Preview &p = *state_of(preview);
  p.scheduler = &scheduler;
  p.canvas_width = std::max(1, view.width);
  p.canvas_height = std::max(1, view.height);
  p.view = std::move(view);
  p.after = {};
  p.before = {};
  ++p.generation;
  update_adjustments(p);
  gtk_widget_queue_draw(p.canvas);
  want_renders(p);
}

void preview_full_size_changed(GtkWidget *preview)
{
  Preview &p = *state_of(preview);
  ++p.generation;
  want_renders(p);
}

void preview_on_zoom(GtkWidget *preview, std::function<void(Zoom)> changed)
{
  state_of(preview)->zoom_changed = std::move(changed);
}

GtkWidget *preview_in(GtkWidget *root)
{
  if (state_of(root))
    return root;
  if (!GTK_IS_CONTAINER(root))
    return nullptr;
  GList *children = gtk_container_get_children(GTK_CONTAINER(root));
  GtkWidget *found = nullptr;
  for (GList *child = children; child && !found; child = child->next)
    found = preview_in(GTK_WIDGET(child->data));
  g_list_free(children);
  return found;
}

void preview_set_zoom(GtkWidget *preview, Zoom zoom)
{
  set_zoom_at_centre(*state_of(preview), zoom);
}

Zoom preview_zoom(GtkWidget *preview)
{
  return state_of(preview)->zoom;
}

void preview_set_split(GtkWidget *preview, bool split, double at)
{
  Preview &p = *state_of(preview);
  p.split_at = std::clamp(at, 0.0, 1.0);
  if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(p.split_check)) != split)
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(p.split_check), split);
  gtk_widget_queue_draw(p.canvas);
}

void preview_scroll_to(GtkWidget *preview, gint x, gint y)
{
  scroll_to(*state_of(preview), x, y);
}

GeglRectangle preview_visible_area(GtkWidget *preview)
{
  const Preview &p = *state_of(preview);
  if (p.zoom == Zoom::fit) {
    const auto [cw, ch] = canvas_size(p);
    return {0, 0, cw, ch};
  }
  return zoomed_in(p, room_of(p)).visible;
}

bool preview_sharp(GtkWidget *preview)
{
  const Preview &p = *state_of(preview);
  if (p.zoom == Zoom::fit)
    return true;
  if (!has_renderer(p))
    return false;
  const GeglRectangle visible = zoomed_in(p, room_of(p)).visible;
  return !needs_after(p, visible) && p.after.surface && !needs_before(p, visible) &&
         (!(p.split || p.held) || !p.view.before || p.before.surface);
}

plugin::ObjectPtr<GdkPixbuf> preview_drawn(GtkWidget *preview)
{
  const Preview &p = *state_of(preview);
  const Room room = room_of(p);
  if (room.width < 1 || room.height < 1)
    return nullptr;
  SurfacePtr surface{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(room.width), int(room.height))};
  cairo_t *cr = cairo_create(surface.get());
  paint(cr, p, room);
  cairo_destroy(cr);
  return plugin::ObjectPtr<GdkPixbuf>{gdk_pixbuf_get_from_surface(surface.get(), 0, 0, int(room.width),
                                                                  int(room.height))};
}

}  // namespace ui
