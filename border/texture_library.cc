#include "texture_library.h"

#include <string>

#include "pick_cell.h"
#include "plugin_support.h"
#include "ui_support.h"

namespace browser {

namespace {

// GIMP's mid-tone checks, 8 pixels a square on the 80-pixel thumbnail.
constexpr guint32 light_check = 0x999999, dark_check = 0x666666;
constexpr int check_size = 8;

}  // namespace

GtkWidget *texture_thumbnail_new(GdkPixbuf *pixbuf, const char *name, PressHandler press, gpointer pick)
{
  GtkWidget *image = gtk_image_new();
  if (pixbuf) {
    const gint size = ui::device_pixels(image, ui::thumbnail_size);
    plugin::ObjectPtr<GdkPixbuf> thumbnail{
        gdk_pixbuf_get_has_alpha(pixbuf)
            ? gdk_pixbuf_composite_color_simple(pixbuf, size, size, GDK_INTERP_BILINEAR, 255,
                                                size / ui::thumbnail_size * check_size, light_check, dark_check)
            : gdk_pixbuf_scale_simple(pixbuf, size, size, GDK_INTERP_BILINEAR)};
    ui::thumbnail_show(image, thumbnail.get());
  } else {
    // Room for the picture that may come later, or never.
    gtk_widget_set_size_request(image, ui::thumbnail_size, ui::thumbnail_size);
  }
  return ui::pick_cell_new(image, name, press, pick);
}

GtkWidget *effect_icon_new(const BorderTexture &texture, const char *description, PressHandler press)
{
  plugin::ObjectPtr<GdkPixbuf> pixbuf{plugin::pixbuf_from_stream(texture.data)};
  plugin::GFreePtr<gchar> name{g_strdup_printf(_("Frame %s"), texture.name)};
  GtkWidget *cell = texture_thumbnail_new(pixbuf.get(), name.get(), press, const_cast<BorderTexture *>(&texture));
  const gint w = pixbuf ? gdk_pixbuf_get_width(pixbuf.get()) : 0, h = pixbuf ? gdk_pixbuf_get_height(pixbuf.get()) : 0;
  plugin::GFreePtr<gchar> tip{
      description ? g_strdup_printf(_("Frame %s: %s, %d × %d pixels"), texture.name, _(description), w, h)
                  : g_strdup_printf(_("Frame %s, %d × %d pixels"), texture.name, w, h)};
  gtk_widget_set_tooltip_text(cell, tip.get());
  return ui::captioned_cell_new(cell, texture.name);
}

namespace {

GtkWidget *page_box_new(guint border_width)
{
  GtkWidget *page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(page), border_width);
  return page;
}

void append_page(GtkNotebook *notebook, GtkWidget *page, const char *tab_label)
{
  GtkWidget *label = gtk_label_new(tab_label);
  gtk_widget_show(page);
  gtk_notebook_append_page_menu(notebook, page, label, nullptr);
}

}  // namespace

void create_texture_page(GtkNotebook *notebook, const char *tab_label, std::span<const BorderTexture> textures,
                         PressHandler press, std::span<const char *const> descriptions)
{
  GtkWidget *page = page_box_new(0);
  GtkWidget *table = ui::scrolled_thumbnail_page(page);
  ui::GridCursor cursor;
  for (std::size_t i = 0; i < textures.size(); ++i) {
    GtkWidget *icon = effect_icon_new(textures[i], i < descriptions.size() ? descriptions[i] : nullptr, press);
    ui::grid_attach(table, icon, cursor);
    gtk_widget_show(icon);
  }
  append_page(notebook, page, tab_label);
}

void create_texture_page(GtkNotebook *notebook, const char *tab_label, std::span<const guint8 *const> textures,
                         PressHandler press)
{
  GtkWidget *page = page_box_new(12);
  GtkWidget *table = ui::thumbnail_table_new(0);
  gtk_box_pack_start(GTK_BOX(page), table, FALSE, FALSE, 0);
  gtk_widget_show(table);
  ui::GridCursor cursor;
  for (std::size_t i = 0; i < textures.size(); ++i) {
    plugin::ObjectPtr<GdkPixbuf> pixbuf{plugin::pixbuf_from_stream(textures[i])};
    // Numbered from 1, as a script's "texture" argument and prettle-batch's
    // --edge give them.
    const std::string number = std::to_string(i + 1);
    plugin::GFreePtr<gchar> name{g_strdup_printf(_("Mask %s"), number.c_str())};
    GtkWidget *cell = texture_thumbnail_new(pixbuf.get(), name.get(), press, const_cast<guint8 *>(textures[i]));
    GtkWidget *icon = ui::captioned_cell_new(cell, number.c_str());
    ui::grid_attach(table, icon, cursor);
    gtk_widget_show(icon);
  }
  append_page(notebook, page, tab_label);
}

gboolean is_hidden(const gchar *name)
{
  return name && name[0] == '.';
}

}  // namespace browser
