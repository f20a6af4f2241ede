// rimline inside a real GIMP: the frame compositing on the pixels and sizes
// GIMP reports, and the run with its guards, statuses and "texture" argument.
#include "gimp_test_support.h"
#include "odd_inputs.h"
#include "dialog_opening.h"
#include "area_compare.h"

#include "border.h"
#include "frame_area.h"
#include "dialog.h"
#include "run_state.h"
#include "textures.h"
#include "work_copy.h"

#include <glib/gstdio.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <regex>

namespace {

using namespace gimp_test;

constexpr char rimline[] = "plug-in-rimline";

TEST(RimlineRegistration, AsGimpSeesIt)
{
  GimpProcedure *procedure = gimp_pdb_lookup_procedure(gimp_get_pdb(), rimline);
  ASSERT_NE(procedure, nullptr);
  EXPECT_STREQ(gimp_procedure_get_menu_label(procedure), "_Rimline...");
  EXPECT_EQ(menu_paths(procedure), std::vector<std::string>{"<Image>/Filters/Prettle/Border"});
  EXPECT_STREQ(gimp_procedure_get_image_types(procedure), "*");
  EXPECT_STREQ(gimp_procedure_get_help_id(procedure), rimline);
  EXPECT_STREQ(gimp_procedure_get_date(procedure), "21 march 2012");
  EXPECT_STREQ(gimp_procedure_get_blurb(procedure), "Create an rimline effect");
  EXPECT_NE(std::string{gimp_procedure_get_help(procedure)}.find("\"texture\""), std::string::npos);
  GParamSpec *texture = gimp_procedure_find_argument(procedure, "texture");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(G_PARAM_SPEC_INT(texture)->default_value, 0);
  GParamSpec *scale = gimp_procedure_find_argument(procedure, "scale");
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(G_PARAM_SPEC_INT(scale)->default_value, 100);
  EXPECT_EQ(G_PARAM_SPEC_INT(scale)->minimum, 10);
  EXPECT_EQ(G_PARAM_SPEC_INT(scale)->maximum, 1000);
}

// What a function writes to standard output while it runs.
std::string standard_output_of(const std::function<void()> &work)
{
  gchar *path = nullptr;
  const int file = g_file_open_tmp("rimline-stdout-XXXXXX", &path, nullptr);
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(file, STDOUT_FILENO);
  work();
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(file);
  gchar *text = nullptr;
  g_file_get_contents(path, &text, nullptr, nullptr);
  std::string out = text ? text : "";
  g_free(text);
  g_unlink(path);
  g_free(path);
  return out;
}

// The frame picture's pixels as the plug-in embeds them.
struct Picture {
  int w, h;
  std::vector<Pixel> pixels;
  Pixel at(int x, int y) const { return pixels.at(std::size_t(y) * w + x); }
};
Picture picture_of(const BorderTexture &texture)
{
  plugin::ObjectPtr<GdkPixbuf> pixbuf{plugin::pixbuf_from_stream(texture.data)};
  Picture picture{gdk_pixbuf_get_width(pixbuf.get()), gdk_pixbuf_get_height(pixbuf.get()), {}};
  const guint8 *data = gdk_pixbuf_read_pixels(pixbuf.get());
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  for (int y = 0; y < picture.h; ++y)
    for (int x = 0; x < picture.w; ++x) {
      const guint8 *p = data + y * stride + 4 * x;
      picture.pixels.push_back({p[0], p[1], p[2], p[3]});
    }
  return picture;
}

// One piece of the frame as GIMP lays it: the canvas rectangle it covers and
// the picture pixel each canvas pixel of it shows.  Selections take their
// gdouble rectangles truncated to whole pixels.
struct Piece {
  int x, y, w, h;
  std::function<std::pair<int, int>(int, int)> source;
};

// The pieces in the order they are painted, from the corner sizes.  Edge
// bands are tiled from the layer's origin; the bottom and right bands start
// with their first row (column) at the bottom (right) edge.
std::vector<Piece> pieces(const Picture &t, int W, int H, double Lc, double Rc, double Tc, double Bc)
{
  const int lc = int(Lc), rc = int(Rc), tc = int(Tc), bc = int(Bc);
  const int mt = int(t.w - Lc - Rc), mi = int(W - Lc - Rc), nt = int(t.h - Tc - Bc), ni = int(H - Tc - Bc);
  const int right_src = int(t.w - Rc), right_dst = int(W - Rc), bottom_src = int(t.h - Bc), bottom_dst = int(H - Bc);
  std::vector<Piece> out;
  if (W > Lc + Rc) {
    out.push_back({lc, 0, mi, tc, [=](int x, int y) { return std::pair{lc + x % mt, y}; }});
    out.push_back({lc, bottom_dst, mi, bc, [=](int x, int y) { return std::pair{lc + x % mt, bottom_src + y - bottom_dst}; }});
  }
  if (H > Tc + Bc) {
    out.push_back({0, tc, lc, ni, [=](int x, int y) { return std::pair{x, tc + y % nt}; }});
    out.push_back({right_dst, tc, rc, ni, [=](int x, int y) { return std::pair{right_src + x - right_dst, tc + y % nt}; }});
  }
  auto corner = [](int sx, int sy, int dx, int dy) {
    return [=](int x, int y) { return std::pair{sx + x - dx, sy + y - dy}; };
  };
  out.push_back({0, 0, lc, tc, corner(0, 0, 0, 0)});
  out.push_back({right_dst, 0, rc, tc, corner(right_src, 0, right_dst, 0)});
  out.push_back({0, bottom_dst, lc, bc, corner(0, bottom_src, 0, bottom_dst)});
  out.push_back({right_dst, bottom_dst, rc, bc, corner(right_src, bottom_src, right_dst, bottom_dst)});
  return out;
}

// The canvas pixel rimline must leave at (x, y): the topmost frame piece that
// is not transparent there, or the photo (or nothing) under a transparent
// frame.  nullopt where the frame is partly transparent, so that the result
// depends on GIMP's blending.
std::optional<Pixel> expected_at(const std::vector<Piece> &frame, const Picture &t, int x, int y,
                                 const std::function<Pixel(int, int)> &under)
{
  for (auto piece = frame.rbegin(); piece != frame.rend(); ++piece) {
    if (x < piece->x || y < piece->y || x >= piece->x + piece->w || y >= piece->y + piece->h)
      continue;
    const auto [sx, sy] = piece->source(x, y);
    const Pixel p = t.at(sx, sy);
    if (p[3] == 255)
      return p;
    if (p[3] != 0)
      return std::nullopt;
  }
  return under(x, y);
}

struct Framing {
  const char *what;
  const char *key;
  int photo_w, photo_h;
  int canvas_w, canvas_h;
  double Lc, Rc, Tc, Bc;  // corner sizes
};

// GIMP's clipboard holding a 64 x 64 picture of one colour, as a user may
// have left it before a run.
void put_on_clipboard(Pixel colour)
{
  plugin::ScratchImage source{gimp_image_new(64, 64, GIMP_RGB)};
  GimpLayer *layer = gimp_layer_new(source.get(), "colour", 64, 64, GIMP_RGBA_IMAGE, 100.0, GIMP_LAYER_MODE_NORMAL);
  gimp_image_insert_layer(source.get(), layer, nullptr, -1);
  fill(GIMP_DRAWABLE(layer), colour);
  const GimpDrawable *drawables[] = {GIMP_DRAWABLE(layer), nullptr};
  ASSERT_TRUE(gimp_edit_copy(drawables));
}

TEST(RimlineBorder, FramesOnThePixelsGimpReports)
{
  const Framing cases[] = {
      {"no bands, edges of one band", "15356", 200, 200, 200, 200, 95, 95, 95, 95},
      {"no bands, corners meet", "15356", 100, 100, 100, 100, 50, 50, 50, 50},
      {"width exactly tw - S: no top and bottom edges", "15356", 190, 250, 190, 250, 95, 95, 95, 95},
      {"instant frame, edges of one band", "200377", 200, 200, 240, 386, 115, 115, 115, 261},
      {"instant frame, long edges", "200377", 1000, 800, 1040, 986, 115, 115, 115, 261},
      {"half-pixel corners", "21926", 700, 600, 955, 696, 228.5, 397.5, 228.5, 238.5},
  };
  for (const Framing &c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << ": texture " << c.key << " on " << c.photo_w << " x " << c.photo_h);
    const BorderTexture *texture = find_texture(std::atoi(c.key));
    ASSERT_NE(texture, nullptr);
    const Picture t = picture_of(*texture);
    Image image = photo(c.photo_w, c.photo_h);
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
    put_on_clipboard({10, 200, 30, 255});
    const Surroundings found = surroundings();
    ASSERT_EQ(found.clipboard_w, 64);

    const std::string out = standard_output_of([&] { border(image.layer, texture); });

    GimpImage *img = image.image.get();
    ASSERT_EQ(gimp_image_get_width(img), c.canvas_w);
    ASSERT_EQ(gimp_image_get_height(img), c.canvas_h);
    ASSERT_EQ(layer_count(img), 1);
    GimpLayer *layer = plugin::first_selected_layer(img);
    ASSERT_EQ(gimp_drawable_get_width(GIMP_DRAWABLE(layer)), c.canvas_w);
    ASSERT_EQ(gimp_drawable_get_height(GIMP_DRAWABLE(layer)), c.canvas_h);
    gint ox = -1, oy = -1;
    gimp_drawable_get_offsets(GIMP_DRAWABLE(layer), &ox, &oy);
    EXPECT_EQ(ox, 0);
    EXPECT_EQ(oy, 0);
    EXPECT_TRUE(gimp_selection_is_empty(img));

    // Every pixel: frame pieces where the frame is opaque, the photo moved by
    // (left, top) where it is clear, nothing outside the photo.
    const std::vector<Piece> frame = pieces(t, c.canvas_w, c.canvas_h, c.Lc, c.Rc, c.Tc, c.Bc);
    const auto under = [&](int x, int y) {
      const int px = x - texture->left, py = y - texture->top;
      if (px < 0 || py < 0 || px >= c.photo_w || py >= c.photo_h)
        return Pixel{0, 0, 0, 0};
      return before[std::size_t(py) * c.photo_w + px];
    };
    const std::vector<Pixel> after = pixels(GIMP_DRAWABLE(layer));
    int checked_frame = 0, wrong = 0;
    for (int y = 0; y < c.canvas_h; ++y)
      for (int x = 0; x < c.canvas_w; ++x) {
        const std::optional<Pixel> want = expected_at(frame, t, x, y, under);
        if (!want)
          continue;
        const Pixel got = after[std::size_t(y) * c.canvas_w + x];
        const Pixel tidy = got[3] == 0 ? Pixel{0, 0, 0, 0} : got;
        if (want != under(x, y))
          ++checked_frame;
        if (tidy != *want && wrong++ < 5)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << got[0] << "," << got[1] << "," << got[2]
                        << "," << got[3] << ", not " << (*want)[0] << "," << (*want)[1] << "," << (*want)[2]
                        << "," << (*want)[3];
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(checked_frame, 2 * (c.canvas_w + c.canvas_h));

    // The user's clipboard, GIMP's buffers and patterns are as they were.
    EXPECT_EQ(surroundings(), found);

    const std::regex lines{"layer:[0-9a-f]+ w:" + std::to_string(c.canvas_w) + " h:" + std::to_string(c.canvas_h) +
                           "\ngimp_edit_copy start \\.\\.\\.\ngimp_edit_copy 1\n"};
    EXPECT_TRUE(std::regex_match(out, lines)) << out;
  }
}

TEST(RimlineBorder, WithoutATextureNothingHappens)
{
  Image image = photo(40, 30);
  const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
  const std::string out = standard_output_of([&] { border(image.layer, nullptr); });
  EXPECT_EQ(gimp_image_get_width(image.image.get()), 40);
  EXPECT_EQ(layer_count(image.image.get()), 1);
  EXPECT_EQ(pixels(GIMP_DRAWABLE(image.layer)), before);
  EXPECT_EQ(out, "");
}

// --- scaled frames -------------------------------------------------------------

// Premultiplied 8-bit values of a canvas, for comparing what shows.
struct Canvas {
  int w, h;
  std::vector<Pixel> pixels;
  std::array<int, 4> at(int x, int y) const
  {
    const Pixel &p = pixels.at(std::size_t(y) * w + x);
    return {p[0] * p[3] / 255, p[1] * p[3] / 255, p[2] * p[3] / 255, p[3]};
  }
};

// How far two runs of canvas pixels (a column or row stretch) differ: the
// largest and the mean channel difference.
struct Mismatch {
  int max = 0;
  double mean = 0;
};
Mismatch mismatch(const Canvas &c, int x0, int y0, int x1, int y1, int dx, int dy, int n)
{
  Mismatch m;
  long total = 0;
  for (int i = 0; i < n; ++i) {
    const auto a = c.at(x0 + i * dx, y0 + i * dy), b = c.at(x1 + i * dx, y1 + i * dy);
    for (int ch = 0; ch < 4; ++ch) {
      const int d = std::abs(a[ch] - b[ch]);
      m.max = std::max(m.max, d);
      total += d;
    }
  }
  m.mean = n ? double(total) / (4.0 * n) : 0;
  return m;
}

// The frames whose joins are easiest to break: stamp perforations of
// several periods, film sprockets, ruled lines, and a plain band and an
// overlay for the rest.  At each scale the photo's sides are multiples of
// the scaled repeat, where the far corners meet their bands in phase too;
// on a clear photo the canvas shows the frame alone.  Every join, near and
// far, must equal the band one repeat away, and the top edge's first 20
// columns (where the compositing's first fill lies before it is cleared)
// the same columns further on, within the tolerances the unscaled pictures
// are held to.
TEST(RimlineBorder, ScaledFramesKeepTheirSeamsInvisible)
{
  const char *keys[] = {"15328", "200646", "111021", "201544", "15357", "20130", "15871", "200377", "15356", "21926"};
  for (const char *key : keys)
    for (const int percent : {50, 150, 375}) {
      const BorderTexture *t = find_texture(std::atoi(key));
      ASSERT_NE(t, nullptr);
      const double scale = percent / 100.0;
      const Picture source = picture_of(*t);
      const int repeat = frame_scale::scaled_repeat(*t, source.w, source.h, scale);
      const frame_scale::Axis ax = frame_scale::axis(source.w, t->left, t->right, t->repeat, repeat);
      const frame_scale::Axis ay = frame_scale::axis(source.h, t->top, t->bottom, t->repeat, repeat);
      const int n = ax.repeat;
      const int opening_w = ax.near_piece + ax.far_piece - ax.near_band - ax.far_band;
      const int opening_h = ay.near_piece + ay.far_piece - ay.near_band - ay.far_band;
      const int pw = n * ((opening_w + std::max(3 * n, 40 + 2 * n) + n - 1) / n);
      const int ph = n * ((opening_h + 4 * n + n - 1) / n);
      SCOPED_TRACE(testing::Message() << "frame " << key << " at " << percent << " %, repeat " << n << ", photo "
                                      << pw << " x " << ph);
      Image image = photo(pw, ph, GIMP_RGB, GIMP_PRECISION_U8_NON_LINEAR, true);
      fill(GIMP_DRAWABLE(image.layer), {0, 0, 0, 0});
      ASSERT_TRUE(border(image.layer, t, scale));
      const int W = pw + ax.near_band + ax.far_band, H = ph + ay.near_band + ay.far_band;
      ASSERT_EQ(gimp_image_get_width(image.image.get()), W);
      ASSERT_EQ(gimp_image_get_height(image.image.get()), H);
      const Canvas c{W, H, pixels(GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get())))};
      const int lo_x = ax.near_piece, far_x = W - ax.far_piece;
      const int lo_y = ay.near_piece, far_y = H - ay.far_piece;
      const bool ruled = std::string{key} == "15871";
      // The top edge's first 20 columns are compared on their own below.
      const int past20 = n * ((20 + 3 + n - 1) / n + 1);  // its lines stop at the bottom right corner
      struct Join {
        const char *where;
        int at;
        Mismatch m;
      };
      std::vector<Join> joins;
      for (const auto &[y0, rows] : {std::pair{0, ay.near_piece}, std::pair{far_y, ay.far_piece}})
        for (int d = 1; d <= 3; ++d) {
          joins.push_back({"near x", lo_x - d, mismatch(c, lo_x - d, y0, lo_x - d + past20, y0, 0, 1, rows)});
          joins.push_back({"far x", far_x + d - 1, mismatch(c, far_x + d - 1, y0, far_x + d - 1 - n, y0, 0, 1, rows)});
        }
      for (const auto &[x0, cols] : {std::pair{0, ax.near_piece}, std::pair{far_x, ax.far_piece}})
        for (int d = 1; d <= 3; ++d) {
          joins.push_back({"near y", lo_y - d, mismatch(c, x0, lo_y - d, x0, lo_y - d + n, 1, 0, cols)});
          if (!(ruled && x0 == far_x))
            joins.push_back({"far y", far_y + d - 1, mismatch(c, x0, far_y + d - 1, x0, far_y + d - 1 - n, 1, 0, cols)});
        }
      for (const Join &j : joins) {
        EXPECT_LT(j.m.max, 64) << j.where << " = " << j.at;
        EXPECT_LT(j.m.mean, 7.7) << j.where << " = " << j.at;
      }
      const int later = n * ((20 + n - 1) / n + 1);
      ASSERT_GE(far_x - lo_x, later + 20);
      // The band lies there once, as everywhere else along the edge.
      double start = 0;
      int start_max = 0;
      for (int x = 0; x < 20; ++x) {
        const Mismatch m = mismatch(c, lo_x + x, 0, lo_x + later + x, 0, 0, 1, ay.near_piece);
        start += m.mean;
        start_max = std::max(start_max, m.max);
      }
      EXPECT_LT(start / 20, 0.5) << "the top edge's first 20 columns";
      EXPECT_LE(start_max, 1) << "the top edge's first 20 columns";
    }
}

