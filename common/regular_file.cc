#include "regular_file.h"

#include <glib/gstdio.h>

#ifdef G_OS_UNIX
#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace plugin {

namespace {

void not_regular(GError **error)
{
  g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_NOT_REGULAR_FILE, "not a regular file");
}

}  // namespace

#ifdef G_OS_UNIX

// The checks are made on the open file, so that nothing can be put in the
// file's place between them and the reads; opened without blocking, so that
// a FIFO is refused instead of waited on.
GInputStream *regular_file_read(const char *path, goffset *size, GError **error)
{
  const int fd = g_open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) {
    const int code = errno;
    g_set_error_literal(error, G_FILE_ERROR, g_file_error_from_errno(code), g_strerror(code));
    return nullptr;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    not_regular(error);
    return nullptr;
  }
  *size = info.st_size;
  return g_unix_input_stream_new(fd, TRUE);
}

#else

// Windows has no FIFOs or terminals among a folder's files, and handles are
// not inherited unless asked for.
GInputStream *regular_file_read(const char *path, goffset *size, GError **error)
{
  GFile *file = g_file_new_for_path(path);
  GFileInputStream *stream = g_file_read(file, nullptr, error);
  g_object_unref(file);
  if (!stream)
    return nullptr;
  GFileInfo *info = g_file_input_stream_query_info(
      stream, G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, error);
  const bool regular = info && g_file_info_get_file_type(info) == G_FILE_TYPE_REGULAR;
  if (regular)
    *size = g_file_info_get_size(info);
  if (info)
    g_object_unref(info);
  if (!regular) {
    if (error && !*error)
      not_regular(error);
    g_object_unref(stream);
    return nullptr;
  }
  return G_INPUT_STREAM(stream);
}

#endif

}  // namespace plugin
