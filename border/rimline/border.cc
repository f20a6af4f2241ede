#include "border.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "frame_pixels.h"
#include "layer_pixels.h"
#include "plugin_support.h"

namespace {

using frame_pixels::Pixels;
using frame_pixels::Rect;
using frame_pixels::Window;

// With RIMLINE_PROFILE set, the wall time of each step of one framing goes
// to standard error (standard output carries the three debug lines).  A
// cheap request first waits for GIMP to finish the step's work.
class Steps {
 public:
  void operator()(const char *name)
  {
    if (!on_)
      return;
    gimp_context_get_interpolation();
    const clock::time_point now = clock::now();
    std::fprintf(stderr, "rimline %-28s %8.1f ms\n", name,
                 std::chrono::duration<double, std::milli>(now - last_).count());
    last_ = now;
  }

 private:
  using clock = std::chrono::steady_clock;
  bool on_ = std::getenv("RIMLINE_PROFILE") != nullptr;
  clock::time_point last_ = clock::now();
};

// Records GIMP's reason when a request the frame needs was refused; false
// then.  The reason is read at once: the next request replaces it.
bool granted(bool ok, Framed &outcome)
{
  if (!ok && outcome.refusal.empty()) {
    const char *reason = gimp_pdb_get_last_error(gimp_get_pdb());
    outcome.refusal = reason && *reason ? reason : "GIMP refused a request";
  }
  return ok;
}

using frame_layout::Picture;

// The frame pixels go to GIMP as the sRGB values they are drawn in.
const Babl *picture_format()
{
  return babl_format("R'G'B'A u8");
}

// A transparent layer "border" of `image`'s base type, W x H at its origin,
// on top.
GimpLayer *border_layer_new(GimpImage *image, gint W, gint H, Framed &outcome)
{
  const GimpImageType type = gimp_image_get_base_type(image) == GIMP_GRAY ? GIMP_GRAYA_IMAGE : GIMP_RGBA_IMAGE;
  GimpLayer *layer = gimp_layer_new(image, "border", W, H, type, 100.0, GIMP_LAYER_MODE_NORMAL);
  if (!granted(layer != nullptr, outcome))
    return nullptr;
  if (!granted(gimp_image_insert_layer(image, layer, nullptr, -1), outcome))
    return nullptr;
  return layer;
}

// Writes each window's pixels into the drawable at its area.
bool put_windows(GimpDrawable *drawable, std::span<const Window> windows, Framed &outcome)
{
  {
    plugin::ObjectPtr<GeglBuffer> buffer{gimp_drawable_get_buffer(drawable)};
    if (!granted(buffer != nullptr, outcome))
      return false;
    for (const Window &window : windows) {
      const GeglRectangle r{window.area.x, window.area.y, window.area.w, window.area.h};
      gegl_buffer_set(buffer.get(), &r, 0, picture_format(), window.pixels.px.data(), GEGL_AUTO_ROWSTRIDE);
    }
    gegl_buffer_flush(buffer.get());
  }
  return granted(gimp_drawable_update(drawable, 0, 0, gimp_drawable_get_width(drawable),
                                      gimp_drawable_get_height(drawable)),
                 outcome);
}

}  // namespace