// The scaled geometry: the repeat rounds to whole pixels, the bands and
// corner pieces scale with it, and rimline's cuts on the scaled picture
// fall on its pieces without a half.
TEST(RimlineBorder, ScaledGeometry)
{
  struct Case {
    int size, near, far, repeat, n;
    int near_band, far_band, near_piece, far_piece;
  };
  // Corner pieces: the scaled band, the corner's 80 pixels beyond it (or
  // less, where the picture's corner piece is shorter) and 2 more scaled and
  // rounded up, and 4; the far piece as long past its band.
  const Case cases[] = {
      {240, 20, 20, 10, 20, 40, 40, 208, 208},        // 200377 across, 200 %: 80 of the 95 beyond its band
      {386, 20, 166, 10, 20, 40, 332, 208, 500},      // 200377 down
      {240, 20, 20, 10, 38, 76, 76, 392, 392},        // 375 %: 37.5 rounds to 38
      {1055, 43, 212, 429, 215, 22, 106, 68, 152},    // 21926 at 50 %, half cuts
      {214, 7, 7, 16, 8, 4, 4, 49, 49},               // 15328 at 50 %
      {200, 0, 0, 10, 1, 0, 0, 13, 13},               // 15356 at 10 %
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << ", repeat " << c.repeat << " to " << c.n);
    const frame_scale::Axis a = frame_scale::axis(c.size, c.near, c.far, c.repeat, c.n);
    EXPECT_EQ(a.near_band, c.near_band);
    EXPECT_EQ(a.far_band, c.far_band);
    EXPECT_EQ(a.near_piece, c.near_piece);
    EXPECT_EQ(a.repeat, c.n);
    EXPECT_EQ(a.far_piece, c.far_piece);
    // rimline's own cut on a long side of the scaled picture, without a half.
    const int side = a.near_piece + a.repeat + a.far_piece;
    EXPECT_EQ((side - a.near_band - a.far_band - a.repeat) / 2.0 + a.near_band, double(a.near_piece));
    EXPECT_EQ(a.scaled_canvas * c.repeat, a.canvas * a.repeat);
  }

  // The repeat rounds to whole pixels, never to none, and drops until every
  // piece fits into GIMP's 1024-pixel clipboard pattern.
  struct Repeat {
    const char *key;
    double scale;
    int n;
  };
  for (const Repeat r : {Repeat{"200377", 3.75, 38}, Repeat{"200377", 1.0, 10}, Repeat{"15356", 0.01, 1},
                         Repeat{"21926", 3.75, 1024}, Repeat{"15871", 10.0, 55}}) {
    const BorderTexture *t = find_texture(std::atoi(r.key));
    const Picture p = picture_of(*t);
    EXPECT_EQ(frame_scale::scaled_repeat(*t, p.w, p.h, r.scale), r.n) << r.key << " at " << r.scale;
  }
}

