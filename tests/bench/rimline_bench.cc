// Benchmark, not a test: what a user waits for with rimline, inside GIMP:
// a pick as the dialog makes it (a fresh duplicate of the photo reduced to
// the preview's size, framed with the frame reduced alike, and the preview's
// thumbnail of it) and OK (the frame composited on the photo at full size,
// in one undo group).  tools/bench/bench-rimline runs it.
// Settings: BENCH_FRAMES ("200377 21926"), BENCH_SIZES ("1 12 24",
// megapixels), BENCH_REPEAT (3; the median is printed).
#include "gimp_test_support.h"
#include "dialog_opening.h"

#include "border.h"
#include "dialog.h"
#include "frame_area.h"
#include "run_state.h"
#include "textures.h"
#include "ui_support.h"
#include "work_copy.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <vector>

namespace {

using namespace gimp_test;

std::vector<double> numbers(const char *variable, const char *fallback)
{
  const char *text = std::getenv(variable);
  std::istringstream in{text && *text ? text : fallback};
  std::vector<double> values;
  for (double v; in >> v;)
    values.push_back(v);
  return values;
}

double seconds(GimpImage *image, const std::function<void()> &work)
{
  const auto start = std::chrono::steady_clock::now();
  work();
  // The next request waits for GIMP to finish what the last one started.
  gimp_image_get_width(image);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

TEST(RimlineBench, WhatTheUserWaitsFor)
{
  const std::vector<double> frames = numbers("BENCH_FRAMES", "200377 21926");
  const std::vector<double> sizes = numbers("BENCH_SIZES", "1 12 24");
  const int repeat = std::max(1, int(numbers("BENCH_REPEAT", "3").front()));
  std::printf("  frame   size  frame size   pick (preview)   OK (full size)\n");
  for (double mp : sizes) {
    const int h = int(std::sqrt(mp * 1e6 / 1.5)), w = int(h * 1.5);
    Image image = photo(w, h);
    // The dialog's reduced photo, made once when it opens.
    plugin::PreviewCopy photo_copy = plugin::preview_copy_new(GIMP_DRAWABLE(image.layer));
    const double reduced = double(gimp_image_get_width(photo_copy.image.get())) / w;
    for (double key : frames) {
      const BorderTexture *texture = find_texture(gint(key));
      ASSERT_NE(texture, nullptr) << "no frame " << key;
      for (gint percent : {100, fitted_scale(w, h)}) {
        std::vector<double> pick, ok;
        for (int i = 0; i < repeat; ++i) {
          plugin::ScratchImage framed;
          pick.push_back(seconds(photo_copy.image.get(), [&] {
            framed.reset(gimp_image_duplicate(photo_copy.image.get()));
            gimp_image_undo_disable(framed.get());
            border_preview(plugin::counterpart(framed.get(), GIMP_DRAWABLE(photo_copy.layer)), texture,
                           percent / 100.0 * reduced);
            plugin::ObjectPtr<GdkPixbuf> shown{gimp_image_get_thumbnail(
                framed.get(), plugin::preview_size(w, h), plugin::preview_size(w, h), GIMP_PIXBUF_SMALL_CHECKS)};
          }));
          plugin::ScratchImage user{gimp_image_duplicate(image.image.get())};
          GimpLayer *layer = plugin::first_selected_layer(user.get());
          gimp_image_get_width(user.get());
          ok.push_back(seconds(user.get(), [&] {
            plugin::UndoGroup undo{user.get()};
            border(layer, texture, percent / 100.0);
          }));
        }
        std::printf("  %6.0f %4.0f MP %9d %% %14.3f s %14.2f s\n", key, mp, percent, median(pick), median(ok));
        std::fflush(stdout);
      }
    }
  }
}

// OK at full size beside one levels pass of GIMP's own on the same photo,
// measured in turns in the same run (the machine's load varies), and their
// ratio: the frame at 100 % and at "Fit to photo".  Settings: BENCH_FRAMES,
// BENCH_LEVELS_SIZES ("24", megapixels), BENCH_REPEAT (3; the median).
// The preview zoomed to 100 %: a pick's framing at full size (made once
// the preview leaves Fit), the first region of 1000 x 700 (the top left
// corner, over the bands) and a pan step of 150 pixels (median of 4),
// beside one levels pass on a layer of the region's size in the same run.
TEST(RimlineBench, ZoomedRegions)
{
  const std::vector<double> frames = numbers("BENCH_FRAMES", "200377 21926");
  const std::vector<double> sizes = numbers("BENCH_SIZES", "12 24");
  std::printf("  frame   size  frame size   framing   first region   pan step   levels on the region   ratio\n");
  for (double mp : sizes) {
    const int h = int(std::sqrt(mp * 1e6 / 1.5)), w = int(h * 1.5);
    Image image = photo(w, h);
    Image region = photo(1000, 700);
    for (double key : frames) {
      const BorderTexture *texture = find_texture(gint(key));
      ASSERT_NE(texture, nullptr) << "no frame " << key;
      for (gint percent : {100, fitted_scale(w, h)}) {
        frame_area::Views views{GIMP_DRAWABLE(image.layer)};
        ui::FullSizeView view;
        const double framing = seconds(image.image.get(), [&] { view = views.view(texture, percent / 100.0); });
        const double first = seconds(image.image.get(), [&] { view.after({0, 0, 1000, 700}); });
        std::vector<double> pans, levels;
        for (int step = 1; step <= 4; ++step) {
          pans.push_back(seconds(image.image.get(), [&] { view.after({150 * step, 0, 1000, 700}); }));
          levels.push_back(seconds(region.image.get(), [&] {
            gimp_drawable_levels(GIMP_DRAWABLE(region.layer), GIMP_HISTOGRAM_VALUE, 0.0, 1.0, FALSE, 0.9, 0.0, 1.0,
                                 FALSE);
          }));
        }
        std::printf("  %6.0f %4.0f MP %9d %% %8.3f s %12.3f s %8.3f s %18.3f s %7.2f\n", key, mp, percent, framing,
                    first, median(pans), median(levels), median(pans) / median(levels));
        std::fflush(stdout);
      }
    }
  }
}

TEST(RimlineBench, FullSizeBesideLevels)
{
  const std::vector<double> frames = numbers("BENCH_FRAMES", "200377 21926");
  const std::vector<double> sizes = numbers("BENCH_LEVELS_SIZES", "24");
  const int repeat = std::max(1, int(numbers("BENCH_REPEAT", "3").front()));
  std::printf("  frame   size  frame size   OK (full size)   one levels pass   ratio\n");
  for (double mp : sizes) {
    const int h = int(std::sqrt(mp * 1e6 / 1.5)), w = int(h * 1.5);
    Image image = photo(w, h);
    for (double key : frames) {
      const BorderTexture *texture = find_texture(gint(key));
      ASSERT_NE(texture, nullptr) << "no frame " << key;
      for (gint percent : {100, fitted_scale(w, h)}) {
        std::vector<double> ok, levels;
        for (int i = 0; i < repeat; ++i) {
          plugin::ScratchImage user{gimp_image_duplicate(image.image.get())};
          GimpLayer *layer = plugin::first_selected_layer(user.get());
          gimp_image_get_width(user.get());
          levels.push_back(seconds(user.get(), [&] {
            plugin::UndoGroup undo{user.get()};
            gimp_drawable_levels(GIMP_DRAWABLE(layer), GIMP_HISTOGRAM_VALUE, 0.0, 1.0, FALSE, 0.9, 0.0, 1.0, FALSE);
          }));
          user.reset(gimp_image_duplicate(image.image.get()));
          layer = plugin::first_selected_layer(user.get());
          gimp_image_get_width(user.get());
          ok.push_back(seconds(user.get(), [&] {
            plugin::UndoGroup undo{user.get()};
            border(layer, texture, percent / 100.0);
          }));
        }
        std::printf("  %6.0f %4.0f MP %9d %% %14.3f s %15.3f s %7.2f\n", key, mp, percent, median(ok), median(levels),
                    median(ok) / median(levels));
        std::fflush(stdout);
      }
    }
  }
}

// The dialog as it opens on a photo of one layer and on a photo of layers
// with a selection, without a frame and with one (Re-show): its first frame
// on screen, the longest main-loop piece after it until the reduced photo
// (and the frame on it) exists, and the one piece the dialog made before its
// first frame until it made the copy in pieces (the duplicate reduced and
// its preview).
TEST(RimlineBench, TheDialogOpens)
{
  const std::vector<double> sizes = numbers("BENCH_SIZES", "1 12 24");
  const int repeat = std::max(1, int(numbers("BENCH_REPEAT", "3").front()));
  std::printf("  dialog   size  photo           frame    on screen   longest piece   all pieces   one piece before\n");
  for (double mp : sizes) {
    const int h = int(std::sqrt(mp * 1e6 / 1.5)), w = int(h * 1.5);
    for (bool layered : {false, true}) {
      Image image = photo(w, h);
      GimpDrawable *drawable =
          layered ? GIMP_DRAWABLE(make_layered(image.image.get(), w, h)) : GIMP_DRAWABLE(image.layer);
      image_ID = image.image.get();
      width = w;
      height = h;
      for (const BorderTexture *texture : {static_cast<const BorderTexture *>(nullptr), find_texture(200377)}) {
        std::vector<double> shown, longest, all, before;
        for (int i = 0; i < repeat; ++i) {
          before.push_back(seconds(image.image.get(), [&] {
            plugin::PreviewCopy copy = plugin::preview_copy_new(drawable);
            plugin::ObjectPtr<GdkPixbuf> pixbuf{gimp_image_get_thumbnail(copy.image.get(), plugin::preview_size(w, h),
                                                                          plugin::preview_size(w, h),
                                                                          GIMP_PIXBUF_SMALL_CHECKS)};
          }));
          pvals.texture = texture;
          GtkWidget *dialog = nullptr;
          shown.push_back(open_until_first_frame([&] { return border_dialog_new(drawable, {100, FALSE}); }, dialog));
          double piece = 0;
          all.push_back(seconds(image.image.get(), [&] { piece = run_pending(); }));
          longest.push_back(piece);
          gtk_widget_destroy(dialog);
        }
        std::printf("  %6s %4.0f MP  %-14s %6s %10.3f s %12.3f s %10.3f s %14.3f s\n", "", mp,
                    layered ? "3 layers, sel." : "one layer", texture ? "200377" : "none", median(shown),
                    median(longest), median(all), median(before));
        std::fflush(stdout);
      }
    }
  }
  pvals.texture = nullptr;
}

}  // namespace

namespace {

// Not a benchmark: a checksum of every frame's full result, to hold a
// change of the compositing to the same pixels.  RIMLINE_SUMS names the
// file; RIMLINE_SUM_CASES "w h percent ..." the photos and sizes.
TEST(RimlineBench, ResultChecksums)
{
  const char *file = std::getenv("RIMLINE_SUMS");
  if (!file)
    GTEST_SKIP();
  const std::vector<double> cases = numbers("RIMLINE_SUM_CASES", "700 500 100 700 500 50 700 500 150 3000 2000 100 3000 2000 188");
  FILE *out = std::fopen(file, "w");
  ASSERT_NE(out, nullptr);
  for (std::size_t i = 0; i + 2 < cases.size(); i += 3) {
    const int w = int(cases[i]), h = int(cases[i + 1]), percent = int(cases[i + 2]);
    for (const BorderTexture &t : textures) {
      Image image = photo(w, h);
      border(image.layer, &t, percent / 100.0);
      GimpImage *img = image.image.get();
      const std::vector<Pixel> px = pixels(GIMP_DRAWABLE(plugin::first_selected_layer(img)));
      std::vector<guint8> bytes;
      for (const Pixel &p : px)
        for (int c : p)
          bytes.push_back(guint8(c));
      gchar *sum = g_compute_checksum_for_data(G_CHECKSUM_SHA1, bytes.data(), bytes.size());
      std::fprintf(out, "%s %d x %d at %d %%: %d x %d, %d layers, %s\n", t.name, w, h, percent,
                   gimp_image_get_width(img), gimp_image_get_height(img), layer_count(img), sum);
      std::fflush(out);
      g_free(sum);
    }
  }
  std::fclose(out);
}

}  // namespace