namespace frame_scale {

Axis axis(gint size, gint near, gint far, gint repeat, gint n)
{
  // x n / repeat, rounded half up, in whole numbers.
  const auto scaled = [n, repeat](gint v) { return (2 * v * n + repeat) / (2 * repeat); };
  const auto scaled_up = [n, repeat](gint v) { return (v * n + repeat - 1) / repeat; };
  const gint lo = gint((size - near - far - repeat) / 2.0 + near);
  Axis a{};
  a.repeat = n;
  a.near_band = scaled(near);
  a.far_band = scaled(far);
  // The corner pieces reach past the band into the picture as far as its
  // corner art may lie over the photo, and further by the interpolation's
  // reach of two source pixels and three pixels more, so that the joins
  // rimline makes fall where the scaled canvas repeats exactly.  They reach
  // no further, to stay within piece_limit.
  constexpr gint reach = 4;
  const gint inner = std::min(lo - near, corner_art);
  a.near_piece = a.near_band + scaled_up(inner + 2) + reach;
  a.far_piece = a.near_piece - a.near_band + a.far_band;
  // The clear photo: a multiple of the repeat, longer than the opening by
  // three repeats and the corner pieces' reach into the band on both sides,
  // and its canvas padded to a multiple of the repeat, so that both scale by
  // exactly n / repeat.
  const gint opening = std::max(0, size - near - far);
  const gint room = opening + 3 * repeat + 2 * (((reach + 2) * repeat + n - 1) / n) + 8;
  a.photo = repeat * ((room + repeat - 1) / repeat);
  a.canvas = repeat * ((a.photo + near + far + repeat - 1) / repeat);
  a.scaled_canvas = a.canvas / repeat * n;
  // The band is cut at a multiple of n past the near corner piece, the far
  // piece so that it ends at the scaled canvas's far edge (within half a
  // pixel) in the phase of a photo side that is a multiple of n.
  a.band_from = n * ((a.near_piece + n - 1) / n);
  a.far_from = a.photo / repeat * n + a.near_band + a.far_band - a.far_piece;
  return a;
}

gint scaled_repeat(const BorderTexture &texture, gint width, gint height, double scale)
{
  const gint S = texture.repeat;
  gint n = std::max(1, gint(std::lround(S * scale)));
  const auto fits = [&](gint m) {
    const Axis ax = axis(width, texture.left, texture.right, S, m);
    const Axis ay = axis(height, texture.top, texture.bottom, S, m);
    return m <= piece_limit && std::max({ax.near_piece, ax.far_piece, ay.near_piece, ay.far_piece}) <= piece_limit;
  };
  while (n > 1 && !fits(n))
    --n;
  return n;
}

}  // namespace frame_scale

namespace {

// The near and far corner pieces along one axis: a canvas side `length` for
// a picture side `size` with bands `near` and `far`.  A side long enough
// leaves the picture's middle exactly `repeat` long; a shorter one drops the
// middle and the corners meet.  Either may end in one half.
constexpr std::pair<gdouble, gdouble> corner_pieces(gint size, gint length, gint near, gint far, gint repeat)
{
  const gdouble half = length > size - repeat ? (size - near - far - repeat) / 2.0 : (length - near - far) / 2.0;
  return {half + near, half + far};
}
// Frame 15356 (200 wide, no bands, repeat 10) on sides of 200, 100 and 190,
// where the corners just meet; frame 21926 (1055 wide, bands 43 and 212,
// repeat 429) on a long side.
static_assert(corner_pieces(200, 200, 0, 0, 10) == std::pair{95.0, 95.0});
static_assert(corner_pieces(200, 100, 0, 0, 10) == std::pair{50.0, 50.0});
static_assert(corner_pieces(200, 190, 0, 0, 10) == std::pair{95.0, 95.0});
static_assert(corner_pieces(1055, 3255, 43, 212, 429) == std::pair{228.5, 397.5});

}  // namespace

