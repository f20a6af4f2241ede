#include "texture_library.h"

#include "plugin_support.h"
#include "ui_support.h"

namespace browser {

GtkWidget *texture_thumbnail_new(GdkPixbuf *pixbuf, PressHandler press, gpointer pick)
{
  GtkWidget *event_box = gtk_event_box_new();
  GtkWidget *image = gtk_image_new();
  if (pixbuf) {
    plugin::ObjectPtr<GdkPixbuf> thumbnail{
        gdk_pixbuf_scale_simple(pixbuf, ui::thumbnail_size, ui::thumbnail_size, GDK_INTERP_BILINEAR)};
    gtk_image_set_from_pixbuf(GTK_IMAGE(image), thumbnail.get());
  }
  gtk_container_add(GTK_CONTAINER(event_box), image);
  gtk_widget_show(image);
  g_signal_connect(event_box, "button_press_event", G_CALLBACK(press), pick);
  return event_box;
}

GtkWidget *effect_icon_new(const BorderTexture &texture, PressHandler press)
{
  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  plugin::ObjectPtr<GdkPixbuf> pixbuf{plugin::pixbuf_from_stream(texture.data)};
  GtkWidget *thumbnail = texture_thumbnail_new(pixbuf.get(), press, const_cast<BorderTexture *>(&texture));
  gtk_box_pack_start(GTK_BOX(box), thumbnail, FALSE, FALSE, 0);
  gtk_widget_show(thumbnail);
  GtkWidget *caption = gtk_label_new(texture.name);
  gtk_box_pack_start(GTK_BOX(box), caption, FALSE, FALSE, 0);
  gtk_widget_show(caption);
  return box;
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
                         PressHandler press)
{
  GtkWidget *page = page_box_new(0);
  GtkWidget *table = ui::scrolled_thumbnail_page(page);
  ui::GridCursor cursor;
  for (const BorderTexture &texture : textures) {
    GtkWidget *icon = effect_icon_new(texture, press);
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
  for (const guint8 *stream : textures) {
    plugin::ObjectPtr<GdkPixbuf> pixbuf{plugin::pixbuf_from_stream(stream)};
    GtkWidget *thumbnail = texture_thumbnail_new(pixbuf.get(), press, const_cast<guint8 *>(stream));
    ui::grid_attach(table, thumbnail, cursor);
    gtk_widget_show(thumbnail);
  }
  append_page(notebook, page, tab_label);
}

gboolean is_hidden(const gchar *name)
{
  return name && name[0] == '.';
}

}  // namespace browser
