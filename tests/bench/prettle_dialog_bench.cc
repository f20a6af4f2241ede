// Benchmark, not a test: what a user waits for in the Prettle dialog on
// photos of 1, 12 and 24 megapixels (BENCH_SIZES), measured through the
// dialog's own handlers inside GIMP.  tools/bench/bench-dialog runs it.
#include "gimp_test_support.h"
#include "dialog_opening.h"

#include "adjustments.h"
#include "dialog.h"
#include "values.h"
#include "session.h"
#include "thumbnails.h"
#include "work_copy.h"
#include "effects/engine.h"
#include "catalogue.h"
#include "look.h"
#include "plugin_support.h"
#include "zoom_preview.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace gimp_test;

double seconds(const std::function<void()> &work)
{
  const auto start = std::chrono::steady_clock::now();
  work();
  // The next request waits for GIMP to finish what the last one started.
  plugin::GFreePtr<GimpImage *> images{gimp_get_images()};
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Resident memory of a process in MB, from /proc.
double resident_mb(pid_t pid)
{
  gchar *status = nullptr;
  g_file_get_contents(("/proc/" + std::to_string(pid) + "/status").c_str(), &status, nullptr, nullptr);
  double kb = 0;
  if (const char *line = status ? std::strstr(status, "VmRSS:") : nullptr)
    kb = std::atof(line + 6);
  g_free(status);
  return kb / 1024.0;
}

// GIMP's and the plug-in's resident memory, and every image GIMP holds
// with its size and layers: what a dialog keeps, at `when`.
void print_memory(const char *when)
{
  std::printf("  memory, %s: GIMP %.0f MB, plug-in %.0f MB; images:", when, resident_mb(getppid()),
              resident_mb(getpid()));
  plugin::GFreePtr<GimpImage *> images{gimp_get_images()};
  for (GimpImage **image = images.get(); image && *image; ++image) {
    plugin::GFreePtr<GimpLayer *> layers{gimp_image_get_layers(*image)};
    gint count = 0;
    for (GimpLayer **layer = layers.get(); layer && *layer; ++layer)
      ++count;
    std::printf(" %dx%d/%d", gimp_image_get_width(*image), gimp_image_get_height(*image), count);
  }
  std::printf("\n");
}

// The longest single main-loop iteration seen by iterate().
double longest_piece = 0;

void iterate()
{
  const gint64 begin = g_get_monotonic_time();
  gtk_main_iteration();
  longest_piece = std::max(longest_piece, double(g_get_monotonic_time() - begin) / G_USEC_PER_SEC);
}

// Opens the dialog of `run` in `open` (with `start`, as Re-show does) and
// waits until its first frame is painted; the seconds that took.
double open_dialog(std::optional<PrettleDialog> &open, session::Run &run, const replay::History &start = {})
{
  GtkWidget *window = nullptr;
  return open_until_first_frame([&] { return open.emplace(run, start).window; }, window);
}

// The parts of OK for `history` on the run's drawable, as
// session::Run::write_result() does them: the work copy, the steps at full
// size, the write-back into the drawable inside an undo group, and the
// flush; the best of `rounds` for each.
void ok_parts(const session::Run &run, const char *what, const replay::History &history, int rounds = 1)
{
  GimpImage *image = run.image();
  GimpDrawable *drawable = run.drawable();
  double copy = 1e9, steps = 1e9, write = 1e9, flush = 1e9;
  for (int round = 0; round < rounds; ++round) {
    plugin::WorkCopy work{plugin::ScratchImage{}, nullptr};
    copy = std::min(copy, seconds([&] { work = plugin::work_copy_new(drawable); }));
    steps = std::min(steps, seconds([&] {
                       plugin::Progress progress{"Prettle"};
                       replay::apply(work.image.get(), history, 1.0, &progress);
                     }));
    GimpDrawable *result = GIMP_DRAWABLE(plugin::first_selected_layer(work.image.get()));
    write = std::min(write, seconds([&] {
      gimp_image_undo_group_start(image);
      plugin::write_back(result, drawable);
      gimp_image_undo_group_end(image);
    }));
    flush = std::min(flush, seconds([] { gimp_displays_flush(); }));
  }
  std::printf("  OK, %-13s work copy %.2f s, steps %.2f s, write-back %.2f s, flush %.2f s: steps %+.0f %%\n", what,
              copy, steps, write, flush, 100.0 * (copy + write + flush) / steps);
}

// A click on `effect` in the browser: its seconds and what GIMP's
// resident memory grew by.
void click(PrettleDialog &dialog, const char *label, gint32 effect)
{
  const double before = resident_mb(getppid());
  const double took = seconds([&dialog, effect] { select_effect(dialog, effect); });
  std::printf("  click %-11s %.2f s, GIMP %+.0f MB\n", label, took, resident_mb(getppid()) - before);
}

// The machine's load average over the last minute, from /proc.
std::string load_average()
{
  gchar *text = nullptr;
  g_file_get_contents("/proc/loadavg", &text, nullptr, nullptr);
  const std::string load = text ? std::string(text, std::strcspn(text, " ")) : "?";
  g_free(text);
  return load;
}

// The photo sizes in megapixels: BENCH_SIZES, or 1, 12 and 24.
std::vector<double> bench_sizes()
{
  std::vector<double> sizes;
  std::istringstream list{g_getenv("BENCH_SIZES") ? g_getenv("BENCH_SIZES") : "1 12 24"};
  for (double mp; list >> mp;)
    sizes.push_back(mp);
  return sizes;
}

TEST(PrettleDialogBench, WhatTheUserWaitsFor)
{
  const int rounds = g_getenv("BENCH_ROUNDS") ? std::atoi(g_getenv("BENCH_ROUNDS")) : 1;
  for (double mp : bench_sizes()) {
    const int h = int(std::sqrt(mp * 1e6 / 1.5)), w = int(h * 1.5);
    Image image = photo(w, h);
    std::printf("%.0f MP, load %s\n", mp, load_average().c_str());
    print_memory("photo made");
   for (int round = 0; round < rounds; ++round) {
    // Re-show: the dialog opened with a look of two effects and a slider,
    // until its preview shows the look and the Basic page is complete.
    if (!g_getenv("BENCH_NO_RESHOW")) {
      session::Run run{image.image.get()};
      std::optional<PrettleDialog> reshown;
      longest_piece = 0;
      const gint64 begin = g_get_monotonic_time();
      const double shown = open_dialog(reshown, run, {replay::Stage{}, replay::Stage{2, 70.0, {}},
                                                      replay::Stage{14, 50.0, {.brightness = 20}}});
      print_memory("Re-show on screen");
      while (start_pending(*reshown))
        iterate();
      const double played = double(g_get_monotonic_time() - begin) / G_USEC_PER_SEC;
      print_memory("Re-show's look shown");
      while (thumbnails::pending(reshown->thumbnails)) {
        const double before = resident_mb(getppid());
        iterate();
        if (resident_mb(getppid()) - before > 20 && g_getenv("BENCH_MEMORY_STEPS"))
          std::printf("  GIMP +%.0f MB in one main-loop piece (look field \"%s\")\n", resident_mb(getppid()) - before,
                      gtk_entry_get_text(GTK_ENTRY(reshown->widgets.look)));
      }
      const double complete = double(g_get_monotonic_time() - begin) / G_USEC_PER_SEC;
      print_memory("Re-show's Basic page complete");
      std::printf("%.0f MP Re-show: dialog on screen %.2f s, the look shown %.2f s, Basic page complete %.2f s, "
                  "longest main-loop piece after the first frame %.2f s\n",
                  mp, shown, played, complete, longest_piece);
      reshown.reset();
    }
    print_memory("Re-show closed");
    session::Run run{image.image.get()};
    std::optional<PrettleDialog> open;
    const double start = open_dialog(open, run);
    PrettleDialog &dialog = *open;
    const DialogWidgets &widgets = dialog.widgets;
    longest_piece = 0;
    const double basic = seconds([&] {
      while (gtk_events_pending())
        iterate();
      while (thumbnails::pending(dialog.thumbnails))
        iterate();
    });
    const double longest_start = longest_piece;
    print_memory("Basic page complete");
    GtkWidget *opacity = widgets.effect_opacity;
    GtkWidget *brightness = adjustment_slider(dialog.sliders, &PrettleValues::brightness);
    GtkWidget *definition = adjustment_slider(dialog.sliders, &PrettleValues::definition);
    std::printf("%.0f MP (%d x %d): dialog on screen with the photo %.2f s, Basic page complete %.2f s later, "
                "longest main-loop piece %.2f s\n",
                mp, w, h, start, basic, longest_start);
    for (int page = 1; page < catalogue::page_count; ++page) {
      const double before = resident_mb(getppid());
      const double took = seconds([&] {
        gtk_notebook_set_current_page(GTK_NOTEBOOK(widgets.effect_notebook), page);
        while (thumbnails::pending(dialog.thumbnails))
          gtk_main_iteration();
      });
      std::printf("  page %-8s %.2f s, GIMP %+.0f MB\n", catalogue::page(page).tab_label, took,
                  resident_mb(getppid()) - before);
    }
    // The longest single piece of main-loop work a thumbnail is, as the
    // browser's pieces go: the effect on a copy, then its thumbnail.
    double longest = 0, longest_whole = 0;
    gint32 slowest = 0, slowest_whole = 0;
    const char *slowest_piece = "";
    {
      const plugin::ScratchImage source = run.thumbnail_source();
      for (int page = 0; page < catalogue::page_count; ++page)
        for (gint32 effect : catalogue::page(page).effects) {
          plugin::ScratchImage copy;
          const double render = seconds([&] {
            copy = plugin::ScratchImage{gimp_image_duplicate(source.get())};
            gimp_image_undo_disable(copy.get());
            effects::run_effect(copy.get(), effect, run.thumbnail_scale());
          });
          const double thumbnail = seconds([&] {
            gimp_image_merge_down(copy.get(), plugin::first_selected_layer(copy.get()), GIMP_EXPAND_AS_NECESSARY);
            g_object_unref(gimp_image_get_thumbnail(copy.get(), 80, 80, GIMP_PIXBUF_SMALL_CHECKS));
          });
          if (std::max(render, thumbnail) > longest)
            longest = std::max(render, thumbnail), slowest = effect,
            slowest_piece = render >= thumbnail ? "the effect" : "its thumbnail";
          if (render + thumbnail > longest_whole)
            longest_whole = render + thumbnail, slowest_whole = effect;
        }
    }
    std::printf("  longest thumbnail piece %.2f s (effect %d, %s); longest whole thumbnail %.2f s (effect %d)\n",
                longest, slowest, slowest_piece, longest_whole, slowest_whole);
    gtk_notebook_set_current_page(GTK_NOTEBOOK(widgets.effect_notebook), 0);
    click(dialog, "Warm", 2);
    click(dialog, "Warm again", 2);
    std::printf("  Effect Opacity    %.2f s\n", seconds([&] { gtk_spin_button_set_value(GTK_SPIN_BUTTON(opacity), 50); }));
    std::vector<double> passes;
    const int steps = mp <= 1 ? 254 : 10;
    for (int v = 1; v <= steps; ++v)
      passes.push_back(seconds([&, v] {
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(brightness), -127 + v);
        adjustment_flush(dialog.sliders);
      }));
    std::sort(passes.begin(), passes.end());
    double total = 0;
    for (double p : passes)
      total += p;
    std::printf("  Brightness pass   %.2f s (median of %d)\n", passes[passes.size() / 2], steps);
    std::printf("  drag across 254 values %s %.1f s\n", steps == 254 ? "measured" : "extrapolated",
                total / steps * 254);
    std::printf("  Definition pass   %.2f s\n", seconds([&] {
      gtk_spin_button_set_value(GTK_SPIN_BUTTON(definition), 20);
      adjustment_flush(dialog.sliders);
    }));
    // Invert on the picture the commit merged: GIMP's one-time table for
    // 8-bit RGBA shows here as some 256 MB, unless a step before built it.
    click(dialog, "Invert", 10);
    {
      // The six pages' thumbnails made again on the picture the next click
      // starts from, a piece at a time.
      longest_piece = 0;
      const double redraw = seconds([&] {
        while (thumbnails::pending(dialog.thumbnails))
          iterate();
      });
      std::printf("  thumbnails after the click %.2f s, longest main-loop piece %.2f s\n", redraw, longest_piece);
    }
    // GIMP started this plug-in: its parent holds the images.
    print_memory("dialog open");
    // The session's own GIMP work at full size, without the copy and the write.
    plugin::WorkCopy work = plugin::work_copy_new(run.drawable());
    const double session_work = seconds([&] { replay::apply(work.image.get(), run.history(), 1.0); });
    work.image.reset();
    std::printf("  OK                %.2f s (its steps alone at full size %.2f s)\n",
                seconds([&] { run.write_result(); }), session_work);
    {
      // Undo is Reset and the session played again without its last stage,
      // on the reduced copies; a look entered in the Look field the same.
      const std::size_t stages = look::normalized(run.history()).size();
      std::printf("  Undo of the last of %zu stages %.2f s\n", stages - 1, seconds([&] { undo_pressed(dialog); }));
      std::string ten = "look 1:";
      for (gint32 effect : {2, 14, 22, 10, 36, 4, 70, 3, 41, 12})
        ten += " " + std::to_string(effect) + "@80 brightness 10";
      gtk_entry_set_text(GTK_ENTRY(widgets.look), ten.c_str());
      bool played = false;
      const double entered = seconds([&] { played = look_entered(dialog); });
      std::printf("  a look of ten effects entered %.2f s%s\n", entered, played ? "" : " (refused)");
      std::printf("  Undo of the last of ten stages %.2f s\n", seconds([&] { undo_pressed(dialog); }));
    }
    {
      // Christmas Eve on the photo: the plain Overlay at once, then the
      // photo's fine detail a band per main-loop piece.
      reset_pressed(dialog);
      const double click = seconds([&] { select_effect(dialog, 54); });
      longest_piece = 0;
      int pieces = 0;
      const double read = seconds([&] {
        for (; run.fine_detail_pending(); ++pieces)
          iterate();
      });
      std::printf("  click Christmas Eve %.2f s, its fine detail %.2f s in %d pieces, longest %.2f s\n", click, read,
                  pieces, longest_piece);
    }
    if (mp > 1) {
      ok_parts(run, "one effect:", {replay::Stage{}, replay::Stage{2, 100.0, {}}});
      ok_parts(run, "three effects:", {replay::Stage{}, replay::Stage{2, 70.0, {}}, replay::Stage{14, 50.0, {}},
                                 replay::Stage{22, 100.0, {}}});
    }
    std::fflush(stdout);
    open.reset();
    print_memory("dialog closed");
   }
    // What holds GIMP's memory once the dialog is gone: the run's scratch
    // images (a process ends with its run), the photo's undo of the OKs,
    // the photo itself; GIMP's tile cache setting beside it.
    print_memory("the run's scratch images gone");
    gimp_image_undo_disable(image.image.get());  // GIMP frees the undo steps
    gimp_image_undo_enable(image.image.get());
    print_memory("the photo's undo freed");
    image.image.reset();
    print_memory("the photo deleted");
    plugin::GFreePtr<gchar> cache{gimp_gimprc_query("tile-cache-size")};
    std::printf("  GIMP's tile-cache-size: %s\n", cache ? cache.get() : "?");
  }
}

}  // namespace