namespace frame_layout {

Layout layout(const Picture &picture, gint W, gint H)
{
  const auto [Lc, Rc] = corner_pieces(picture.pixels.w, W, picture.left, picture.right, picture.repeat);
  const auto [Tc, Bc] = corner_pieces(picture.pixels.h, H, picture.top, picture.bottom, picture.repeat);
  return {W, H, Lc, Rc, Tc, Bc};
}

// The top band repeats the picture's top middle band from the left corner
// on; the bottom band is the picture's bottom middle band tiled from the
// canvas origin and moved down, so that it starts with its first row at the
// bottom edge, in the top band's phase.  The left band repeats the left
// middle band from the top corner down; the right band, tiled alike and
// moved across, starts with its first column at the right edge.  The
// picture's own corner pieces go last, into the canvas corners.
Frame frame_of(const Picture &picture, gint W, gint H)
{
  using namespace frame_pixels;
  const Layout at = layout(picture, W, H);
  const Pixels &pic = picture.pixels;
  const gint tw = pic.w, th = pic.h;
  const gdouble Lc = at.Lc, Rc = at.Rc, Tc = at.Tc, Bc = at.Bc;
  Frame frame{at};
  if (W > Lc + Rc) {
    const gdouble Mt = tw - Lc - Rc, Mi = W - Lc - Rc;
    frame.bands.push_back({Band::fill, whole(Lc, 0, Mi, Tc), {}, cut(pic, whole(Lc, 0, Mt, Tc))});
    frame.bands.push_back({Band::paste, whole(Lc, H - Bc, Mi, Bc), clipped(whole(Lc, 0, Mi, Bc), W, H),
                           cut(pic, whole(Lc, th - Bc, Mt, Bc))});
  }
  if (H > Tc + Bc) {
    const gdouble Nt = th - Tc - Bc, Ni = H - Tc - Bc;
    frame.bands.push_back({Band::fill, whole(0, Tc, Lc, Ni), {}, cut(pic, whole(0, Tc, Lc, Nt))});
    frame.bands.push_back({Band::paste, whole(W - Rc, Tc, Rc, Ni), clipped(whole(0, Tc, Rc, Ni), W, H),
                           cut(pic, whole(tw - Rc, Tc, Rc, Nt))});
  }
  const gdouble right_from = tw - Rc, bottom_from = th - Bc, right_to = W - Rc, bottom_to = H - Bc;
  const gdouble corners[][6] = {{0, 0, 0, 0, Lc, Tc},
                                {right_from, 0, right_to, 0, Rc, Tc},
                                {0, bottom_from, 0, bottom_to, Lc, Bc},
                                {right_from, bottom_from, right_to, bottom_to, Rc, Bc}};
  for (const auto &c : corners)
    frame.corners.push_back({whole(c[2], c[3], c[4], c[5]), cut(pic, whole(c[0], c[1], c[4], c[5]))});
  return frame;
}

void compose(const Frame &frame, Window &window)
{
  for (const Band &band : frame.bands)
    if (band.how == Band::fill)
      frame_pixels::fill(window, band.area, band.pattern);
    else
      frame_pixels::paste_tiled(window, band.area, band.pattern, band.tiles);
  for (const Corner &corner : frame.corners)
    frame_pixels::paste(window, corner.area, corner.piece);
}

// The rectangles that hold every pixel the frame covers: the rows of the top
// and of the bottom pieces across the canvas, and the columns of the left
// and of the right pieces between them, each a pixel deeper than its
// pieces for the truncated halves.  Around a large photo that is a ring,
// and the photo inside it is never held in memory.
std::vector<Rect> ring(const Layout &at)
{
  const auto depth = [](gdouble piece, gint side) { return std::min(side, gint(std::ceil(piece)) + 1); };
  const gint top = depth(at.Tc, at.H), bottom = std::max(top, at.H - depth(at.Bc, at.H));
  const gint left = depth(at.Lc, at.W), right = std::max(left, at.W - depth(at.Rc, at.W));
  const Rect parts[] = {{0, 0, at.W, top},
                        {0, bottom, at.W, at.H - bottom},
                        {0, top, left, bottom - top},
                        {right, top, at.W - right, bottom - top}};
  std::vector<Rect> covered;
  for (const Rect &r : parts)
    if (r.w > 0 && r.h > 0)
      covered.push_back(r);
  return covered;
}

void lay_over(const Babl *own, const guint8 *frame, guint8 *photo, std::size_t n)
{
  const Babl *linear = layer_pixels::composite_format(own);
  const Babl *frame_to_own = babl_fish(picture_format(), own);
  const Babl *own_to_linear = babl_fish(own, linear);
  const Babl *linear_to_own = babl_fish(linear, own);
  const std::size_t bpp = babl_format_get_bytes_per_pixel(own);
  layer_pixels::in_parallel(n, [&](std::size_t begin, std::size_t end) {
    // Some 65536 pixels at a time: 3 MB of floats.
    for (std::size_t from = begin; from < end; from += 65536) {
      const std::size_t count = std::min<std::size_t>(65536, end - from);
      std::vector<guint8> over_own(bpp * count);
      babl_process(frame_to_own, frame + 4 * from, over_own.data(), long(count));
      std::vector<float> under(4 * count), over(4 * count), clear(4 * count, 0.0f);
      babl_process(own_to_linear, photo + bpp * from, under.data(), long(count));
      babl_process(own_to_linear, over_own.data(), over.data(), long(count));
      // The layer itself goes first, over the merge's clear canvas.
      layer_pixels::normal_over(clear.data(), under.data(), nullptr, 1.0f, count);
      layer_pixels::normal_over(clear.data(), over.data(), nullptr, 1.0f, count);
      babl_process(linear_to_own, clear.data(), photo + bpp * from, long(count));
    }
  });
}

}  // namespace frame_layout