// The parts of a framed preview canvas that a pick is held to one by one:
// the four bands beside the photo (px, py, pw, ph) and the four corners
// beyond them.  A frame without bands lies over the photo: its canvas is cut
// at a quarter of each side instead, the middle a ninth part.  A part is
// far when it lies along the canvas's bottom or right edge.
struct Region {
  const char *name;
  int x0, y0, x1, y1;
  bool far;
};
std::vector<Region> regions(int w, int h, int px, int py, int pw, int ph)
{
  const bool banded = w != pw || h != ph;
  if (!banded) {
    px = w / 4, py = h / 4;
    pw = w - 2 * px, ph = h - 2 * py;
  }
  const int xs[] = {0, px, px + pw, w}, ys[] = {0, py, py + ph, h};
  const char *names[3][3] = {{"top left corner", "top band", "top right corner"},
                             {"left band", "middle", "right band"},
                             {"bottom left corner", "bottom band", "bottom right corner"}};
  std::vector<Region> out;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      if ((i != 1 || j != 1 || !banded) && xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
        out.push_back({names[j][i], xs[i], ys[j], xs[i + 1], ys[j + 1], i == 2 || j == 2});
  return out;
}

// A pick's preview against the result of OK reduced: the full-size canvas
// averaged over the area each preview pixel covers, premultiplied, and the
// mean channel difference in each region and over them all.
struct Difference {
  std::vector<double> part;
  double whole;
};
Difference reduced_difference(GimpDrawable *full, GimpDrawable *preview, const std::vector<Region> &parts)
{
  const Canvas f{gimp_drawable_get_width(full), gimp_drawable_get_height(full), pixels(full)};
  const Canvas p{gimp_drawable_get_width(preview), gimp_drawable_get_height(preview), pixels(preview)};
  Difference out{{}, 0};
  long all = 0, all_count = 0;
  for (const Region &r : parts) {
    long total = 0, count = 0;
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) {
        const int x0 = x * f.w / p.w, x1 = std::max(x0 + 1, (x + 1) * f.w / p.w);
        const int y0 = y * f.h / p.h, y1 = std::max(y0 + 1, (y + 1) * f.h / p.h);
        std::array<long, 4> sum{};
        for (int v = y0; v < y1; ++v)
          for (int u = x0; u < x1; ++u) {
            const auto a = f.at(u, v);
            for (int ch = 0; ch < 4; ++ch)
              sum[ch] += a[ch];
          }
        const long area = long(x1 - x0) * (y1 - y0);
        const auto b = p.at(x, y);
        for (int ch = 0; ch < 4; ++ch)
          total += std::abs((2 * sum[ch] + area) / (2 * area) - b[ch]);
        count += 4;
      }
    out.part.push_back(double(total) / count);
    all += total;
    all_count += count;
  }
  out.whole = double(all) / all_count;
  return out;
}