namespace {

// Seconds of `work`, waiting at the end until GIMP has finished with `sync`.
double timed(GimpImage *sync, const std::function<void()> &work)
{
  const auto start = std::chrono::steady_clock::now();
  work();
  gimp_image_get_width(sync);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The pieces of the dialog's reduced copies, each on its own.
// Zoomed in: the step from Fit to 100 % and a pan by half the view, each
// until the preview shows the full-size render, for one effect and for a
// look of three with sliders, in the dialog as it opens and enlarged to a
// 1920 x 1080 screen.  Each render is one main-loop piece.
TEST(PrettleDialogBench, ZoomAndPan)
{
  const auto until_sharp = [](GtkWidget *preview) {
    return seconds([&] {
      while (!ui::preview_sharp(preview))
        gtk_main_iteration_do(FALSE);
    });
  };
  PrettleValues on_photo{}, on_first{};
  on_photo.brightness = 12;
  on_photo.contrast = 10;
  on_first.definition = 40;
  const std::pair<const char *, replay::History> looks[] = {
      {"Warm", {replay::Stage{}, replay::Stage{2, 70.0, {}}}},
      {"three effects and sliders",
       {{0, 100.0, on_photo}, {1, 70.0, on_first}, {13, 55.0, {}}, {30, 80.0, {.saturation = -25}}}},
  };
  std::printf("  photo   look                        room          to 100 %%   pan step (median of 4)\n");
  for (double mp : bench_sizes()) {
    const int h = int(std::sqrt(mp * 1e6 / 1.5)), w = int(h * 1.5);
    Image image = photo(w, h);
    for (const auto &[name, look] : looks)
      for (bool enlarged : {false, true}) {
        session::Run run{image.image.get()};
        std::optional<PrettleDialog> open;
        open_dialog(open, run, look);
        PrettleDialog &dialog = *open;
        while (start_pending(dialog))
          iterate();
        if (enlarged) {
          gtk_window_resize(GTK_WINDOW(dialog.window), 1900, 1040);
          for (int i = 0; i < 50; ++i)
            iterate();
        }
        GtkWidget *preview = dialog.widgets.preview;
        ui::preview_set_zoom(preview, ui::Zoom::percent_100);
        const double zoom = until_sharp(preview);
        const GeglRectangle view = ui::preview_visible_area(preview);
        std::vector<double> pans;
        for (int step = 1; step <= 4; ++step) {
          ui::preview_scroll_to(preview, view.x + step * view.width / 2, view.y);
          pans.push_back(until_sharp(preview));
        }
        std::sort(pans.begin(), pans.end());
        std::printf("  %3.0f MP  %-27s %4d x %-4d %9.2f s %12.2f s\n", mp, name, view.width, view.height, zoom,
                    (pans[1] + pans[2]) / 2);
        open.reset();
      }
  }
}

TEST(PrettleDialogBench, CopyPieces)
{
  for (double mp : bench_sizes()) {
    const int h = int(std::sqrt(mp * 1e6 / 1.5)), w = int(h * 1.5);
    Image image = photo(w, h);
    GimpImage *run = image.image.get();
    gimp_image_get_width(run);
    for (int round = 0; round < 2; ++round) {
      plugin::ScratchImage dup;
      const double d = timed(run, [&] { dup = plugin::ScratchImage{gimp_image_duplicate(run)}; gimp_image_get_width(dup.get()); });
      const double s = timed(dup.get(), [&] { gimp_image_scale(dup.get(), 480, 320); });
      plugin::ScratchImage small;
      const double s320 = timed(run, [&] {
        small = plugin::ScratchImage{gimp_image_duplicate(dup.get())};
        gimp_image_scale(small.get(), 320, 213);
      });
      plugin::ScratchImage dup2{gimp_image_duplicate(run)};
      gimp_image_get_width(dup2.get());
      gimp_context_push();
      gimp_context_set_interpolation(GIMP_INTERPOLATION_LINEAR);
      const double lin = timed(dup2.get(), [&] { gimp_image_scale(dup2.get(), 480, 320); });
      gimp_context_pop();
      plugin::ScratchImage dup3{gimp_image_duplicate(run)};
      gimp_image_get_width(dup3.get());
      GimpLayer *l = plugin::first_selected_layer(dup3.get());
      const double strip = timed(dup3.get(), [&] { gimp_layer_resize(l, w, h / 8, 0, 0); });
      const double sstrip = timed(dup3.get(), [&] { gimp_layer_scale(l, 480, 40, FALSE); });
      const double thumb = timed(run, [&] {
        g_object_unref(gimp_drawable_get_thumbnail(GIMP_DRAWABLE(image.layer), 480, 480, GIMP_PIXBUF_SMALL_CHECKS));
      });
      std::printf("%.0f MP: duplicate %.3f s, scale to 480 %.3f s, 320 from the 480 copy %.3f s, linear scale %.3f s, "
                  "crop to 1/8 %.3f s, scale 1/8 strip %.3f s, drawable thumbnail 480 %.3f s\n",
                  mp, d, s, s320, lin, strip, sstrip, thumb);
    }
    std::fflush(stdout);
  }
}

}  // namespace

namespace {

// OK alone, the best of three, for one effect and for three.
TEST(PrettleDialogBench, Ok)
{
  for (double mp : bench_sizes()) {
    const int h = int(std::sqrt(mp * 1e6 / 1.5)), w = int(h * 1.5);
    Image image = photo(w, h);
    const session::Run run{image.image.get()};
    std::printf("%.0f MP (%d x %d), load %s\n", mp, w, h, load_average().c_str());
    ok_parts(run, "one effect:", {replay::Stage{}, replay::Stage{2, 100.0, {}}}, 3);
    ok_parts(run, "three effects:", {replay::Stage{}, replay::Stage{2, 70.0, {}}, replay::Stage{14, 50.0, {}},
                               replay::Stage{22, 100.0, {}}}, 3);
    std::fflush(stdout);
  }
}

// CPU seconds of a process so far, from /proc.
double cpu_seconds(pid_t pid)
{
  gchar *stat = nullptr;
  g_file_get_contents(("/proc/" + std::to_string(pid) + "/stat").c_str(), &stat, nullptr, nullptr);
  const char *p = stat ? std::strrchr(stat, ')') : nullptr;
  unsigned long long ut = 0, st = 0;
  if (p)
    std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &ut, &st);
  g_free(stat);
  return double(ut + st) / double(sysconf(_SC_CLK_TCK));
}

// The wall seconds of the fastest of `n` runs of `work`, and the CPU
// seconds GIMP and the plug-in spent in it.
struct Cost {
  double wall = 1e9, gimp = 0, plugin = 0;
};
Cost cost(GimpImage *sync, int n, const std::function<void()> &work)
{
  Cost best;
  for (int i = 0; i < n; ++i) {
    const double g = cpu_seconds(getppid()), p = cpu_seconds(getpid());
    const double t = timed(sync, work);
    if (t < best.wall)
      best = {t, cpu_seconds(getppid()) - g, cpu_seconds(getpid()) - p};
  }
  return best;
}

// The write-back through the shadow, every tile over the wire to the
// plug-in and back, as it was before GIMP merged the result itself.
void wire_write(GimpDrawable *result, GimpDrawable *drawable)
{
  {
    plugin::ObjectPtr<GeglBuffer> shadow{gimp_drawable_get_shadow_buffer(drawable)};
    plugin::ObjectPtr<GeglBuffer> source{gimp_drawable_get_buffer(result)};
    gegl_buffer_copy(source.get(), nullptr, GEGL_ABYSS_NONE, shadow.get(), nullptr);
    gegl_buffer_flush(shadow.get());
  }
  gimp_drawable_merge_shadow(drawable, TRUE);
  gimp_drawable_update(drawable, 0, 0, gimp_drawable_get_width(drawable), gimp_drawable_get_height(drawable));
}

// The write-back of one effect's result, GIMP's merge against the wire, on
// each kind of layer: the best of three, with the CPU seconds of both
// processes, and how far apart their pixels are.
TEST(PrettleDialogBench, WriteBackByKindOfLayer)
{
  struct Kind {
    const char *what;
    GimpImageBaseType base;
    GimpPrecision precision;
    bool alpha;
  };
  const Kind kinds[] = {{"8-bit RGB", GIMP_RGB, GIMP_PRECISION_U8_NON_LINEAR, false},
                        {"8-bit RGBA", GIMP_RGB, GIMP_PRECISION_U8_NON_LINEAR, true},
                        {"8-bit gray", GIMP_GRAY, GIMP_PRECISION_U8_NON_LINEAR, false},
                        {"16-bit perceptual", GIMP_RGB, GIMP_PRECISION_U16_NON_LINEAR, false},
                        {"float perceptual", GIMP_RGB, GIMP_PRECISION_FLOAT_NON_LINEAR, true},
                        {"16-bit linear", GIMP_RGB, GIMP_PRECISION_U16_LINEAR, false}};
  for (double mp : bench_sizes()) {
    const int h = int(std::sqrt(mp * 1e6 / 1.5)), w = int(h * 1.5);
    std::printf("%.0f MP, load %s\n", mp, load_average().c_str());
    for (const Kind &k : kinds) {
      Image a = photo(w, h, k.base, k.precision, k.alpha), b = photo(w, h, k.base, k.precision, k.alpha);
      const replay::History one{replay::Stage{}, replay::Stage{k.base == GIMP_RGB ? 2 : 10, 100.0, {}}};
      plugin::WorkCopy work = plugin::work_copy_new(GIMP_DRAWABLE(a.layer));
      replay::apply(work.image.get(), one, 1.0);
      GimpDrawable *result = GIMP_DRAWABLE(plugin::first_selected_layer(work.image.get()));
      const Cost wire = cost(a.image.get(), 3, [&] {
        plugin::UndoGroup undo{a.image.get()};
        wire_write(result, GIMP_DRAWABLE(a.layer));
      });
      const Cost core = cost(b.image.get(), 3, [&] {
        plugin::UndoGroup undo{b.image.get()};
        plugin::write_back(result, GIMP_DRAWABLE(b.layer));
      });
      const int off = max_difference(pixels(GIMP_DRAWABLE(a.layer)), pixels(GIMP_DRAWABLE(b.layer)));
      std::printf("  %-18s wire %.3f s (CPU GIMP %.2f, plug-in %.2f), write_back %.3f s (CPU GIMP %.2f, plug-in %.2f), "
                  "%d levels apart\n", k.what, wire.wall, wire.gimp, wire.plugin, core.wall, core.gimp, core.plugin, off);
      std::fflush(stdout);
    }
  }
}

}  // namespace