namespace {

using frame_layout::Frame;
using frame_layout::Layout;


// Whether the top right corner piece has pixels (the second debug line).
bool top_right_corner_has_pixels(const Picture &picture, const Layout &at)
{
  const Rect piece = frame_pixels::clipped(frame_pixels::whole(picture.pixels.w - at.Rc, 0, at.Rc, at.Tc),
                                           picture.pixels.w, picture.pixels.h);
  return piece.w > 0 && piece.h > 0;
}

// The picture `scale` times its size, for frames that keep their proportion
// to a larger photo (or to a reduced one in the preview).
//
// The repeat S must stay whole, and so must the period of every detail that
// repeats along an edge (perforations, sprocket holes, ruled lines: their
// periods divide S): the scale is rounded to n / S with n = round(S x scale)
// pixels, the scaled repeat, and lowered where a piece would exceed
// frame_scale::piece_limit.  A resampled picture cannot simply be cut
// anew: its band is drawn in the phase the canvas gives it (column c shows
// the detail at c), unlike the corners beside it, and a cut that does not
// fall on the scaled band's own edge mixes the two.  So the frame is first
// composed at its own size around a clear photo whose sides are multiples of
// S, where corners and bands meet in one phase everywhere; GIMP scales that
// canvas by exactly n / S (its sides padded to multiples of S), cubic, and
// the picture is cut from it: the near corners from its origin, one n-wide
// band at a multiple of n (the canvas phase again), the far corners from its
// far edges.  Its bands are L' = round(L x scale) and R' = round(R x scale),
// its near corner piece lo' = L' and the scaled reach of the corner art (see
// axis), the far one hi' = lo' - L' + R', so that the cuts on the scaled
// picture fall on those pieces, whole (no half), and the compositing runs
// unchanged.  The far corners then meet their bands in phase on photo sides
// that are multiples of n, as the unscaled ones do on multiples of the
// period.  What lies past the scaled canvas's far edges is left out and the
// rest of such a piece centred in its place.
// Along one axis of the laid canvas, the spans that GIMP scales: the scaled
// pieces cut from it read the canvas only within a cubic's reach of where
// they lie, so an enlarged frame needs no more of the canvas than the spans
// under its corner pieces and its one band, with a margin.  Each span runs
// from and to multiples of the repeat S (the last to the canvas's end), and
// the spans lie end to end in a shorter canvas, so that each is scaled by
// exactly n / S in the phase it had within the whole canvas.
struct Span {
  gint from, to, at;  // in the laid canvas, and where it starts in the shorter one
};

std::vector<Span> spans_of(const frame_scale::Axis &a, gint S, gint n)
{
  const gint pieces[][2] = {{0, a.near_piece},
                            {a.band_from, a.band_from + a.repeat},
                            {a.far_from, a.far_from + a.far_piece}};
  // Cubic reads two pixels either side; twice that is kept.
  constexpr gint reach = 4;
  std::vector<Span> spans;
  for (const auto &p : pieces) {
    const gint from = std::max(0, p[0]), to = std::min(p[1], a.scaled_canvas);
    if (to <= from)
      continue;
    const gint lo = std::max(0, gint(std::floor(double(from) * S / n)) - reach);
    const gint hi = gint(std::ceil(double(to) * S / n)) + reach;
    spans.push_back({lo / S * S, std::min(a.canvas, (hi + S - 1) / S * S), 0});
  }
  std::sort(spans.begin(), spans.end(), [](const Span &l, const Span &r) { return l.from < r.from; });
  std::vector<Span> merged;
  for (const Span &span : spans)
    if (!merged.empty() && span.from <= merged.back().to)
      merged.back().to = std::max(merged.back().to, span.to);
    else
      merged.push_back(span);
  gint at = 0;
  for (Span &span : merged) {
    span.at = at;
    at += span.to - span.from;
  }
  return merged;
}

// Where a scaled piece that starts at `x` on the whole scaled canvas lies on
// the shorter one.
gint shortened(const std::vector<Span> &spans, gint x, gint S, gint n)
{
  for (const Span &span : spans)
    if (x >= span.from / S * n && x < span.to / S * n)
      return x - (span.from - span.at) / S * n;
  return x;
}

std::optional<Picture> scaled_picture(const Picture &source, gint n, Framed &outcome, Steps &step)
{
  const gint tw = source.pixels.w, th = source.pixels.h;
  const frame_scale::Axis ax = frame_scale::axis(tw, source.left, source.right, source.repeat, n);
  const frame_scale::Axis ay = frame_scale::axis(th, source.top, source.bottom, source.repeat, n);

  // The frame around a clear photo, at its own size, on the padded canvas.
  Window laid{{0, 0, ax.canvas, ay.canvas}};
  frame_layout::compose(
      frame_layout::frame_of(source, ax.photo + source.left + source.right, ay.photo + source.top + source.bottom),
      laid);
  // Enlarged, only the spans under the pieces (spans_of); a reduction
  // scales the whole canvas, since GEGL may reduce from its mipmaps, whose
  // blocks need not fall alike on a shorter canvas.
  const gint S = source.repeat;
  const bool enlarged = n > S;
  const std::vector<Span> xspans = enlarged ? spans_of(ax, S, n) : std::vector<Span>{{0, ax.canvas, 0}};
  const std::vector<Span> yspans = enlarged ? spans_of(ay, S, n) : std::vector<Span>{{0, ay.canvas, 0}};
  const gint lw = xspans.back().at + xspans.back().to - xspans.back().from;
  const gint lh = yspans.back().at + yspans.back().to - yspans.back().from;
  Window shorter{{0, 0, lw, lh}};
  for (const Span &sy : yspans)
    for (gint y = sy.from; y < sy.to; ++y)
      for (const Span &sx : xspans)
        std::copy_n(laid.pixels.at(sx.from, y), 4 * std::size_t(sx.to - sx.from),
                    shorter.pixels.at(sx.at, sy.at + y - sy.from));
  step("scaled: composed at own size");
  plugin::ScratchImage image{gimp_image_new(lw, lh, GIMP_RGB)};
  if (!granted(image != nullptr, outcome))
    return std::nullopt;
  gimp_image_undo_disable(image.get());
  GimpLayer *canvas = border_layer_new(image.get(), lw, lh, outcome);
  if (!canvas || !put_windows(GIMP_DRAWABLE(canvas), {&shorter, 1}, outcome))
    return std::nullopt;
  {
    plugin::ContextScope context;
    gimp_context_set_interpolation(GIMP_INTERPOLATION_CUBIC);
    if (!granted(gimp_image_scale(image.get(), lw / S * n, lh / S * n), outcome))
      return std::nullopt;
  }
  step("scaled: canvas scaled");

  const gint w = ax.near_piece + ax.repeat + ax.far_piece, h = ay.near_piece + ay.repeat + ay.far_piece;
  Picture picture{Pixels{w, h}, ay.near_band, ay.far_band, ax.near_band, ax.far_band, ax.repeat};
  plugin::ObjectPtr<GeglBuffer> buffer{gimp_drawable_get_buffer(GIMP_DRAWABLE(canvas))};
  if (!granted(buffer != nullptr, outcome))
    return std::nullopt;
  const gint cw = ax.scaled_canvas, ch = ay.scaled_canvas;
  // From, to and length of the three pieces along each axis.
  const gint xs[][3] = {{0, 0, ax.near_piece},
                        {ax.band_from, ax.near_piece, ax.repeat},
                        {ax.far_from, ax.near_piece + ax.repeat, ax.far_piece}};
  const gint ys[][3] = {{0, 0, ay.near_piece},
                        {ay.band_from, ay.near_piece, ay.repeat},
                        {ay.far_from, ay.near_piece + ay.repeat, ay.far_piece}};
  for (const auto &x : xs)
    for (const auto &y : ys) {
      const gint pw = std::min(x[2], cw - x[0]), ph = std::min(y[2], ch - y[0]);
      if (pw <= 0 || ph <= 0)
        continue;
      const GeglRectangle from{shortened(xspans, x[0], S, n), shortened(yspans, y[0], S, n), pw, ph};
      gegl_buffer_get(buffer.get(), &from, 1.0, picture_format(),
                      picture.pixels.at(x[1] + (x[2] - pw) / 2, y[1] + (y[2] - ph) / 2), 4 * w, GEGL_ABYSS_NONE);
    }
  step("scaled: pieces cut");
  return picture;
}

// The preview's picture: the picture itself scaled by exactly n / S and cut
// to the corner pieces that rimline's cuts then find where the picture's
// own pieces went: the near ones at Lc' = round(Lc x n / S), the band one
// repeat n past them, the far ones as long past their band as the picture's
// are.  No frame is laid at the picture's own size first: the bands keep
// their proportion.  Each of the three spans along an axis is scaled in its
// own phase, since Lc' and the picture's scaled side are rounded: the near
// corners from the picture's near edge, the band so that Lc' shows the
// picture's Lc (the tiles then join as the picture's do), the far corners
// so that the scaled side's far edge shows the picture's (on a side scaled
// as a whole, the far band would sit up to a pixel or two off, or end in
// clear pixels).  gdk-pixbuf reduces each by area, as the result would be
// reduced, in the plug-in's memory: GIMP's own scale of the picture would
// hold up every pick.
Picture quick_scaled_picture(GdkPixbuf *pixbuf, const BorderTexture &texture, gint n, Steps &step)
{
  const gint S = texture.repeat;
  const gint tw = gdk_pixbuf_get_width(pixbuf), th = gdk_pixbuf_get_height(pixbuf);
  const auto scaled = [n, S](gint v) { return (2 * v * n + S) / (2 * S); };
  const double f = double(n) / S;
  // Along one axis: where each span starts in the scaled picture, and the
  // offset that puts the picture there; the scaled side last.
  struct Spans {
    gint from[4];
    double offset[3];
  };
  const auto spans = [&](gint size, gint near, gint far) {
    const double Lc = std::max(0.0, (size - near - far - S) / 2.0) + near;
    const gint cut = std::max(scaled(near), gint(std::lround(Lc * f)));
    const gint side = 2 * cut - scaled(near) + scaled(far) + n;
    return Spans{{0, cut, cut + n, side}, {0.0, cut - Lc * f, side - size * f}};
  };
  const Spans x = spans(tw, texture.left, texture.right), y = spans(th, texture.top, texture.bottom);
  const gint w = x.from[3], h = y.from[3];
  plugin::ObjectPtr<GdkPixbuf> source{gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0)};
  plugin::ObjectPtr<GdkPixbuf> small{gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, w, h)};
  gdk_pixbuf_fill(small.get(), 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const gint pw = x.from[i + 1] - x.from[i], ph = y.from[j + 1] - y.from[j];
      if (pw > 0 && ph > 0)
        gdk_pixbuf_scale(source.get(), small.get(), x.from[i], y.from[j], pw, ph, x.offset[i], y.offset[j], f, f,
                         GDK_INTERP_BILINEAR);
    }
  step("quick: picture scaled");
  return {frame_pixels::pixels_of(small.get()), scaled(texture.top), scaled(texture.bottom), scaled(texture.left),
          scaled(texture.right), n};
}