// The fragile frames: the instant photo with its wide bottom band, the big
// notes panel with a repeat of 429 and its siblings with ruled lines,
// stamp perforations, and a frame without bands over the photo.  A pick
// must look like OK's result reduced to the preview's size, about as well as
// the frame laid at full size in phase and then reduced (border() at the
// preview's scale, the slow way): the same canvas, and over all the frame
// within 40 % more and 5 levels (measured: at most 3.5 levels more, except
// on the two-pixel perforated bands, 36 % more, where a seam moved by one
// pixel shows; far corners scaled out of phase, their last rows clear, came
// to 7 levels more on the instant photo).  So is every band and every
// corner on its own, where over the whole frame a band that bleeds into its
// neighbour drowned (the left band painted over both left corners moved no
// frame by more than 0.1 level, and its bottom left corner by up to 18).
// Along the bottom and right edges the allowance is 12 levels: there the
// pick puts the picture's far edge where its own rounded bands end, which
// may lie a tenth of a preview pixel off OK's, and along a sharp outline
// that shows (measured: 11.8 levels against 1.6 in the bottom band of 21926
// at 113 %).  Parts less than 4 pixels deep are held only within the whole:
// there a seam moved by one pixel is most of the part.  A preview with the
// frame at its own size is far off.
TEST(RimlineBorder, APickLooksLikeTheResultReduced)
{
  constexpr int photo_w = 1800, photo_h = 1200;
  for (const int key : {200377, 21926, 15871, 21959, 15328, 15356})
    for (const int percent : {100, fitted_scale(photo_w, photo_h)}) {
      SCOPED_TRACE(testing::Message() << "frame " << key << " at " << percent << " %");
      const BorderTexture *t = find_texture(key);
      ASSERT_NE(t, nullptr);
      const Picture source = picture_of(*t);
      Image image = photo(photo_w, photo_h);
      plugin::PreviewCopy copy = plugin::preview_copy_new(GIMP_DRAWABLE(image.layer));
      const int pw = gimp_image_get_width(copy.image.get()), ph = gimp_image_get_height(copy.image.get());
      const double reduction = double(pw) / photo_w;
      ASSERT_TRUE(border(image.layer, t, percent / 100.0));
      GimpDrawable *result = GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get()));

      struct Shown {
        int w, h;
        std::vector<Region> parts;
        Difference difference;
      };
      const auto shown = [&](decltype(&border) frame, double scale) {
        plugin::ScratchImage framed{gimp_image_duplicate(copy.image.get())};
        EXPECT_TRUE(frame(plugin::counterpart(framed.get(), GIMP_DRAWABLE(copy.layer)), t, scale));
        const int w = gimp_image_get_width(framed.get()), h = gimp_image_get_height(framed.get());
        // The photo lies in the framed canvas moved by the scaled near bands.
        const int n = frame_scale::scaled_repeat(*t, source.w, source.h, scale);
        const int px = frame_scale::axis(source.w, t->left, t->right, t->repeat, n).near_band;
        const int py = frame_scale::axis(source.h, t->top, t->bottom, t->repeat, n).near_band;
        Shown s{w, h, regions(w, h, px, py, pw, ph), {}};
        s.difference = reduced_difference(result, GIMP_DRAWABLE(plugin::first_selected_layer(framed.get())), s.parts);
        return s;
      };
      const double scale = percent / 100.0 * reduction;
      const Shown pick = shown(&border_preview, scale), laid = shown(&border, scale);
      const Shown unreduced = shown(&border_preview, percent / 100.0);
      ASSERT_EQ(pick.w, laid.w);
      ASSERT_EQ(pick.h, laid.h);
      ASSERT_EQ(pick.parts.size(), laid.parts.size());
      std::printf("  pick vs OK reduced, frame %6d at %3d %%: %5.2f levels (laid in phase: %5.2f, unreduced: %5.2f)\n",
                  key, percent, pick.difference.whole, laid.difference.whole, unreduced.difference.whole);
      EXPECT_LT(pick.difference.whole, 1.4 * laid.difference.whole + 5.0);
      for (std::size_t i = 0; i < pick.parts.size(); ++i) {
        const Region &r = pick.parts[i];
        std::printf("    %-19s %3d x %3d: %6.2f levels (laid in phase: %6.2f)\n", r.name, r.x1 - r.x0, r.y1 - r.y0,
                    pick.difference.part[i], laid.difference.part[i]);
        if (std::min(r.x1 - r.x0, r.y1 - r.y0) >= 4) {
          EXPECT_LT(pick.difference.part[i], 1.4 * laid.difference.part[i] + (r.far ? 12.0 : 5.0)) << r.name;
        }
      }
      if (t->left + t->right + t->top + t->bottom > 0) {
        EXPECT_GT(unreduced.difference.whole, pick.difference.whole + 10.0);
      }
    }
}

// Whatever the user left on the clipboard must not show, and the top band
// must lie on the canvas once: its first 20 columns (where a fill once lay
// twice) like the same columns one band period on.  Frames with partly clear top bands
// (stamp perforations, torn paper, ruled notes, a thin rule), and the
// instant photo, opaque there, that never showed the difference.  The
// photos are long enough on both sides for the bands to repeat.
TEST(RimlineBorder, TheClipboardDoesNotShowAndTheTopBandLiesOnce)
{
  for (const int key : {200646, 111021, 20130, 15328, 200377}) {
    SCOPED_TRACE(testing::Message() << "frame " << key);
    const BorderTexture *t = find_texture(key);
    ASSERT_NE(t, nullptr);
    const Picture source = picture_of(*t);
    const int pw = source.w + 40, ph = source.h + 40;
    const int W = pw + t->left + t->right, H = ph + t->top + t->bottom;
    const auto framed_with = [&](Pixel colour) {
      put_on_clipboard(colour);
      Image image = photo(pw, ph);
      EXPECT_TRUE(border(image.layer, t));
      EXPECT_EQ(gimp_image_get_width(image.image.get()), W);
      EXPECT_EQ(gimp_image_get_height(image.image.get()), H);
      return pixels(GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get())));
    };
    const std::vector<Pixel> red = framed_with({255, 0, 0, 255}), blue = framed_with({0, 0, 255, 255});
    ASSERT_EQ(red.size(), std::size_t(W) * H);
    int differing = 0;
    for (std::size_t i = 0; i < red.size(); ++i)
      differing += red[i] != blue[i];
    EXPECT_EQ(differing, 0) << "pixels that follow the clipboard";

    // Long sides: the picture's middle is one repeat, the top band's period;
    // below the band the photo shows.
    const double half = (source.w - t->left - t->right - t->repeat) / 2.0;
    const int lc = int(half + t->left), period = int(source.w - 2 * half - t->left - t->right);
    ASSERT_LE(lc + 20 + period + 20, W - int(half + t->right));
    const Canvas c{W, H, red};
    int worst = 0;
    for (int x = lc; x < lc + 20; ++x)
      worst = std::max(worst, mismatch(c, x, 0, x + period, 0, 0, 1, t->top).max);
    EXPECT_EQ(worst, 0) << "the top band's first 20 columns against the same columns " << period << " further";
  }
}

