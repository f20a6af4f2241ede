// Benchmark, not a test: what a user waits for with frayedge, inside GIMP on
// a private display, as users run it (babl's own tolerance).
// tools/bench/bench-frayedge runs it.
#include "gimp_test_support.h"
#include "dialog_opening.h"

#include "dialog.h"
#include "run_state.h"

#include "edge_area.h"
#include "masks.h"
#include "ripped_edge.h"
#include "work_copy.h"
#include "ui_support.h"
#include "user_textures.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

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

std::vector<double> numbers(const char *variable, const char *fallback)
{
  const char *text = std::getenv(variable);
  std::istringstream in{text && *text ? text : fallback};
  std::vector<double> values;
  for (double v; in >> v;)
    values.push_back(v);
  return values;
}

// GIMP's resident memory in KiB: the plug-in's parent process is GIMP.
long gimp_resident_kib()
{
  plugin::GFreePtr<gchar> path{g_strdup_printf("/proc/%d/status", int(getppid()))};
  gchar *text = nullptr;
  if (!g_file_get_contents(path.get(), &text, nullptr, nullptr))
    return 0;
  long kib = 0;
  if (const gchar *line = std::strstr(text, "VmRSS:"))
    kib = std::strtol(line + 6, nullptr, 10);
  g_free(text);
  return kib;
}

double median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The dialog as it opens on a photo of one layer and on a photo of layers
// with a selection, without a mask and with one (Re-show): its first frame
// on screen, the longest main-loop piece after it until its pieces are done
// (the reduced photo, the mask on it, the built-in masks stretched ahead),
// all of them, and the one piece the dialog made before its first frame
// until it made the copy in pieces (the duplicate reduced, its hidden layer,
// and its preview).  Settings: BENCH_SIZES ("1 12 24",
// megapixels), BENCH_REPEAT (3; the median is printed).
TEST(FrayedgeBench, TheDialogOpens)
{
  const std::vector<double> sizes = numbers("BENCH_SIZES", "1 12 24");
  const int repeat = std::max(1, int(numbers("BENCH_REPEAT", "3").front()));
  std::printf("  size   photo           mask   on screen   longest piece   all pieces   one piece before\n");
  for (double mp : sizes) {
    const int h = int(std::sqrt(mp * 1e6 / 1.5)), w = int(h * 1.5);
    for (bool layered : {false, true}) {
      Image image = photo(w, h);
      GimpDrawable *drawable =
          layered ? GIMP_DRAWABLE(make_layered(image.image.get(), w, h)) : GIMP_DRAWABLE(image.layer);
      image_ID = image.image.get();
      width = w;
      height = h;
      for (const guint8 *mask : {static_cast<const guint8 *>(nullptr), top_textures[2]}) {
        std::vector<double> shown, longest, all, before;
        for (int i = 0; i < repeat; ++i) {
          before.push_back(seconds(image.image.get(), [&] {
            plugin::PreviewCopy copy = plugin::preview_copy_new(drawable);
            GimpLayer *pristine = gimp_layer_copy(copy.layer);
            gimp_image_insert_layer(copy.image.get(), pristine, GIMP_LAYER(gimp_item_get_parent(GIMP_ITEM(copy.layer))),
                                    gimp_image_get_item_position(copy.image.get(), GIMP_ITEM(copy.layer)) + 1);
            gimp_item_set_visible(GIMP_ITEM(pristine), FALSE);
            plugin::ObjectPtr<GdkPixbuf> pixbuf{gimp_image_get_thumbnail(copy.image.get(), plugin::preview_size(w, h),
                                                                          plugin::preview_size(w, h),
                                                                          GIMP_PIXBUF_SMALL_CHECKS)};
          }));
          fvals.texture = mask;
          GtkWidget *dialog = nullptr;
          shown.push_back(open_until_first_frame([&] { return frayedge_dialog_new(drawable, nullptr); }, dialog));
          double piece = 0;
          all.push_back(seconds(image.image.get(), [&] { piece = run_pending(); }));
          longest.push_back(piece);
          gtk_widget_destroy(dialog);
        }
        std::printf("  %4.0f MP  %-14s %5s %10.3f s %12.3f s %10.3f s %14.3f s\n", mp,
                    layered ? "3 layers, sel." : "one layer", mask ? "3" : "none", median(shown), median(longest),
                    median(all), median(before));
        std::fflush(stdout);
      }
    }
  }
  fvals.texture = nullptr;
}