namespace {

// The dialog on a photo of layers with a selection: the photo, a Multiply
// layer at 60 % over all of it with a mask, a smaller offset layer on top
// (the one worked on) and an elliptic selection.  Its reduced copies are
// made a piece at a time like a one-layer photo's.
TEST(PrettleDialogBench, LayeredPhoto)
{
  for (double mp : bench_sizes()) {
    const int h = int(std::sqrt(mp * 1e6 / 1.5)), w = int(h * 1.5);
    Image image = photo(w, h);
    GimpImage *run = image.image.get();
    GimpLayer *top = make_layered(run, w, h);
    gimp_image_get_width(run);
    for (int round = 0; round < 2; ++round) {
      session::Run session{run, GIMP_DRAWABLE(top)};
      std::optional<PrettleDialog> dialog;
      const double start = open_dialog(dialog, session);
      longest_piece = 0;
      const double basic = seconds([&] {
        while (gtk_events_pending())
          iterate();
        while (thumbnails::pending(dialog->thumbnails))
          iterate();
      });
      std::printf("%.0f MP layered (%d x %d, 3 layers, a mask, a selection): dialog on screen %.2f s, Basic page "
                  "complete %.2f s later, longest main-loop piece %.2f s\n",
                  mp, w, h, start, basic, longest_piece);
      std::fflush(stdout);
      dialog.reset();
    }
  }
}

}  // namespace