// The image as a test can compare it before and after a run.
struct Snapshot {
  int w, h, layers;
  std::vector<Pixel> pixels;
  bool operator==(const Snapshot &) const = default;
};
Snapshot snapshot(GimpImage *image, GimpDrawable *drawable)
{
  return {gimp_image_get_width(image), gimp_image_get_height(image), layer_count(image), pixels(drawable)};
}

Arguments texture_argument(int key)
{
  return [key](GimpProcedureConfig *config) { g_object_set(config, "texture", key, nullptr); };
}

TEST(RimlineRun, RefusesAndLeavesTheImageAlone)
{
  Image image = photo(32, 24);
  GimpLayer *second = add_layer(image.image.get(), 32, 24, 0, 0);
  const Snapshot before = snapshot(image.image.get(), GIMP_DRAWABLE(image.layer));
  const std::vector<std::vector<GimpDrawable *>> counts = {{}, {GIMP_DRAWABLE(image.layer), GIMP_DRAWABLE(second)}};
  for (const auto &drawables : counts)
    for (GimpRunMode mode : {GIMP_RUN_NONINTERACTIVE, GIMP_RUN_INTERACTIVE}) {
      SCOPED_TRACE(testing::Message() << drawables.size() << " drawables, mode " << mode);
      const Result result = run_image_procedure(rimline, mode, image.image.get(), drawables, texture_argument(200377));
      EXPECT_EQ(result.status, GIMP_PDB_CALLING_ERROR);
      EXPECT_EQ(result.message, "Procedure 'plug-in-rimline' only works with one drawable.");
      EXPECT_EQ(snapshot(image.image.get(), GIMP_DRAWABLE(image.layer)), before);
    }

  for (const UnworkableDrawable &c : unworkable_drawables())
    for (GimpRunMode mode : {GIMP_RUN_NONINTERACTIVE, GIMP_RUN_INTERACTIVE}) {
      SCOPED_TRACE(testing::Message() << c.what << ", mode " << mode);
      Image other = photo(32, 24);
      GimpDrawable *drawable = c.make(other.image.get(), other.layer);
      const Snapshot untouched = snapshot(other.image.get(), GIMP_DRAWABLE(other.layer));
      const Result result = run_image_procedure(rimline, mode, other.image.get(), {drawable}, texture_argument(200377));
      EXPECT_EQ(result.status, GIMP_PDB_EXECUTION_ERROR);
      EXPECT_NE(result.message.find(rimline), std::string::npos) << result.message;
      EXPECT_NE(result.message.find(c.advice), std::string::npos) << result.message;
      EXPECT_EQ(snapshot(other.image.get(), GIMP_DRAWABLE(other.layer)), untouched);
    }

  const Result unknown =
      run_image_procedure(rimline, GIMP_RUN_NONINTERACTIVE, image.image.get(), {GIMP_DRAWABLE(image.layer)},
                          texture_argument(12345));
  EXPECT_EQ(unknown.status, GIMP_PDB_CALLING_ERROR);
  EXPECT_NE(unknown.message.find("12345"), std::string::npos) << unknown.message;
  EXPECT_EQ(snapshot(image.image.get(), GIMP_DRAWABLE(image.layer)), before);
}

TEST(RimlineRun, WithoutATextureSucceedsAndChangesNothing)
{
  struct Case {
    GimpRunMode mode;
    int texture;
  };
  // A last-values run has nothing stored, and only a non-interactive run
  // reads the argument.  A clean image stays clean: no undo step.
  forget_last_values(rimline);
  for (const Case c : {Case{GIMP_RUN_NONINTERACTIVE, 0}, Case{GIMP_RUN_WITH_LAST_VALS, 200377}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", texture " << c.texture);
    Image image = photo(48, 32);
    gimp_image_clean_all(image.image.get());
    const Snapshot before = snapshot(image.image.get(), GIMP_DRAWABLE(image.layer));
    const Result result = run_image_procedure(rimline, c.mode, image.image.get(), {GIMP_DRAWABLE(image.layer)},
                                              texture_argument(c.texture));
    EXPECT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
    EXPECT_EQ(snapshot(image.image.get(), GIMP_DRAWABLE(image.layer)), before);
    EXPECT_FALSE(gimp_image_is_dirty(image.image.get())) << "an undo step that changes nothing";
  }
}

TEST(RimlineRun, TheTextureArgumentFramesThePhoto)
{
  struct Case {
    const char *what;
    GimpImageBaseType base;
  };
  for (const Case c : {Case{"RGB", GIMP_RGB}, Case{"grayscale", GIMP_GRAY}}) {
    SCOPED_TRACE(c.what);
    Image image = photo(200, 200, c.base);
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
    const Result result = run_image_procedure(rimline, GIMP_RUN_NONINTERACTIVE, image.image.get(),
                                              {GIMP_DRAWABLE(image.layer)}, texture_argument(200377));
    ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
    GimpImage *img = image.image.get();
    EXPECT_EQ(gimp_image_get_width(img), 240);
    EXPECT_EQ(gimp_image_get_height(img), 386);
    EXPECT_EQ(gimp_image_get_base_type(img), c.base);
    ASSERT_EQ(layer_count(img), 1);
    GimpDrawable *framed = GIMP_DRAWABLE(plugin::first_selected_layer(img));
    // The photo sits at (20, 20); the bottom left corner is opaque.
    EXPECT_EQ(pixel(framed, 20 + 70, 20 + 90), before[90 * 200 + 70]);
    const Pixel band = pixel(framed, 5, 300);
    EXPECT_EQ(band[3], 255);
    if (c.base == GIMP_GRAY) {
      EXPECT_EQ(band[0], band[1]);
      EXPECT_EQ(band[1], band[2]);
    } else {
      const Picture t = picture_of(*find_texture(200377));
      EXPECT_EQ(band, t.at(5, 300));
    }
  }
}

