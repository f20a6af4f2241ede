#include "user_textures.h"

#include <glib/gstdio.h>

#include "plugin_support.h"
#include "ui_support.h"

namespace browser {

namespace {

// 200 million pixels covers every camera; a header claiming more is not a
// texture anyone keeps (and decoding it could exhaust memory).
constexpr gint64 most_pixels = 200'000'000;

constexpr char folder_key[] = "frayedge-folder";
constexpr char press_key[] = "frayedge-press";

PressHandler custom_press = nullptr;

bool is_regular_file(const gchar *path)
{
  GStatBuf info;
  return g_stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

gchar *user_texture_folder()
{
  return g_build_filename(gimp_directory(), "frayedge", nullptr);
}

GdkPixbuf *load_user_picture(const gchar *path, gint width, gint height)
{
  if (!is_regular_file(path))
    return nullptr;
  gint claimed_width = 0, claimed_height = 0;
  if (!gdk_pixbuf_get_file_info(path, &claimed_width, &claimed_height) || claimed_width <= 0 ||
      claimed_height <= 0 || gint64{claimed_width} * claimed_height > most_pixels)
    return nullptr;
  return gdk_pixbuf_new_from_file_at_scale(path, width, height, FALSE, nullptr);
}

void create_custom_texture_page(GtkNotebook *notebook, const gchar *name, const gchar *path)
{
  GtkWidget *page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(page), 12);
  // The tab shows a readable form of the name; the folder is opened by its
  // real name, which need not be valid UTF-8.
  g_object_set_data_full(G_OBJECT(page), folder_key, g_strdup(path), g_free);
  plugin::GFreePtr<gchar> shown{g_filename_display_name(name)};
  GtkWidget *label = gtk_label_new(shown.get());
  gtk_widget_show(page);
  gtk_notebook_append_page_menu(notebook, page, label, nullptr);
}

gboolean create_custom_texture_pages(GtkNotebook *notebook, PressHandler press)
{
  custom_press = press;
  plugin::GFreePtr<gchar> folder{user_texture_folder()};
  GDir *dir = g_dir_open(folder.get(), 0, nullptr);
  if (!dir)
    return FALSE;
  gboolean appended = FALSE;
  while (const gchar *name = g_dir_read_name(dir)) {
    if (is_hidden(name))
      continue;
    plugin::GFreePtr<gchar> path{g_build_filename(folder.get(), name, nullptr)};
    if (!g_file_test(path.get(), G_FILE_TEST_IS_DIR))
      continue;
    create_custom_texture_page(notebook, name, path.get());
    appended = TRUE;
  }
  g_dir_close(dir);
  return appended;
}

void textures_switch_page(GtkNotebook *notebook, GtkWidget *, guint page_num, gpointer user_data)
{
  auto *timestamps = static_cast<GArray *>(user_data);
  if (page_num == 0 || page_num >= timestamps->len || g_array_index(timestamps, gint64, page_num) > 0)
    return;
  GtkWidget *page = gtk_notebook_get_nth_page(notebook, gint(page_num));
  GtkWidget *table = ui::scrolled_thumbnail_page(page);
  const auto *folder = static_cast<const gchar *>(g_object_get_data(G_OBJECT(page), folder_key));
  if (GDir *dir = folder ? g_dir_open(folder, 0, nullptr) : nullptr) {
    ui::GridCursor cursor;
    while (const gchar *name = g_dir_read_name(dir)) {
      if (is_hidden(name))
        continue;
      gchar *path = g_build_filename(folder, name, nullptr);
      plugin::ObjectPtr<GdkPixbuf> pixbuf{load_user_picture(path, ui::thumbnail_size, ui::thumbnail_size)};
      GtkWidget *thumbnail = texture_thumbnail_new(pixbuf.get(), custom_press, path);
      // The path is the pick's record and lives as long as its cell.
      g_object_set_data_full(G_OBJECT(thumbnail), press_key, path, g_free);
      ui::grid_attach(table, thumbnail, cursor);
      gtk_widget_show(thumbnail);
    }
    g_dir_close(dir);
  }
  g_array_index(timestamps, gint64, page_num) = g_get_real_time() / G_USEC_PER_SEC;
}

}  // namespace browser