struct Bands {
  gint top, bottom, left, right;
};

struct Size {
  gint width, height;
};

// Grows the canvas by the bands, the photo and every layer moving by (left,
// top); a frame without bands lies over the photo and leaves the canvas.
// The layer is made to cover the canvas, with an alpha channel for the
// frame's clear parts, before the canvas grows: a layer that GIMP will not
// change stops the work before anything else changed.
std::optional<Size> grow_canvas(GimpImage *image, GimpLayer *layer, const Bands &frame, Framed &outcome)
{
  const bool banded = frame.top != 0 || frame.bottom != 0 || frame.left != 0 || frame.right != 0;
  const Size canvas{gimp_image_get_width(image) + frame.left + frame.right,
                    gimp_image_get_height(image) + frame.top + frame.bottom};
  // GIMP adds the alpha channel where there is none, and first makes sure
  // that it may change the layer's pixels: it refuses a layer in a group
  // whose pixels are locked, with its reason, whether or not the layer
  // has alpha already.
  if (!granted(gimp_layer_add_alpha(layer), outcome))
    return std::nullopt;
  gint x = 0, y = 0;
  gimp_drawable_get_offsets(GIMP_DRAWABLE(layer), &x, &y);
  // Where the layer will lie once the canvas has grown.
  x += frame.left;
  y += frame.top;
  if (x != 0 || y != 0 || gimp_drawable_get_width(GIMP_DRAWABLE(layer)) != canvas.width ||
      gimp_drawable_get_height(GIMP_DRAWABLE(layer)) != canvas.height) {
    // A position lock keeps the user from moving the layer, not the frame
    // from growing it.
    const gboolean locked = gimp_item_get_lock_position(GIMP_ITEM(layer));
    gimp_item_set_lock_position(GIMP_ITEM(layer), FALSE);
    const bool resized = gimp_layer_resize(layer, canvas.width, canvas.height, x, y);
    if (!resized)
      granted(false, outcome);
    gimp_item_set_lock_position(GIMP_ITEM(layer), locked);
    if (!resized)
      return std::nullopt;
  }
  if (banded && !granted(gimp_image_resize(image, canvas.width, canvas.height, frame.left, frame.top), outcome))
    return std::nullopt;
  return canvas;
}