void no_press(GtkWidget *, gpointer) {}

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
    FrayedgeValues values{top_textures[2], plugin::ObjectPtr<GeglColor>{gegl_color_new("white")}, 100.0, nullptr,
                          nullptr};
    // The preview as the dialog makes it: the photo reduced, the edge made
    // anew from a hidden copy of the layer, the masks used kept stretched;
    // each figure the best of three, the redraw of the preview apart.
    double pick = 1e9, again = 1e9, colour = 1e9, redraw = 1e9, ready = 1e9, ahead = 0, grown = 0;
    {
      plugin::PreviewCopy copy = plugin::preview_copy_new(GIMP_DRAWABLE(image.layer));
      GimpLayer *pristine = gimp_layer_copy(copy.layer);
      gimp_image_insert_layer(copy.image.get(), pristine, nullptr, 1);
      gimp_item_set_visible(GIMP_ITEM(pristine), FALSE);
      StretchedTextures kept = stretched_textures_new(GIMP_DRAWABLE(pristine));
      auto render = [&] { frayedge_preview(GIMP_DRAWABLE(pristine), GIMP_DRAWABLE(copy.layer), values, kept); };
      const gint size = plugin::preview_size(w, h);
      for (int round = 0; round < 3; ++round) {
        // A mask not seen before: the stretched ones are dropped.
        kept = stretched_textures_new(GIMP_DRAWABLE(pristine));
        values.texture = top_textures[2 + round];
        pick = std::min(pick, seconds(copy.image.get(), render));
        values.texture = top_textures[9];
        render();
        values.texture = top_textures[2 + round];
        again = std::min(again, seconds(copy.image.get(), render));
        values.color.reset(gegl_color_new(round % 2 ? "white" : "#804020"));
        colour = std::min(colour, seconds(copy.image.get(), render));
        redraw = std::min(redraw, seconds(copy.image.get(), [&] {
                            g_object_unref(gimp_image_get_thumbnail(copy.image.get(), size, size,
                                                                    GIMP_PIXBUF_SMALL_CHECKS));
                          }));
        // The dialog's idle pieces: every built-in mask stretched ahead, one
        // per piece; then the first pick of one of them.
        kept = stretched_textures_new(GIMP_DRAWABLE(pristine));
        const long before = gimp_resident_kib();
        for (const guint8 *stream : top_textures)
          if (stream)
            ahead = std::max(ahead, seconds(copy.image.get(), [&] { stretched_texture_ahead(stream, kept); }));
        grown = std::max(grown, double(gimp_resident_kib() - before) / 1024.0);
        values.texture = top_textures[5 + round];
        ready = std::min(ready, seconds(copy.image.get(), render));
      }
    }
    values.texture = top_textures[2];
    values.color.reset(gegl_color_new("white"));
    double ok = 1e9;
    for (int round = 0; round < 3; ++round)
      ok = std::min(ok, seconds(image.image.get(), [&] {
                      frayedge(GIMP_DRAWABLE(image.layer), GIMP_DRAWABLE(image.layer), values);
                    }));
    std::printf("  %4.0f MP: one pick %.3f s (a mask picked again %.3f s, a colour change %.3f s; the preview's "
                "redraw %.3f s more), OK %.2f s\n",
                mp, pick, again, colour, redraw, ok);
    std::printf("  %4.0f MP: a pick after the masks are ready %.3f s (the longest piece stretching one ahead %.3f s; "
                "GIMP grew by %.1f MiB for all %d)\n",
                mp, ready, ahead, grown, top_texture_count);
  }
}