// "scale": 100 is the picture as drawn; 200 doubles the bands around the
// same photo, which stays where the bands put it, unchanged.
TEST(RimlineRun, TheScaleArgumentSizesTheFrame)
{
  struct Case {
    int scale;
    int left, top, right, bottom;
  };
  Image unscaled = photo(300, 200);
  ASSERT_EQ(run_image_procedure(rimline, GIMP_RUN_NONINTERACTIVE, unscaled.image.get(),
                                {GIMP_DRAWABLE(unscaled.layer)}, texture_argument(200377))
                .status,
            GIMP_PDB_SUCCESS);
  const std::vector<Pixel> as_drawn = pixels(GIMP_DRAWABLE(plugin::first_selected_layer(unscaled.image.get())));
  for (const Case c : {Case{100, 20, 20, 20, 166}, Case{200, 40, 40, 40, 332}, Case{50, 10, 10, 10, 83}}) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale);
    Image image = photo(300, 200);
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
    const Result result = run_image_procedure(rimline, GIMP_RUN_NONINTERACTIVE, image.image.get(),
                                              {GIMP_DRAWABLE(image.layer)}, [&](GimpProcedureConfig *config) {
                                                g_object_set(config, "texture", 200377, "scale", c.scale, nullptr);
                                              });
    ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
    GimpImage *img = image.image.get();
    const int W = 300 + c.left + c.right, H = 200 + c.top + c.bottom;
    ASSERT_EQ(gimp_image_get_width(img), W);
    ASSERT_EQ(gimp_image_get_height(img), H);
    const std::vector<Pixel> after = pixels(GIMP_DRAWABLE(plugin::first_selected_layer(img)));
    if (c.scale == 100) {
      EXPECT_EQ(after, as_drawn);
    }
    // The photo, away from the corners where the frame's art may lie.
    int moved = 0;
    for (int y = 50; y < 150; y += 7)
      for (int x = 50; x < 250; x += 7)
        moved += after[std::size_t(y + c.top) * W + x + c.left] != before[std::size_t(y) * 300 + x];
    EXPECT_EQ(moved, 0);
    // Every band is opaque frame in the middle of its depth, half way along.
    for (const auto &[x, y] : {std::pair{W / 2, c.top / 2}, std::pair{c.left / 2, H / 2},
                               std::pair{W - c.right / 2, H / 2}, std::pair{W / 2, H - c.bottom / 2}})
      EXPECT_EQ(after[std::size_t(y) * W + x][3], 255) << "(" << x << ", " << y << ")";
  }
}

TEST(RimlineRun, FramesTheSelectedLayerOfSeveral)
{
  Image image = photo(300, 200);
  GimpImage *img = image.image.get();
  GimpLayer *small = add_layer(img, 100, 80, 30, 40);
  const std::vector<Pixel> small_before = pixels(GIMP_DRAWABLE(small));
  const Result result =
      run_image_procedure(rimline, GIMP_RUN_NONINTERACTIVE, img, {GIMP_DRAWABLE(small)}, texture_argument(200377));
  ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
  EXPECT_EQ(gimp_image_get_width(img), 340);
  EXPECT_EQ(gimp_image_get_height(img), 386);
  ASSERT_EQ(layer_count(img), 2);
  // The photo layer below moved with the canvas and kept its size.
  gint x = 0, y = 0;
  gimp_drawable_get_offsets(GIMP_DRAWABLE(image.layer), &x, &y);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 20);
  EXPECT_EQ(gimp_drawable_get_width(GIMP_DRAWABLE(image.layer)), 300);
  // The frame went into the selected layer, which now covers the canvas.
  GimpDrawable *framed = GIMP_DRAWABLE(plugin::first_selected_layer(img));
  EXPECT_EQ(gimp_drawable_get_width(framed), 340);
  EXPECT_EQ(gimp_drawable_get_height(framed), 386);
  EXPECT_EQ(pixel(framed, 20 + 30 + 10, 20 + 40 + 10), small_before[10 * 100 + 10]);
  EXPECT_EQ(pixel(framed, 5, 5)[3], 255);
  EXPECT_EQ(pixel(framed, 200, 150)[3], 0);  // neither frame nor the small layer
}

// The frame goes into the layer passed and nothing of the layer but its
// pixels and size changes: mode, opacity and name stay, and a selection
// survives, moved with the canvas, while the whole frame is drawn.
TEST(RimlineRun, TheLayerKeepsItsModeOpacityNameAndTheSelection)
{
  Image image = photo(300, 200);
  GimpImage *img = image.image.get();
  GimpLayer *layer = add_layer(img, 100, 80, 30, 40);
  gimp_layer_set_mode(layer, GIMP_LAYER_MODE_MULTIPLY);
  gimp_layer_set_opacity(layer, 60.0);
  gimp_item_set_name(GIMP_ITEM(layer), "portrait");
  const GimpLayer *other[] = {image.layer, nullptr};
  gimp_image_set_selected_layers(img, other);
  gimp_image_select_rectangle(img, GIMP_CHANNEL_OP_REPLACE, 50, 50, 20, 10);
  const std::vector<Pixel> bottom = pixels(GIMP_DRAWABLE(image.layer));
  const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(layer));
  const Result result =
      run_image_procedure(rimline, GIMP_RUN_NONINTERACTIVE, img, {GIMP_DRAWABLE(layer)}, texture_argument(200377));
  ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
  ASSERT_EQ(layer_count(img), 2);
  EXPECT_EQ(gimp_layer_get_mode(layer), GIMP_LAYER_MODE_MULTIPLY);
  EXPECT_EQ(gimp_layer_get_opacity(layer), 60.0);
  EXPECT_STREQ(gimp_item_get_name(GIMP_ITEM(layer)), "portrait");
  EXPECT_EQ(gimp_drawable_get_width(GIMP_DRAWABLE(layer)), 340);
  EXPECT_EQ(pixels(GIMP_DRAWABLE(image.layer)), bottom) << "the layer not passed keeps its pixels";
  gboolean non_empty = FALSE;
  gint x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(gimp_selection_bounds(img, &non_empty, &x1, &y1, &x2, &y2));
  EXPECT_TRUE(non_empty);
  EXPECT_EQ((std::array{x1, y1, x2, y2}), (std::array{70, 70, 90, 80}));
  // Both the frame, outside the selection, and the layer's photo are there.
  EXPECT_EQ(pixel(GIMP_DRAWABLE(layer), 5, 5)[3], 255);
  EXPECT_EQ(pixel(GIMP_DRAWABLE(layer), 20 + 30 + 10, 20 + 40 + 10), before[10 * 100 + 10]);
}

// A run, the preview's quick path and the scaled one leave the clipboard,
// GIMP's buffers and patterns and the caller's context as they were, and
// the frame does not follow the context: the same pixels as under the
// defaults.
TEST(RimlineRun, LeavesGimpAsItFoundIt)
{
  struct Case {
    const char *what;
    int percent;
    bool preview;
  };
  for (const Case c : {Case{"a script's run", 100, false}, Case{"a script's run, scaled", 150, false},
                       Case{"a pick, reduced", 30, true}}) {
    SCOPED_TRACE(c.what);
    const auto framed = [&] {
      Image image = photo(300, 200);
      if (c.preview) {
        EXPECT_TRUE(border_preview(image.layer, find_texture(15328), c.percent / 100.0));
      } else {
        const Result result = run_image_procedure(rimline, GIMP_RUN_NONINTERACTIVE, image.image.get(),
                                                  {GIMP_DRAWABLE(image.layer)}, [&](GimpProcedureConfig *config) {
                                                    g_object_set(config, "texture", 15328, "scale", c.percent,
                                                                 nullptr);
                                                  });
        EXPECT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
      }
      return pixels(GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get())));
    };
    const std::vector<Pixel> as_by_default = framed();

    plugin::ContextScope scope;
    plugin::ObjectPtr<GeglColor> red{plugin::color_from_rgb(1.0, 0.0, 0.0)};
    plugin::ObjectPtr<GeglColor> blue{plugin::color_from_rgb(0.0, 0.0, 1.0)};
    gimp_context_set_foreground(red.get());
    gimp_context_set_background(blue.get());
    plugin::GFreePtr<GimpPattern *> patterns{gimp_patterns_get_list(nullptr)};
    ASSERT_TRUE(patterns && patterns.get()[0]);
    gimp_context_set_pattern(patterns.get()[0]);
    gimp_context_set_opacity(40.0);
    gimp_context_set_paint_mode(GIMP_LAYER_MODE_MULTIPLY);
    gimp_context_set_interpolation(GIMP_INTERPOLATION_NONE);
    put_on_clipboard({10, 200, 30, 255});
    const Surroundings before = surroundings();
    const std::vector<Pixel> after_context = framed();
    EXPECT_EQ(surroundings(), before);
    EXPECT_EQ(max_difference(after_context, as_by_default), 0) << "the frame follows the context";
  }
}

