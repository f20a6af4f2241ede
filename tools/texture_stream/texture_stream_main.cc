// texture-stream [--channels any|rgb|rgba] PICTURE STREAM
#include "texture_stream.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
  texture_stream::Channels wanted = texture_stream::Channels::any;
  int arg = 1;
  if (argc == 5 && std::strcmp(argv[1], "--channels") == 0) {
    const std::string value = argv[2];
    if (value == "rgb")
      wanted = texture_stream::Channels::rgb;
    else if (value == "rgba")
      wanted = texture_stream::Channels::rgba;
    else if (value != "any")
      argc = 0;
    arg = 3;
  }
  if (argc != arg + 2) {
    std::fprintf(stderr, "usage: texture-stream [--channels any|rgb|rgba] PICTURE STREAM\n");
    return 2;
  }
  std::string error;
  const auto stream = texture_stream::encode_file(argv[arg], wanted, &error);
  if (stream.empty()) {
    std::fprintf(stderr, "texture-stream: %s\n", error.c_str());
    return 1;
  }
  FILE *out = std::fopen(argv[arg + 1], "wb");
  if (!out || std::fwrite(stream.data(), 1, stream.size(), out) != stream.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "texture-stream: cannot write %s\n", argv[arg + 1]);
    return 1;
  }
  return 0;
}
