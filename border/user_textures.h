// The user's own texture pages of frayedge: one notebook page per sub-folder
// of the folder "frayedge" in GIMP's per-user folder, filled with thumbnails
// of its pictures the first time the page is shown.
//
// The folder is outside input: only regular files are ever read, and only
// up to a limit; thumbnails are decoded at thumbnail size where the format
// allows, in worker threads, and fill their cells as they arrive, so that a
// page of hostile pictures never holds up the dialog.
#pragma once

#include "texture_library.h"

namespace browser {

// GIMP's per-user folder joined with "frayedge".
gchar *user_texture_folder();

// Appends one empty page per non-hidden sub-folder, in listing order; TRUE
// when at least one was appended.  `press` receives a file's full path; each
// cell is named and captioned with the file's name.
gboolean create_custom_texture_pages(GtkNotebook *notebook, PressHandler press);

// Appends one empty page for the sub-folder `path`, labelled `name` (shown in
// a readable form whatever its encoding).
void create_custom_texture_page(GtkNotebook *notebook, const gchar *name, const gchar *path);

// "switch-page" handler: fills a user page the first time it is shown: its
// cells at once, their pictures as worker threads decode them.  `user_data`
// is the GArray of gint64 fill times, one per page.  Destroying the notebook
// stops the decoding that is still pending.
void textures_switch_page(GtkNotebook *notebook, GtkWidget *page, guint page_num, gpointer user_data);

// What is read of a user's picture file, at most.  512 MiB holds any
// compressed picture under the pixel cap below and an uncompressed 24-bit
// one of some 180 million pixels; a larger file is refused before any of it
// is read, and one that grows while it is read stops there (a picture
// followed by gigabytes of padding would otherwise be read to its end).
inline constexpr gint64 most_bytes = gint64{512} << 20;
// 200 million pixels covers every camera; a header claiming more is not a
// texture anyone keeps, and decoding it could exhaust memory.
inline constexpr gint64 most_pixels = 200'000'000;

// Decodes the picture at `path` once, from one open file: only a regular
// file of at most `most_bytes`, claiming at most `most_pixels`, and complete:
// every row must have arrived (a truncated file, or a header without its
// pixels, is refused).  With `fit` > 0 the formats that can decode small
// (JPEG, SVG) are asked for fit x fit, without the full size in memory; such
// a picture is only as complete as the loader checks.  Transparent parts are flattened onto white: where the picture
// has nothing, the photo stays.  Stops early, with an error, when
// `cancellable` is cancelled.  Safe to call from any thread.
GdkPixbuf *decode_user_picture(const gchar *path, gint fit, GCancellable *cancellable, GError **error);

// The picture at `path` as a pixbuf of exactly width x height, or nullptr
// when decode_user_picture refuses it.
GdkPixbuf *load_user_picture(const gchar *path, gint width, gint height);

// Thumbnails still being decoded for the user pages of `notebook`.
guint pending_thumbnails(GtkNotebook *notebook);

// The note under the notebook when there are no user pages: the download
// page at `address`, or, when no real address is configured (empty, or the
// example.org placeholder), where to put folders of one's own pictures.
gchar *texture_note_text(const char *address);

}  // namespace browser