// A layer whose pixels GIMP will not change, though the run guard lets it
// in: it lies in a group whose pixels are locked.  The run is an error with
// GIMP's reason, and the image is as it was: also for a frame without bands
// on a layer with alpha, where nothing else would have asked GIMP before
// the write.
TEST(RimlineRun, ARefusedRequestIsAnErrorWithGimpsReason)
{
  struct Case {
    const char *what;
    bool alpha;
    int key, scale;
  };
  const Case cases[] = {{"a frame with bands", false, 200377, 100},
                        {"a frame with bands, scaled", false, 200377, 150},
                        {"a frame without bands on a layer with alpha", true, 15356, 100}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Image image = photo(120, 90, GIMP_RGB, GIMP_PRECISION_U8_NON_LINEAR, c.alpha);
    GimpImage *img = image.image.get();
    GimpGroupLayer *group = gimp_group_layer_new(img, "locked group");
    ASSERT_TRUE(gimp_image_insert_layer(img, GIMP_LAYER(group), nullptr, 0));
    ASSERT_TRUE(gimp_image_reorder_item(img, GIMP_ITEM(image.layer), GIMP_ITEM(group), 0));
    ASSERT_TRUE(gimp_item_set_lock_content(GIMP_ITEM(group), TRUE));
    const Snapshot before = snapshot(img, GIMP_DRAWABLE(image.layer));
    const Result result = run_image_procedure(rimline, GIMP_RUN_NONINTERACTIVE, img, {GIMP_DRAWABLE(image.layer)},
                                              [&](GimpProcedureConfig *config) {
                                                g_object_set(config, "texture", c.key, "scale", c.scale, nullptr);
                                              });
    EXPECT_EQ(result.status, GIMP_PDB_EXECUTION_ERROR);
    EXPECT_NE(result.message.find(rimline), std::string::npos) << result.message;
    EXPECT_NE(result.message.find("locked"), std::string::npos) << result.message;
    EXPECT_EQ(snapshot(img, GIMP_DRAWABLE(image.layer)), before);
  }
}

// Repeat with a stored frame that is not in the table (a settings file from
// another version, or edited) is an error that names it, and leaves the
// image as it was; the same file with a frame of the table frames the photo.
TEST(RimlineRun, RepeatRefusesAStoredFrameNotInTheTable)
{
  struct Case {
    int key;
    GimpPDBStatusType status;
  };
  plugin::GFreePtr<gchar> folder{g_build_filename(gimp_directory(), "plug-in-settings", nullptr)};
  g_mkdir_with_parents(folder.get(), 0755);
  // Where GIMP's library keeps the values of a procedure's last interactive
  // run, named after the class of the run's config.
  plugin::GFreePtr<gchar> path{g_build_filename(folder.get(), "GimpProcedureConfigRun-plug-in-rimline.last", nullptr)};
  for (const Case c : {Case{200377, GIMP_PDB_SUCCESS}, Case{12345, GIMP_PDB_EXECUTION_ERROR}}) {
    SCOPED_TRACE(testing::Message() << "stored frame " << c.key);
    // What an OK'd dialog stores.
    const std::string stored = "(texture " + std::to_string(c.key) +
                               ")\n(scale 100)\n(fit-to-photo no)\n(from-dialog yes)\n";
    ASSERT_TRUE(g_file_set_contents(path.get(), stored.c_str(), -1, nullptr));
    Image image = photo(64, 48);
    gimp_image_clean_all(image.image.get());
    const Snapshot before = snapshot(image.image.get(), GIMP_DRAWABLE(image.layer));
    const Result result = run_image_procedure(rimline, GIMP_RUN_WITH_LAST_VALS, image.image.get(),
                                              {GIMP_DRAWABLE(image.layer)}, texture_argument(0));
    EXPECT_EQ(result.status, c.status) << result.message;
    if (c.status == GIMP_PDB_SUCCESS) {
      EXPECT_EQ(gimp_image_get_width(image.image.get()), 64 + 40);
    } else {
      EXPECT_NE(result.message.find("12345"), std::string::npos) << result.message;
      EXPECT_EQ(snapshot(image.image.get(), GIMP_DRAWABLE(image.layer)), before);
      EXPECT_FALSE(gimp_image_is_dirty(image.image.get()));
    }
  }
  forget_last_values(rimline);
}

// --- odd images, layers and sizes ----------------------------------------------

TEST(RimlineOddInputs, EveryModeAndPrecision)
{
  for (const OddImage &o : odd_images()) {
    SCOPED_TRACE(testing::Message() << o.what << (o.base == GIMP_GRAY ? " gray" : " RGB")
                                    << (o.alpha ? " with alpha" : ""));
    Image image = photo(o.w, o.h, o.base, o.precision, o.alpha);
    expect_outcome(rimline, image.image.get(), GIMP_DRAWABLE(image.layer), texture_argument(200377),
                   Outcome::changed);
    EXPECT_EQ(gimp_image_get_width(image.image.get()), o.w + 40);
  }
}

// Every frame on images smaller than its corners, where the bands vanish and
// the corner sizes come out fractional.
TEST(RimlineOddInputs, TinyAndThinImagesTakeEveryFrame)
{
  struct Size {
    int w, h;
    bool every;
  };
  for (const Size s : {Size{1, 1, true}, Size{3, 1, true}, Size{2, 2, false}, Size{1, 5000, false}})
    for (const BorderTexture &t : textures) {
      if (!s.every && &t != &textures[0] && std::string{t.name} != "200377")
        continue;
      SCOPED_TRACE(testing::Message() << s.w << " x " << s.h << ", frame " << t.name);
      Image image = photo(s.w, s.h);
      expect_outcome(rimline, image.image.get(), GIMP_DRAWABLE(image.layer), texture_argument(std::atoi(t.name)),
                     Outcome::succeeded);
      EXPECT_EQ(gimp_image_get_width(image.image.get()), s.w + t.left + t.right);
      EXPECT_EQ(gimp_image_get_height(image.image.get()), s.h + t.top + t.bottom);
    }
}

TEST(RimlineOddInputs, OddLayersWithAnotherImageOpen)
{
  Image other = photo(30, 20);
  const std::vector<Pixel> other_before = pixels(GIMP_DRAWABLE(other.layer));
  for (const OddLayer &c : odd_layers()) {
    SCOPED_TRACE(c.what);
    Image image = photo(40, 30);
    GimpDrawable *drawable = c.make(image.image.get(), image.layer);
    expect_outcome(rimline, image.image.get(), drawable, texture_argument(200377), c.outcome, c.advice);
  }
  EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(other.layer)), other_before), 0);
  EXPECT_EQ(gimp_image_get_width(other.image.get()), 30);
}

TEST(RimlineOddInputs, TwentyFourMegapixels)
{
  Image image = photo(6000, 4000);
  expect_outcome(rimline, image.image.get(), GIMP_DRAWABLE(image.layer), texture_argument(200377), Outcome::changed);
}

