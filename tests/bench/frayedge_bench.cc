// Benchmark, not a test: what a user waits for with frayedge, inside GIMP on
// a private display, as users run it (babl's own tolerance).
// tools/bench/bench-frayedge runs it.
#include "gimp_test_support.h"

#include "masks.h"
#include "ripped_edge.h"
#include "work_copy.h"
#include "ui_support.h"
#include "user_textures.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using namespace gimp_test;

double seconds(GimpImage *image, const std::function<void()> &work)
{
  const auto start = std::chrono::steady_clock::now();
  work();
  // The next request waits for GIMP to finish what the last one started.
  gimp_image_get_width(image);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

gboolean no_press(GtkWidget *, GdkEventButton *, gpointer)
{
  return TRUE;
}

TEST(FrayedgeBench, WhatTheUserWaitsFor)
{
  gtk_init(nullptr, nullptr);
  // A user page of 50 photos of 12 MP, as JPEG straight from a camera.
  plugin::GFreePtr<gchar> folder{browser::user_texture_folder()};
  const std::string page = std::string{folder.get()} + "/photos";
  g_mkdir_with_parents(page.c_str(), 0755);
  {
    plugin::ObjectPtr<GdkPixbuf> big{gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4243, 2828)};
    guint8 *p = gdk_pixbuf_get_pixels(big.get());
    const int stride = gdk_pixbuf_get_rowstride(big.get());
    for (int y = 0; y < 2828; ++y)
      for (int x = 0; x < 4243 * 3; ++x)
        p[y * stride + x] = guint8((x * 7 + y * 3) ^ (x / 40 + y / 30));
    const std::string first = page + "/photo00.jpg";
    ASSERT_TRUE(gdk_pixbuf_save(big.get(), first.c_str(), "jpeg", nullptr, "quality", "92", nullptr));
    gchar *data = nullptr;
    gsize length = 0;
    g_file_get_contents(first.c_str(), &data, &length, nullptr);
    for (int i = 1; i < 50; ++i)
      g_file_set_contents((page + "/photo" + std::to_string(i) + ".jpg").c_str(), data, gssize(length), nullptr);
    g_free(data);
  }
  GtkWidget *notebook = gtk_notebook_new();
  g_object_ref_sink(notebook);
  Image probe = photo(8, 8);
  const double top = seconds(probe.image.get(), [&] {
    browser::create_texture_page(GTK_NOTEBOOK(notebook), "Top", {top_textures.data(), top_texture_count}, no_press);
    browser::create_custom_texture_pages(GTK_NOTEBOOK(notebook), no_press);
  });
  GArray *stamps = g_array_new(FALSE, TRUE, sizeof(gint64));
  g_array_set_size(stamps, 2);
  const double user_page =
      seconds(probe.image.get(), [&] { browser::textures_switch_page(GTK_NOTEBOOK(notebook), nullptr, 1, stamps); });
  g_array_free(stamps, TRUE);
  gtk_widget_destroy(notebook);
  std::printf("  notebook with the Top page: %.2f s; first view of a page of 50 photos of 12 MP: %.2f s\n", top,
              user_page);

  for (double mp : {1.0, 12.0, 24.0}) {
    const int h = int(std::sqrt(mp * 1e6 / 1.5)), w = int(h * 1.5);
    Image image = photo(w, h);
    FrayedgeValues values{top_textures[2], gegl_color_new("white"), 100.0, nullptr, nullptr};
    // The preview as the dialog makes it: the photo reduced, the edge made
    // anew from a hidden copy of the layer, the masks used kept stretched;
    // each figure the best of three, the redraw of the preview apart.
    double pick = 1e9, again = 1e9, colour = 1e9, redraw = 1e9;
    {
      plugin::PreviewCopy copy = plugin::preview_copy_new(GIMP_DRAWABLE(image.layer));
      GimpLayer *pristine = gimp_layer_copy(copy.layer);
      gimp_image_insert_layer(copy.image.get(), pristine, nullptr, 1);
      gimp_item_set_visible(GIMP_ITEM(pristine), FALSE);
      StretchedTextures kept = stretched_textures_new(GIMP_DRAWABLE(pristine));
      auto render = [&] { frayedge_preview(GIMP_DRAWABLE(pristine), GIMP_DRAWABLE(copy.layer), values, kept); };
      const gint size = ui::preview_size(w, h);
      for (int round = 0; round < 3; ++round) {
        // A mask not seen before: the stretched ones are dropped.
        kept = stretched_textures_new(GIMP_DRAWABLE(pristine));
        values.texture = top_textures[2 + round];
        pick = std::min(pick, seconds(copy.image.get(), render));
        values.texture = top_textures[9];
        render();
        values.texture = top_textures[2 + round];
        again = std::min(again, seconds(copy.image.get(), render));
        g_object_unref(values.color);
        values.color = gegl_color_new(round % 2 ? "white" : "#804020");
        colour = std::min(colour, seconds(copy.image.get(), render));
        redraw = std::min(redraw, seconds(copy.image.get(), [&] {
                            g_object_unref(gimp_image_get_thumbnail(copy.image.get(), size, size,
                                                                    GIMP_PIXBUF_SMALL_CHECKS));
                          }));
      }
    }
    values.texture = top_textures[2];
    g_object_unref(values.color);
    values.color = gegl_color_new("white");
    double ok = 1e9;
    for (int round = 0; round < 3; ++round)
      ok = std::min(ok, seconds(image.image.get(), [&] {
                      frayedge(GIMP_DRAWABLE(image.layer), GIMP_DRAWABLE(image.layer), values);
                    }));
    g_object_unref(values.color);
    std::printf("  %4.0f MP: one pick %.3f s (a mask picked again %.3f s, a colour change %.3f s; the preview's "
                "redraw %.3f s more), OK %.2f s\n",
                mp, pick, again, colour, redraw, ok);
  }
}

}  // namespace