void print_layer(GimpLayer *layer)
{
  std::printf("layer:%x w:%d h:%d\n", static_cast<unsigned>(gimp_item_get_id(GIMP_ITEM(layer))),
              gimp_drawable_get_width(GIMP_DRAWABLE(layer)), gimp_drawable_get_height(GIMP_DRAWABLE(layer)));
}

// Lays each window of the frame over the layer's own pixels there, as a
// border layer merged down onto a copy of the layer lay it (Normal, 100 %,
// in linear light; its pixels first in the layer's own format), and writes
// them back, a window at a time: the photo inside the ring is neither read
// nor written.  The layer covers the canvas at its origin.  Each window is
// merged with the selection set to it, so that GIMP merges no more than
// the window; the user's selection is put aside meanwhile.
bool lay_windows(GimpLayer *layer, const std::vector<Window> &windows, Framed &outcome)
{
  GimpDrawable *drawable = GIMP_DRAWABLE(layer);
  GimpImage *image = gimp_item_get_image(GIMP_ITEM(layer));
  const Babl *own = gimp_drawable_get_format(drawable);
  const bool had_selection = !gimp_selection_is_empty(image);
  plugin::SelectionAside aside{image};
  // Rectangles with a hard edge, whatever the user's feather.
  plugin::ContextScope context;
  gimp_context_set_feather(FALSE);
  bool ok = true;
  for (const Window &window : windows) {
    const layer_pixels::Rect r{window.area.x, window.area.y, window.area.w, window.area.h};
    std::vector<guint8> photo = layer_pixels::read(drawable, r, own);
    frame_layout::lay_over(own, window.pixels.px.data(), photo.data(), std::size_t(r.w) * std::size_t(r.h));
    ok = granted(gimp_image_select_rectangle(image, GIMP_CHANNEL_OP_REPLACE, r.x, r.y, r.w, r.h), outcome) &&
         granted(layer_pixels::write(drawable, r, own, photo.data()), outcome);
    if (!ok)
      break;
  }
  if (!had_selection)
    gimp_selection_none(image);
  return ok;
}

