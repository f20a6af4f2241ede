// The user's own texture pages of frayedge: one notebook page per sub-folder
// of the folder "frayedge" in GIMP's per-user folder, filled with thumbnails
// of its pictures the first time the page is shown.
//
// The folder is outside input: only regular files are ever read, pictures
// are decoded at thumbnail size, and one whose header claims an enormous
// size is not decoded at all.
#pragma once

#include "texture_library.h"

namespace browser {

// GIMP's per-user folder joined with "frayedge".
gchar *user_texture_folder();

// Appends one empty page per non-hidden sub-folder, in listing order; TRUE
// when at least one was appended.  `press` receives a file's full path.
gboolean create_custom_texture_pages(GtkNotebook *notebook, PressHandler press);

// Appends one empty page for the sub-folder `path`, labelled `name` (shown in
// a readable form whatever its encoding).
void create_custom_texture_page(GtkNotebook *notebook, const gchar *name, const gchar *path);

// "switch-page" handler: fills a user page the first time it is shown.
// `user_data` is the GArray of gint64 fill times, one per page.
void textures_switch_page(GtkNotebook *notebook, GtkWidget *page, guint page_num, gpointer user_data);

// The picture at `path` as a pixbuf of exactly width x height, or nullptr
// when it is not a regular file, cannot be read as a picture, or claims more
// pixels than is sane to decode.
GdkPixbuf *load_user_picture(const gchar *path, gint width, gint height);

}  // namespace browser
