#include "texture_stream.h"

#include "fixture_textures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, Unref>;

std::uint32_t word(const std::vector<std::uint8_t> &stream, int index)
{
  const std::uint8_t *p = stream.data() + 4 * index;
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

Pixbuf from_inline(const guint8 *stream)
{
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  return Pixbuf{gdk_pixbuf_new_from_inline(-1, stream, FALSE, nullptr)};
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void expect_same_pixels(GdkPixbuf *a, GdkPixbuf *b)
{
  ASSERT_EQ(gdk_pixbuf_get_width(a), gdk_pixbuf_get_width(b));
  ASSERT_EQ(gdk_pixbuf_get_height(a), gdk_pixbuf_get_height(b));
  ASSERT_EQ(gdk_pixbuf_get_n_channels(a), gdk_pixbuf_get_n_channels(b));
  const int bytes = gdk_pixbuf_get_width(a) * gdk_pixbuf_get_n_channels(a);
  for (int y = 0; y < gdk_pixbuf_get_height(a); ++y) {
    const guint8 *ra = gdk_pixbuf_read_pixels(a) + y * gdk_pixbuf_get_rowstride(a);
    const guint8 *rb = gdk_pixbuf_read_pixels(b) + y * gdk_pixbuf_get_rowstride(b);
    EXPECT_EQ(std::vector<guint8>(ra, ra + bytes), std::vector<guint8>(rb, rb + bytes)) << "row " << y;
  }
}

struct Shape {
  int width, height;
  bool alpha;
  std::uint32_t type, rowstride;
};

class EncodeShapes : public testing::TestWithParam<Shape> {};

TEST_P(EncodeShapes, HeaderPaddingAndPixelExactReadBack)
{
  const Shape s = GetParam();
  Pixbuf source{gdk_pixbuf_new(GDK_COLORSPACE_RGB, s.alpha, 8, s.width, s.height)};
  const int channels = s.alpha ? 4 : 3;
  guint8 *pixels = gdk_pixbuf_get_pixels(source.get());
  for (int y = 0; y < s.height; ++y)
    for (int i = 0; i < s.width * channels; ++i)
      pixels[y * gdk_pixbuf_get_rowstride(source.get()) + i] = static_cast<guint8>(y * 31 + i * 7 + 1);

  const auto stream = texture_stream::encode(source.get());
  ASSERT_EQ(stream.size(), 24u + s.rowstride * s.height);
  EXPECT_EQ(word(stream, 0), 0x47646b50u);
  EXPECT_EQ(word(stream, 1), stream.size());
  EXPECT_EQ(word(stream, 2), s.type);
  EXPECT_EQ(word(stream, 3), s.rowstride);
  EXPECT_EQ(word(stream, 4), static_cast<std::uint32_t>(s.width));
  EXPECT_EQ(word(stream, 5), static_cast<std::uint32_t>(s.height));
  for (int y = 0; y < s.height; ++y)
    for (std::uint32_t i = s.width * channels; i < s.rowstride; ++i)
      EXPECT_EQ(stream[24 + y * s.rowstride + i], 0) << "padding of row " << y;

  Pixbuf back = from_inline(stream.data());
  ASSERT_TRUE(back);
  expect_same_pixels(source.get(), back.get());
}

INSTANTIATE_TEST_SUITE_P(Shapes, EncodeShapes,
                         testing::Values(Shape{525, 2, false, 0x01010001, 1576},  // 1575 bytes padded to 1576
                                         Shape{5, 3, false, 0x01010001, 16},
                                         Shape{4, 2, false, 0x01010001, 12},      // no padding needed
                                         Shape{3, 2, true, 0x01010002, 12},
                                         Shape{1, 6, true, 0x01010002, 4}),
                         [](const testing::TestParamInfo<Shape> &param) {
                           const Shape &s = param.param;
                           return std::to_string(s.width) + "x" + std::to_string(s.height) + (s.alpha ? "_rgba" : "_rgb");
                         });
// gdk-pixbuf refuses to read very small streams ("Image pixel data corrupt"
// for a single row or a few bytes of pixels); no texture comes near that.

TEST(EncodeFile, RefusesTheWrongChannelsAndUnreadableFiles)
{
  std::string error;
  const std::string rgb = FIXTURE_DIR "/texture_fixture_rgb.png";
  EXPECT_TRUE(texture_stream::encode_file(rgb.c_str(), texture_stream::Channels::rgba, &error).empty());
  EXPECT_NE(error.find("must be RGBA"), std::string::npos) << error;
  EXPECT_FALSE(texture_stream::encode_file(rgb.c_str(), texture_stream::Channels::rgb, &error).empty());
  EXPECT_TRUE(texture_stream::encode_file(FIXTURE_DIR "/missing.png", texture_stream::Channels::any, &error).empty());
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

// The build links each picture's stream in as data; it must decode to the
// picture's own pixels.
TEST(EmbeddedStreams, DecodeToTheirPictures)
{
  const std::pair<const guint8 *, const char *> embedded[] = {
      {texture_fixture_rgb, "texture_fixture_rgb.png"},
      {texture_fixture_rgba, "texture_fixture_rgba.png"},
  };
  for (const auto &[stream, file] : embedded) {
    SCOPED_TRACE(file);
    const std::string path = std::string{FIXTURE_DIR "/"} + file;
    Pixbuf picture{gdk_pixbuf_new_from_file(path.c_str(), nullptr)};
    ASSERT_TRUE(picture);
    Pixbuf decoded = from_inline(stream);
    ASSERT_TRUE(decoded);
    expect_same_pixels(picture.get(), decoded.get());
  }
}

}  // namespace