// The text of the label named `name` inside `widget`, or "".
std::string label_text(GtkWidget *widget, const char *name)
{
  if (GTK_IS_LABEL(widget) && g_strcmp0(gtk_widget_get_name(widget), name) == 0)
    return gtk_label_get_text(GTK_LABEL(widget));
  std::string found;
  if (GTK_IS_CONTAINER(widget)) {
    GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList *child = children; child && found.empty(); child = child->next)
      found = label_text(GTK_WIDGET(child->data), name);
    g_list_free(children);
  }
  return found;
}

// The dialog's first frame comes before any copy of the photo; its reduced
// photo (and the frame the dialog opened with, on Re-show) is made after
// it; a stored frame that is not in the table is named under the frames,
// with no pick; and closing the dialog half-way or after leaves no image
// behind.  A 6 MP photo takes several pieces.
TEST(RimlineDialogOpens, ThePhotoFirstThenTheCopyAndClosingLeavesNoImage)
{
  struct Case {
    const char *what;
    bool layered;
    gint frame;
    gint unknown;  // a stored frame that is not in the table
    int images;    // the dialog's images once its pieces are done
  };
  const Case cases[] = {
      {"one layer", false, 0, 0, 1},
      {"one layer, Re-show", false, 200377, 0, 2},
      {"layers and a selection, Re-show", true, 200377, 0, 2},
      {"Re-show of a frame not in the table: no pick", false, 0, 12345, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Image image = photo(3000, 2000);
    GimpDrawable *drawable =
        c.layered ? GIMP_DRAWABLE(make_layered(image.image.get(), 3000, 2000)) : GIMP_DRAWABLE(image.layer);
    image_ID = image.image.get();
    width = 3000;
    height = 2000;
    const int images = image_count();
    for (int pieces : {2, -1}) {
      pvals.texture = c.frame ? find_texture(c.frame) : nullptr;
      GtkWidget *dialog = nullptr;
      open_until_first_frame([&] { return border_dialog_new(drawable, {100, FALSE}, c.unknown); }, dialog);
      EXPECT_EQ(image_count(), images) << "a copy made before the first frame";
      const std::string note = label_text(dialog, "unknown-frame");
      if (c.unknown) {
        EXPECT_NE(note.find(std::to_string(c.unknown)), std::string::npos) << note;
      } else {
        EXPECT_EQ(note, "");
      }
      run_pending(pieces);
      if (pieces < 0) {
        EXPECT_EQ(image_count(), images + c.images) << "the copy once its pieces are done";
      }
      gtk_widget_destroy(dialog);
      EXPECT_EQ(image_count(), images) << "closed after " << pieces << " pieces";
    }
  }
  pvals.texture = nullptr;
}

// Two dialogs open at once each keep their own reduced photo and framed
// copy: both are made, and closing one leaves the other's.
TEST(RimlineDialogOpens, TwoDialogsKeepTheirOwnCopies)
{
  Image first = photo(3000, 2000);
  Image second = photo(3000, 2000);
  image_ID = first.image.get();
  width = 3000;
  height = 2000;
  const int images = image_count();
  pvals.texture = find_texture(200377);
  GtkWidget *dialogs[2] = {nullptr, nullptr};
  open_until_first_frame([&] { return border_dialog_new(GIMP_DRAWABLE(first.layer), {100, FALSE}); }, dialogs[0]);
  open_until_first_frame([&] { return border_dialog_new(GIMP_DRAWABLE(second.layer), {100, FALSE}); }, dialogs[1]);
  run_pending();
  EXPECT_EQ(image_count(), images + 4) << "each dialog's reduced photo and framed copy";
  gtk_widget_destroy(dialogs[0]);
  EXPECT_EQ(image_count(), images + 2) << "the second dialog's, once the first is closed";
  gtk_widget_destroy(dialogs[1]);
  EXPECT_EQ(image_count(), images);
  pvals.texture = nullptr;
}

// Zoomed to 100 %, the preview shows the frame at its full-size layout as
// OK lays it ("Fit to photo"): at the top left corner, over the band, and
// where the right band meets the photo; split, the photo in its place left
// of the divider.
TEST(RimlineDialogOpens, ZoomedInThePreviewShowsWhatOKFramesThere)
{
  Image image = photo(2400, 1600);
  GimpDrawable *drawable = GIMP_DRAWABLE(image.layer);
  image_ID = image.image.get();
  width = 2400;
  height = 1600;
  pvals.texture = find_texture(200377);
  GtkWidget *dialog = nullptr;
  open_until_first_frame([&] { return border_dialog_new(drawable, {100, TRUE}); }, dialog);
  run_pending();
  GtkWidget *preview = ui::preview_in(dialog);
  ASSERT_NE(preview, nullptr);
  std::vector<ZoomedPreview> zoomed;
  std::vector<plugin::ObjectPtr<GdkPixbuf>> photo_parts;
  frame_area::Views views{drawable};
  const ui::FullSizeView full = views.view(pvals.texture, fitted_scale(width, height) / 100.0);
  for (const auto &[x, y] : {std::pair{0, 0}, std::pair{full.width, full.height / 2}}) {
    zoomed.push_back(zoom_in(preview, x, y));
    photo_parts.push_back(full.before(zoomed.back().visible));
  }
  gtk_widget_destroy(dialog);
  ASSERT_TRUE(border(image.layer, pvals.texture, fitted_scale(width, height) / 100.0));
  ASSERT_EQ(gimp_drawable_get_width(drawable), full.width);
  for (std::size_t i = 0; i < zoomed.size(); ++i) {
    SCOPED_TRACE("region at " + std::to_string(zoomed[i].visible.x) + ", " + std::to_string(zoomed[i].visible.y));
    plugin::ObjectPtr<GdkPixbuf> result = ui::area_pixbuf(drawable, zoomed[i].visible);
    // A frame changes the bands alone.
    expect_zoomed_as_ok(zoomed[i], result.get(), photo_parts[i].get(), false);
  }
  pvals.texture = nullptr;
}

}  // namespace

namespace {

// Frames picked with the keyboard alone: Shift+Tab from where the dialog
// opens comes into the frames at the first, Right goes to frame 2 (15327),
// Space picks it, Down goes to frame 5 (201365), Enter picks it, Alt+O is
// OK.  The photo is framed as the same two clicks frame it.
TEST(RimlineDialogAsAUser, FramesPickedWithKeysFrameAsClicksDo)
{
  Image clicked = photo(600, 400), keyed = photo(600, 400);
  bool driven = false;
  forget_last_values(rimline);
  Result result = run_as_user(rimline, DRIVE_RIMLINE, clicked.image.get(), GIMP_DRAWABLE(clicked.layer),
                              {"pick:2", "pick:5", "ok"}, driven);
  EXPECT_TRUE(driven);
  ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
  forget_last_values(rimline);
  result = run_as_user(rimline, DRIVE_RIMLINE, keyed.image.get(), GIMP_DRAWABLE(keyed.layer),
                       {"keys:shift+Tab,Right,space", "keys:Down,Return", "shot:keys-picked", "ok-key"}, driven);
  EXPECT_TRUE(driven);
  ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
  // Frame 201365 adds bands on every side.
  EXPECT_GT(gimp_image_get_width(keyed.image.get()), 600) << "the keys framed the photo";
  ASSERT_EQ(gimp_image_get_width(keyed.image.get()), gimp_image_get_width(clicked.image.get()));
  ASSERT_EQ(gimp_image_get_height(keyed.image.get()), gimp_image_get_height(clicked.image.get()));
  EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(plugin::first_selected_layer(keyed.image.get()))),
                           pixels(GIMP_DRAWABLE(plugin::first_selected_layer(clicked.image.get())))),
            0);
}

}  // namespace
