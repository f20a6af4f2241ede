#include "texture_stream.h"

#include <cstring>
#include <memory>

namespace texture_stream {

namespace {

void put_word(std::vector<std::uint8_t> &out, std::uint32_t word)
{
  out.push_back(static_cast<std::uint8_t>(word >> 24));
  out.push_back(static_cast<std::uint8_t>(word >> 16));
  out.push_back(static_cast<std::uint8_t>(word >> 8));
  out.push_back(static_cast<std::uint8_t>(word));
}

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

}  // namespace

std::vector<std::uint8_t> encode(const GdkPixbuf *pixbuf)
{
  const auto width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
  const auto height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
  const auto channels = static_cast<std::uint32_t>(gdk_pixbuf_get_n_channels(pixbuf));
  const auto source_stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  const std::uint32_t stride = rowstride_for(width, channels);
  const guint8 *pixels = gdk_pixbuf_read_pixels(pixbuf);

  std::vector<std::uint8_t> out;
  out.reserve(header_length + std::size_t{stride} * height);
  put_word(out, magic);
  put_word(out, header_length + stride * height);
  put_word(out, channels == 4 ? type_rgba : type_rgb);
  put_word(out, stride);
  put_word(out, width);
  put_word(out, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const guint8 *row = pixels + y * source_stride;
    out.insert(out.end(), row, row + width * channels);
    out.insert(out.end(), stride - width * channels, 0);
  }
  return out;
}

std::vector<std::uint8_t> encode_file(const char *path, Channels wanted, std::string *error)
{
  GError *load_error = nullptr;
  std::unique_ptr<GdkPixbuf, Unref> pixbuf{gdk_pixbuf_new_from_file(path, &load_error)};
  if (!pixbuf) {
    *error = std::string{"cannot read "} + path + ": " + load_error->message;
    g_error_free(load_error);
    return {};
  }
  const int channels = gdk_pixbuf_get_n_channels(pixbuf.get());
  if (gdk_pixbuf_get_bits_per_sample(pixbuf.get()) != 8 || (channels != 3 && channels != 4)) {
    *error = std::string{path} + ": only 8-bit RGB and RGBA pictures can be embedded";
    return {};
  }
  if ((wanted == Channels::rgb && channels != 3) || (wanted == Channels::rgba && channels != 4)) {
    *error = std::string{path} + (wanted == Channels::rgb ? ": must be RGB without alpha" : ": must be RGBA");
    return {};
  }
  return encode(pixbuf.get());
}

}  // namespace texture_stream