// OK at full size beside one levels pass of GIMP's own on the same photo,
// measured in turns in the same run (the machine's load varies), and their
// ratio: mask 3 in white at 100 % and at 50 % opacity, on the whole layer
// and through a selection.  Settings: BENCH_LEVELS_SIZES ("24", megapixels),
// BENCH_REPEAT (3; the median).
// The preview zoomed to 100 %: a pick's edge at full size (made once the
// preview leaves Fit), the first region of 1000 x 700 (the top left corner)
// and a pan step of 150 pixels (median of 4), beside one levels pass on a
// layer of the region's size in the same run; with a feathered selection
// too.
TEST(FrayedgeBench, ZoomedRegions)
{
  const std::vector<double> sizes = numbers("BENCH_SIZES", "12 24");
  std::printf("  size   selection   edge   first region   pan step   levels on the region   ratio\n");
  for (double mp : sizes) {
    const int h = int(std::sqrt(mp * 1e6 / 1.5)), w = int(h * 1.5);
    Image region = photo(1000, 700);
    for (bool selected : {false, true}) {
      Image image = photo(w, h);
      if (selected) {
        gimp_image_select_ellipse(image.image.get(), GIMP_CHANNEL_OP_REPLACE, w / 8, h / 8, w * 3 / 4, h * 3 / 4);
        gimp_selection_feather(image.image.get(), 40);
      }
      FrayedgeValues values{top_textures[2], plugin::ObjectPtr<GeglColor>{gegl_color_new("white")}, 80.0, nullptr,
                            nullptr};
      edge_area::Views views{GIMP_DRAWABLE(image.layer)};
      ui::FullSizeView view;
      const double edge = seconds(image.image.get(), [&] { view = views.view(values); });
      const double first = seconds(image.image.get(), [&] { view.after({0, 0, 1000, 700}); });
      std::vector<double> pans, levels;
      for (int step = 1; step <= 4; ++step) {
        pans.push_back(seconds(image.image.get(), [&] { view.after({150 * step, 0, 1000, 700}); }));
        levels.push_back(seconds(region.image.get(), [&] {
          gimp_drawable_levels(GIMP_DRAWABLE(region.layer), GIMP_HISTOGRAM_VALUE, 0.0, 1.0, FALSE, 0.9, 0.0, 1.0,
                               FALSE);
        }));
      }
      std::printf("  %4.0f MP %-10s %6.3f s %12.3f s %8.3f s %18.3f s %7.2f\n", mp, selected ? "feathered" : "none",
                  edge, first, median(pans), median(levels), median(pans) / median(levels));
      std::fflush(stdout);
    }
  }
}

TEST(FrayedgeBench, FullSizeBesideLevels)
{
  const std::vector<double> sizes = numbers("BENCH_LEVELS_SIZES", "24");
  const int repeat = std::max(1, int(numbers("BENCH_REPEAT", "3").front()));
  std::printf("  size   opacity  selection   OK (full size)   one levels pass   ratio\n");
  for (double mp : sizes) {
    const int h = int(std::sqrt(mp * 1e6 / 1.5)), w = int(h * 1.5);
    Image image = photo(w, h);
    for (double opacity : {100.0, 50.0})
      for (bool selected : {false, true}) {
        FrayedgeValues values{top_textures[2], plugin::ObjectPtr<GeglColor>{gegl_color_new("white")}, opacity,
                              nullptr, nullptr};
        std::vector<double> ok, levels;
        for (int i = 0; i < repeat; ++i) {
          plugin::ScratchImage user{gimp_image_duplicate(image.image.get())};
          if (selected)
            gimp_image_select_ellipse(user.get(), GIMP_CHANNEL_OP_REPLACE, w / 8, h / 8, w * 3 / 4, h * 3 / 4);
          GimpDrawable *layer = GIMP_DRAWABLE(plugin::first_selected_layer(user.get()));
          gimp_image_get_width(user.get());
          levels.push_back(seconds(user.get(), [&] {
            plugin::UndoGroup undo{user.get()};
            gimp_drawable_levels(layer, GIMP_HISTOGRAM_VALUE, 0.0, 1.0, FALSE, 0.9, 0.0, 1.0, FALSE);
          }));
          user.reset(gimp_image_duplicate(image.image.get()));
          if (selected)
            gimp_image_select_ellipse(user.get(), GIMP_CHANNEL_OP_REPLACE, w / 8, h / 8, w * 3 / 4, h * 3 / 4);
          layer = GIMP_DRAWABLE(plugin::first_selected_layer(user.get()));
          gimp_image_get_width(user.get());
          ok.push_back(seconds(user.get(), [&] { frayedge(layer, layer, values); }));
        }
        std::printf("  %4.0f MP %6.0f %% %10s %14.3f s %15.3f s %7.2f\n", mp, opacity, selected ? "ellipse" : "none",
                    median(ok), median(levels), median(ok) / median(levels));
        std::fflush(stdout);
      }
  }
}

}  // namespace
