// rimline's dialog: the preview of the framed photo and the frame browser.
#include <libgimp/gimpui.h>

#include "border.h"
#include "rimline.h"
#include "textures.h"
#include "ui_support.h"

static GtkWidget *preview = nullptr;
static GimpImage *preview_image = nullptr;

// Every pick frames a fresh copy of the untouched image.
static void do_texture_press()
{
  gimp_image_delete(preview_image);
  preview_image = gimp_image_duplicate(image_ID);
  border(preview_image, pvals.texture);
  ui::preview_update(preview, preview_image, width, height);
}

static gboolean texture_press(GtkWidget *, GdkEventButton *, gpointer pick)
{
  pvals.texture = static_cast<const BorderTexture *>(pick);
  do_texture_press();
  return TRUE;
}

static GtkWidget *column_new(GtkWidget *parent, const char *title)
{
  GtkWidget *column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(column), 12);
  gtk_box_pack_start(GTK_BOX(parent), column, TRUE, TRUE, 0);
  gtk_widget_show(column);
  GtkWidget *label = gtk_label_new(title);
  gtk_box_pack_start(GTK_BOX(column), label, FALSE, FALSE, 0);
  gtk_widget_show(label);
  return column;
}

gboolean border_dialog(GimpImage *image)
{
  gimp_ui_init("rimline");
  GtkWidget *dialog = gimp_dialog_new("Rimline", "gimp-rimline", nullptr, GtkDialogFlags(0), gimp_standard_help_func,
                                      rimline_procedure_name, "gtk-cancel", GTK_RESPONSE_CANCEL, "gtk-ok",
                                      GTK_RESPONSE_OK, nullptr);
  gimp_window_set_transient(GTK_WINDOW(dialog));
  gtk_widget_show(dialog);

  GtkWidget *hbox = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(hbox), 12);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), hbox, TRUE, TRUE, 0);
  gtk_widget_show(hbox);

  GtkWidget *preview_column = column_new(hbox, "Preview");
  preview_image = gimp_image_duplicate(image);
  preview = gtk_image_new();
  ui::preview_update(preview, preview_image, width, height);
  gtk_box_pack_start(GTK_BOX(preview_column), preview, TRUE, TRUE, 0);
  gtk_widget_show(preview);

  GtkWidget *texture_column = column_new(hbox, "Textures");
  gtk_widget_set_size_request(texture_column, 320, -1);
  GtkWidget *notebook = gtk_notebook_new();
  gtk_notebook_set_scrollable(GTK_NOTEBOOK(notebook), TRUE);
  gtk_box_pack_start(GTK_BOX(texture_column), notebook, FALSE, FALSE, 0);
  browser::create_texture_page(GTK_NOTEBOOK(notebook), "Top", textures, texture_press);
  gtk_widget_show(notebook);

  const gint response = gimp_dialog_run(GIMP_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  gimp_image_delete(preview_image);
  preview_image = nullptr;
  return response == GTK_RESPONSE_OK;
}