// Frames `layer` with `picture`, preview and result alike: the canvas grows
// by the bands, the frame is composed in memory, laid over the layer's
// pixels where it lies and written into them, whatever is selected.
Framed lay(GimpLayer *layer, const Picture &picture, Steps &step)
{
  Framed outcome;
  const std::optional<Size> canvas = grow_canvas(gimp_item_get_image(GIMP_ITEM(layer)), layer,
                                                 {picture.top, picture.bottom, picture.left, picture.right}, outcome);
  if (!canvas)
    return outcome;
  step("canvas grown");
  const Frame frame = frame_layout::frame_of(picture, canvas->width, canvas->height);
  const Layout &at = frame.at;
  std::vector<Window> windows;
  for (const Rect &r : frame_layout::ring(at))
    windows.emplace_back(r);
  // The windows are apart: each is composed on a thread of its own.
  {
    std::vector<std::thread> threads;
    for (Window &window : windows)
      threads.emplace_back([&frame, &window] { frame_layout::compose(frame, window); });
    for (std::thread &thread : threads)
      thread.join();
  }
  step("frame composed");
  print_layer(layer);
  std::printf("gimp_edit_copy start ...\ngimp_edit_copy %d\n", top_right_corner_has_pixels(picture, at) ? 1 : 0);
  std::fflush(stdout);
  outcome.done = lay_windows(layer, windows, outcome);
  step("laid and written back");
  return outcome;
}

