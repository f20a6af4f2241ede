// GdkPixdata streams as the plug-ins embed them: six big-endian words
// ("GdkP", total length, pixel type, rowstride, width, height), then the rows,
// top first, each padded to a multiple of 4 bytes.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <string>
#include <vector>

namespace texture_stream {

inline constexpr std::uint32_t magic = 0x47646b50;  // "GdkP"
inline constexpr std::uint32_t type_rgb = 0x01010001;   // raw, 8-bit samples, RGB
inline constexpr std::uint32_t type_rgba = 0x01010002;  // raw, 8-bit samples, RGBA
inline constexpr std::uint32_t header_length = 24;

enum class Channels { any, rgb, rgba };

constexpr std::uint32_t rowstride_for(std::uint32_t width, std::uint32_t channels)
{
  return (width * channels + 3u) & ~3u;
}

// The stream of an 8-bit RGB or RGBA pixbuf.  Samples beyond each row's
// width x channels are written as zero.
std::vector<std::uint8_t> encode(const GdkPixbuf *pixbuf);

// Reads a picture file and encodes it; on failure returns an empty vector and
// puts the reason into *error.
std::vector<std::uint8_t> encode_file(const char *path, Channels wanted, std::string *error);

}  // namespace texture_stream
