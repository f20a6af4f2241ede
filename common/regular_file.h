// Reading a file the user named, where it could be anything a folder holds:
// what the plug-ins need of the system beyond GLib, for POSIX systems and
// Windows alike.
#pragma once

#include <gio/gio.h>

namespace plugin {

// Opens `path` for reading when it names a regular file (a link to one
// counts), and gives its size in bytes.  It never waits for a writer (a
// FIFO), takes no terminal, and stays closed to programs the process
// starts.  nullptr with `error` otherwise: G_IO_ERROR_NOT_REGULAR_FILE for
// something else than a regular file, a G_FILE_ERROR for one that cannot
// be opened.
GInputStream *regular_file_read(const char *path, goffset *size, GError **error);

}  // namespace plugin