// The picture at its own size for n == its repeat, else scaled to a repeat
// of n by scaled_picture.
std::optional<Picture> picture_for(GdkPixbuf *pixbuf, const BorderTexture &texture, gint n, Framed &outcome,
                                   Steps &step)
{
  Picture own{frame_pixels::pixels_of(pixbuf), texture.top, texture.bottom, texture.left, texture.right,
              texture.repeat};
  if (n == texture.repeat)
    return own;
  return scaled_picture(own, n, outcome, step);
}

gint scaled_repeat_of(const BorderTexture &texture, GdkPixbuf *pixbuf, double scale)
{
  return frame_scale::scaled_repeat(texture, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), scale);
}

Framed frame_layer(GimpLayer *layer, const BorderTexture *texture, double scale, bool quick)
{
  if (!texture)
    return {};
  Steps step;
  step("start");
  plugin::ObjectPtr<GdkPixbuf> pixbuf{plugin::pixbuf_from_stream(texture->data)};
  if (!pixbuf)
    return {};
  const gint n = scaled_repeat_of(*texture, pixbuf.get(), scale);
  if (quick && n < texture->repeat)
    return lay(layer, quick_scaled_picture(pixbuf.get(), *texture, n, step), step);
  Framed outcome;
  const std::optional<Picture> picture = picture_for(pixbuf.get(), *texture, n, outcome, step);
  return picture ? lay(layer, *picture, step) : outcome;
}

}  // namespace

Framed border(GimpLayer *layer, const BorderTexture *texture, double scale)
{
  return frame_layer(layer, texture, scale, false);
}

Framed border_preview(GimpLayer *layer, const BorderTexture *texture, double scale)
{
  return frame_layer(layer, texture, scale, true);
}

namespace frame_layout {

gint scaled_repeat(const BorderTexture &texture, double scale)
{
  plugin::ObjectPtr<GdkPixbuf> pixbuf{plugin::pixbuf_from_stream(texture.data)};
  return pixbuf ? scaled_repeat_of(texture, pixbuf.get(), scale) : 0;
}

std::optional<Picture> picture(const BorderTexture &texture, double scale, Framed &outcome)
{
  plugin::ObjectPtr<GdkPixbuf> pixbuf{plugin::pixbuf_from_stream(texture.data)};
  if (!pixbuf)
    return std::nullopt;
  Steps step;
  return picture_for(pixbuf.get(), texture, scaled_repeat_of(texture, pixbuf.get(), scale), outcome, step);
}

}  // namespace frame_layout
