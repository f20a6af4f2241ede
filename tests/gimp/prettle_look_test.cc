// A session as a look: the dialog shows it, a script's run with it writes
// the pixels OK writes, OK keeps it for Filters > Repeat, and the dialog
// opens with it again (Re-show) as the clicks left it, or plays one typed
// into its field; and the session's last stage undone.
#include "gimp_test_support.h"
#include "prettle_dialog_support.h"

#include "adjustments.h"
#include "dialog.h"
#include "look.h"
#include "catalogue.h"
#include "plugin_support.h"
#include "session.h"
#include "thumbnails.h"

#include <algorithm>
#include <cstdlib>

#include <string>

namespace {

using namespace gimp_test;

constexpr const char *prettle = "plug-in-prettle";

Result run_with_look(GimpRunMode mode, Image &image, const std::string &text)
{
  return run_image_procedure(prettle, mode, image.image.get(), {GIMP_DRAWABLE(image.layer)},
                             [&](GimpProcedureConfig *config) { g_object_set(config, "look", text.c_str(), nullptr); });
}

std::string look_field(const PrettleDialog &dialog)
{
  return gtk_entry_get_text(GTK_ENTRY(dialog.widgets.look));
}

double slider(const PrettleDialog &dialog, SliderField field)
{
  return gtk_spin_button_get_value(GTK_SPIN_BUTTON(adjustment_slider(dialog.sliders, field)));
}

// Three effects stacked at different opacities, a slider on the photo and
// one on an effect layer, clicked through the dialog's handlers.
void play_session(PrettleDialog &dialog)
{
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(adjustment_slider(dialog.sliders, &PrettleValues::brightness)), 25);
  adjustment_flush(dialog.sliders);
  select_effect(dialog, 2);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(dialog.widgets.effect_opacity), 40);
  select_effect(dialog, 70);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(dialog.widgets.effect_opacity), 75);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(adjustment_slider(dialog.sliders, &PrettleValues::saturation)), -20);
  adjustment_flush(dialog.sliders);
  select_effect(dialog, 36);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(dialog.widgets.effect_opacity), 55);
}
constexpr const char *session_look = "look 1: brightness 25 2@40 70@75 saturation -20 36@55";

TEST(PrettleLook, AScriptWithTheLookWritesThePixelsOfOk)
{
  Image by_dialog = photo(600, 400), by_script = photo(600, 400);
  std::string text;
  {
    Dialog dialog{by_dialog.image.get()};
    EXPECT_EQ(look_field(dialog), "look 1:");
    play_session(dialog);
    text = look_field(dialog);
    ASSERT_TRUE(dialog.run.write_result());
  }
  EXPECT_EQ(text, session_look);
  const Result result = run_with_look(GIMP_RUN_NONINTERACTIVE, by_script, text);
  ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
  EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(by_script.layer)), pixels(GIMP_DRAWABLE(by_dialog.layer))), 0);
  EXPECT_GT(max_difference(pixels(GIMP_DRAWABLE(by_script.layer)), pixels(GIMP_DRAWABLE(photo(600, 400).layer))), 20);
}

TEST(PrettleLook, TheLookFieldFollowsEveryChangeAndReset)
{
  Image image = photo(300, 200);
  Dialog dialog{image.image.get()};
  select_effect(dialog, 9);
  EXPECT_EQ(look_field(dialog), "look 1: 9@100");
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(dialog.widgets.effect_opacity), 30);
  EXPECT_EQ(look_field(dialog), "look 1: 9@30");
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(adjustment_slider(dialog.sliders, &PrettleValues::hue)), -40);
  adjustment_flush(dialog.sliders);
  EXPECT_EQ(look_field(dialog), "look 1: 9@30 hue -40");
  reset_pressed(dialog);
  EXPECT_EQ(look_field(dialog), "look 1:");
}

// The dialog opened with a look is where the clicks left it: the field, the
// sliders of the last stage, Effect Opacity, and OK writes the look's pixels.
TEST(PrettleLook, TheDialogOpensWithALookAsItsClicksLeftIt)
{
  const look::Parsed parsed = look::parse("look 1: contrast 10 14@60 saturation 20 definition 25 1@35 hue -30");
  ASSERT_TRUE(parsed.history) << parsed.error;
  Image by_dialog = photo(600, 400), by_script = photo(600, 400);
  {
    Dialog dialog{by_dialog.image.get(), nullptr, *parsed.history};
    // The look follows the first frame; a user's first click plays it too.
    // The field names it from the start.
    EXPECT_EQ(look_field(dialog), look::to_text(*parsed.history));
    start_flush(dialog);
    EXPECT_EQ(look_field(dialog), look::to_text(*parsed.history));
    EXPECT_EQ(slider(dialog, &PrettleValues::hue), -30);
    EXPECT_EQ(slider(dialog, &PrettleValues::saturation), 0);
    EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(dialog.widgets.effect_opacity)), 35);
    EXPECT_EQ(dialog.run.current_effect(), 1);
    ASSERT_TRUE(dialog.run.write_result());
  }
  ASSERT_EQ(run_with_look(GIMP_RUN_NONINTERACTIVE, by_script, look::to_text(*parsed.history)).status,
            GIMP_PDB_SUCCESS);
  EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(by_script.layer)), pixels(GIMP_DRAWABLE(by_dialog.layer))), 0);
}

// Input that comes before the look is all played: a slider lands on the
// whole look, its own value replacing the look's; Reset drops what is left
// of the look, which then never comes back.
TEST(PrettleLook, InputBeforeTheLookIsPlayedLandsOnItOrDropsIt)
{
  const look::Parsed parsed = look::parse("look 1: contrast 10 14@60 saturation 20");
  ASSERT_TRUE(parsed.history) << parsed.error;
  Image image = photo(300, 200);
  auto drain = [] {
    for (int i = 0; i < 200 && gtk_events_pending(); ++i)
      gtk_main_iteration();
  };
  {
    Dialog dialog{image.image.get(), nullptr, *parsed.history};
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(adjustment_slider(dialog.sliders, &PrettleValues::saturation)), -35);
    adjustment_flush(dialog.sliders);
    drain();
    EXPECT_EQ(look_field(dialog), "look 1: contrast 10 14@60 saturation -35");
    EXPECT_EQ(slider(dialog, &PrettleValues::saturation), -35);
  }
  {
    Dialog dialog{image.image.get(), nullptr, *parsed.history};
    reset_pressed(dialog);
    drain();
    EXPECT_EQ(look_field(dialog), "look 1:");
    EXPECT_EQ(dialog.run.current_effect(), 0);
    EXPECT_EQ(slider(dialog, &PrettleValues::saturation), 0);
  }
}

// The thumbnail in the Basic page's cell of `effect`, as a new reference.
plugin::ObjectPtr<GdkPixbuf> basic_thumbnail(const PrettleDialog &dialog, gint32 effect)
{
  GtkWidget *page = gtk_notebook_get_nth_page(GTK_NOTEBOOK(dialog.widgets.effect_notebook), 0);
  plugin::ObjectPtr<GdkPixbuf> found;
  auto search = [&](auto &self, GtkWidget *widget) -> void {
    if (found || !GTK_IS_CONTAINER(widget))
      return;
    GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
    // A cell: the thumbnail's event box over the effect's label.
    if (g_list_length(children) == 2 && GTK_IS_EVENT_BOX(children->data) && GTK_IS_LABEL(children->next->data) &&
        std::string(gtk_label_get_text(GTK_LABEL(children->next->data))) == catalogue::label(effect)) {
      if (GdkPixbuf *shown = gtk_image_get_pixbuf(GTK_IMAGE(gtk_bin_get_child(GTK_BIN(children->data)))))
        found.reset(GDK_PIXBUF(g_object_ref(shown)));
    }
    for (GList *child = children; child; child = child->next)
      self(self, GTK_WIDGET(child->data));
    g_list_free(children);
  };
  search(search, page);
  return found;
}

// Re-show plays the look after the first frame; the Basic page, queued
// before it, still shows the look's result, as the thumbnails of a dialog
// where the same clicks came first.
TEST(PrettleLook, TheBasicThumbnailsOfAReshownDialogShowTheLook)
{
  const look::Parsed parsed = look::parse("look 1: contrast 30 14@60 saturation -40");
  ASSERT_TRUE(parsed.history) << parsed.error;
  const gint32 effect = catalogue::page(0).effects.front();
  Image image = photo(300, 200);
  enum class Start { photo, reshown, clicked };
  auto thumbnail = [&](Start start) {
    Dialog dialog{image.image.get(), nullptr, start == Start::reshown ? *parsed.history : replay::History{}};
    if (start == Start::clicked)
      play_history(dialog, *parsed.history);
    // Until the look is played and the page complete, as the main loop
    // does them after the first frame.
    while (thumbnails::pending(dialog.thumbnails) || start_pending(dialog))
      gtk_main_iteration();
    return basic_thumbnail(dialog, effect);
  };
  const plugin::ObjectPtr<GdkPixbuf> bare = thumbnail(Start::photo);
  const plugin::ObjectPtr<GdkPixbuf> reshown = thumbnail(Start::reshown);
  const plugin::ObjectPtr<GdkPixbuf> clicked = thumbnail(Start::clicked);
  ASSERT_TRUE(bare && reshown && clicked);
  auto difference = [](GdkPixbuf *a, GdkPixbuf *b) {
    const int w = gdk_pixbuf_get_width(a), h = gdk_pixbuf_get_height(a), n = gdk_pixbuf_get_n_channels(a);
    int largest = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w * n; ++x)
        largest = std::max(largest, std::abs(gdk_pixbuf_get_pixels(a)[y * gdk_pixbuf_get_rowstride(a) + x] -
                                             gdk_pixbuf_get_pixels(b)[y * gdk_pixbuf_get_rowstride(b) + x]));
    return largest;
  };
  ASSERT_EQ(gdk_pixbuf_get_width(reshown.get()), gdk_pixbuf_get_width(clicked.get()));
  ASSERT_EQ(gdk_pixbuf_get_height(reshown.get()), gdk_pixbuf_get_height(clicked.get()));
  EXPECT_LE(difference(reshown.get(), clicked.get()), 1);
  EXPECT_GT(difference(reshown.get(), bare.get()), 20) << "the Basic page shows the bare photo";
}

TEST(PrettleLook, AWrongLookIsACallingErrorThatSaysWhere)
{
  Image image = photo(40, 30);
  gimp_image_clean_all(image.image.get());
  const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
  const Result wrong = run_with_look(GIMP_RUN_NONINTERACTIVE, image, "look 1: 2@70 brightness 300");
  EXPECT_EQ(wrong.status, GIMP_PDB_CALLING_ERROR);
  EXPECT_NE(wrong.message.find("At character 14 of the look, \"brightness\": expected a whole number from -127 to "
                               "127 after it."),
            std::string::npos)
      << wrong.message;
  // A look with an effect that needs colour, on a grayscale image.
  Image gray = photo(40, 30, GIMP_GRAY);
  const Result colour = run_with_look(GIMP_RUN_NONINTERACTIVE, gray, "look 1: 1@100 2@50");
  EXPECT_EQ(colour.status, GIMP_PDB_EXECUTION_ERROR);
  EXPECT_NE(colour.message.find("effect 2 to a grayscale image"), std::string::npos) << colour.message;
  EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(image.layer)), before), 0);
  EXPECT_FALSE(gimp_image_is_dirty(image.image.get()));
  // The empty look is the photo as it was, written back as one step.
  const Result empty = run_with_look(GIMP_RUN_NONINTERACTIVE, image, "look 1:");
  EXPECT_EQ(empty.status, GIMP_PDB_SUCCESS) << empty.message;
  EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(image.layer)), before), 0);
}

// A script's look of 1 MiB, or of 257 stages, is a calling error before any
// pixel changes, with a short message in valid UTF-8 (Python cannot decode
// anything else into the error it raises).
TEST(PrettleLook, ALookBeyondTheLimitsIsACallingErrorAtOnce)
{
  Image image = photo(40, 30);
  gimp_image_clean_all(image.image.get());
  const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
  // Stages after other text, whose twelfth byte is inside a character (GIMP
  // itself refuses a look that is not valid UTF-8).
  std::string huge = "ab\u20ac\u20ac\u20ac\u20ac look 1:";
  while (huge.size() + 5 <= 1u << 20)
    huge += " 2@70";
  huge += std::string((1u << 20) - huge.size(), ' ');
  ASSERT_EQ(huge.size(), 1u << 20);
  std::string many = "look 1:";
  for (int i = 0; i < 257; ++i)
    many += " 2@70";
  struct Case {
    const char *what;
    const std::string &look;
    const char *message;
  };
  const Case cases[] = {
      {"1 MiB", huge, "The look is 1048576 bytes long; a look has at most 65536 bytes (64 KiB)."},
      {"257 stages", many,
       "At character 1289 of the look, \"2@70\": a look has at most 256 stages (effects and \";\"); this is stage 257."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Result result = run_with_look(GIMP_RUN_NONINTERACTIVE, image, c.look);
    EXPECT_EQ(result.status, GIMP_PDB_CALLING_ERROR);
    EXPECT_TRUE(g_utf8_validate(result.message.data(), gssize(result.message.size()), nullptr));
    EXPECT_LT(result.message.size(), 200u);
    EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message.substr(0, 300);
  }
  EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(image.layer)), before), 0);
  EXPECT_FALSE(gimp_image_is_dirty(image.image.get()));
}

// What the user types into the Look field (each change an edit of
// theirs), and Enter.
bool enter_look(PrettleDialog &dialog, const std::string &text)
{
  gtk_entry_set_text(GTK_ENTRY(dialog.widgets.look), text.c_str());
  g_signal_emit_by_name(dialog.widgets.look, "activate");
  return !gtk_widget_is_visible(dialog.widgets.look_error);
}

// The main loop until the look the dialog opened with is played and the
// fine detail of its last click read, as between a user's events.
void settle(PrettleDialog &dialog)
{
  // By the clock: the pieces wait for the dialog's first painted frame.
  const gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
  while ((start_pending(dialog) || dialog.run.fine_detail_pending()) && g_get_monotonic_time() < deadline)
    if (!g_main_context_iteration(nullptr, FALSE))
      g_usleep(1000);
  ASSERT_FALSE(start_pending(dialog) || dialog.run.fine_detail_pending());
}

// What the dialog shows and holds: the preview, the field, the sliders,
// Effect Opacity, the current effect and the session.
struct Shown {
  std::vector<Pixel> preview;
  std::string field, session;
  std::vector<double> sliders;
  double opacity;
  gint32 effect;
};
Shown shown(PrettleDialog &dialog)
{
  Shown s{pixels(GIMP_DRAWABLE(dialog.run.display_layer())), look_field(dialog), look::to_text(dialog.run.history()),
          {}, gtk_spin_button_get_value(GTK_SPIN_BUTTON(dialog.widgets.effect_opacity)), dialog.run.current_effect()};
  for (const sliders::Slider &row : sliders::table)
    s.sliders.push_back(slider(dialog, row.field));
  return s;
}
void expect_same(const Shown &a, const Shown &b)
{
  EXPECT_EQ(max_difference(a.preview, b.preview), 0) << "the preview";
  EXPECT_EQ(a.field, b.field);
  EXPECT_EQ(a.session, b.session);
  EXPECT_EQ(a.sliders, b.sliders);
  EXPECT_EQ(a.opacity, b.opacity);
  EXPECT_EQ(a.effect, b.effect);
}

// A look typed into the field and entered replaces the session, whatever
// it held, and the dialog then shows what Re-show with that look shows:
// Christmas Eve first, whose fine detail the next effect lands on, sliders
// on an effect and after one, written in a form of its own.
TEST(PrettleLook, ALookEnteredInTheFieldReplacesTheSessionAsReshowPlaysIt)
{
  const std::string typed = "look 1:  054@80.0 2@60 saturation -20 ; hue 30\n36@55 brightness 15";
  const look::Parsed parsed = look::parse(typed);
  ASSERT_TRUE(parsed.history) << parsed.error;
  Image image = photo(1200, 800);
  Shown reshown;
  {
    Dialog dialog{image.image.get(), nullptr, *parsed.history};
    settle(dialog);
    reshown = shown(dialog);
  }
  EXPECT_EQ(reshown.field, "look 1: 54@80 2@60 saturation -20; hue 30 36@55 brightness 15");
  Dialog dialog{image.image.get()};
  select_effect(dialog, 10);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(adjustment_slider(dialog.sliders, &PrettleValues::yellow_blue)), 30);
  adjustment_flush(dialog.sliders);
  ASSERT_TRUE(enter_look(dialog, typed));
  settle(dialog);
  expect_same(shown(dialog), reshown);
  EXPECT_FALSE(dialog.look_edited);
  // The empty look is the photo, as Reset shows it.
  ASSERT_TRUE(enter_look(dialog, "look 1:"));
  const Shown emptied = shown(dialog);
  reset_pressed(dialog);
  expect_same(emptied, shown(dialog));
}

// A look the dialog cannot play: the parser's message (or why the image
// cannot take it) under the field, the user's text left to mend, nothing
// else changed; the message goes with the next edit.  An edit not yet
// entered stays while the dialog changes.
TEST(PrettleLook, ALookTheDialogCannotPlayShowsWhyAndChangesNothing)
{
  Image image = photo(300, 200), gray = photo(300, 200, GIMP_GRAY);
  struct Case {
    const char *what;
    GimpImage *image;
    const char *look;
    const char *message;  // the parser's where it has one
  };
  const Case cases[] = {
      {"no head", image.image.get(), "2@70 brightness 20", nullptr},
      {"another version", image.image.get(), "look 2: 2@70", nullptr},
      {"no such effect", image.image.get(), "look 1: 2@70 99@50", nullptr},
      {"opacity beyond 100", image.image.get(), "look 1: 2@170", nullptr},
      {"a slider beyond its range", image.image.get(), "look 1: 2@70 brightness 300", nullptr},
      {"a stage without an effect first", image.image.get(), "look 1: ; brightness 20", nullptr},
      {"a colour effect on a grayscale image", gray.image.get(), "look 1: 10@100 2@50",
       "Effect 2 of the look works on colour. Convert the image with Image > Mode > RGB first."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Dialog dialog{c.image};
    select_effect(dialog, 10);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(dialog.widgets.effect_opacity), 40);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(adjustment_slider(dialog.sliders, &PrettleValues::contrast)), 12);
    adjustment_flush(dialog.sliders);
    const Shown before = shown(dialog);
    EXPECT_FALSE(gtk_widget_is_visible(dialog.widgets.look_error));
    EXPECT_FALSE(enter_look(dialog, c.look));
    const std::string message = c.message ? c.message : look::parse(c.look).error;
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(gtk_label_get_text(GTK_LABEL(dialog.widgets.look_error)), message);
    EXPECT_EQ(look_field(dialog), c.look) << "the user's text stays to be mended";
    Shown after = shown(dialog);
    after.field = before.field;
    expect_same(after, before);
    gint end = -1;
    gtk_editable_insert_text(GTK_EDITABLE(dialog.widgets.look), " ", 1, &end);
    EXPECT_FALSE(gtk_widget_is_visible(dialog.widgets.look_error)) << "an edit takes the message away";
  }
  // A click while the field holds an edit leaves the edit alone; Enter then
  // plays it in place of everything.
  Dialog dialog{image.image.get()};
  gtk_entry_set_text(GTK_ENTRY(dialog.widgets.look), "look 1: 2@60");
  select_effect(dialog, 10);
  EXPECT_EQ(look_field(dialog), "look 1: 2@60");
  g_signal_emit_by_name(dialog.widgets.look, "activate");
  EXPECT_EQ(look::to_text(dialog.run.history()), "look 1: 2@60");
  EXPECT_EQ(look_field(dialog), "look 1: 2@60");
  // Enter on the session's own look plays nothing.
  select_effect(dialog, 10);
  EXPECT_FALSE(look_entered(dialog));
  EXPECT_EQ(look_field(dialog), "look 1: 2@60 10@100");
}

void undo(PrettleDialog &dialog)
{
  gtk_button_clicked(GTK_BUTTON(dialog.widgets.undo));
}

bool can_undo(const PrettleDialog &dialog)
{
  return gtk_widget_get_sensitive(dialog.widgets.undo);
}

// Undo after two clicks, with sliders moved after each, is the dialog as the
// first click and its sliders left it; once more, the photo.  Nothing to
// undo at the photo, with the photo's own sliders moved, or after Reset.
TEST(PrettleUndo, UndoIsTheDialogAsItWasBeforeTheLastClick)
{
  Image image = photo(1200, 800);
  Dialog dialog{image.image.get()};
  EXPECT_FALSE(can_undo(dialog));
  const Shown at_the_photo = shown(dialog);
  // Christmas Eve on the photo as it is, whose fine detail is read before
  // the next click.
  select_effect(dialog, 54);
  settle(dialog);
  EXPECT_TRUE(can_undo(dialog));
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(dialog.widgets.effect_opacity), 40);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(adjustment_slider(dialog.sliders, &PrettleValues::hue)), -30);
  adjustment_flush(dialog.sliders);
  const Shown first = shown(dialog);
  select_effect(dialog, 70);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(dialog.widgets.effect_opacity), 75);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(adjustment_slider(dialog.sliders, &PrettleValues::saturation)), -20);
  adjustment_flush(dialog.sliders);
  ASSERT_NE(shown(dialog).session, first.session);
  undo(dialog);
  settle(dialog);
  expect_same(shown(dialog), first);
  EXPECT_TRUE(can_undo(dialog));
  undo(dialog);
  Shown back = shown(dialog);
  back.opacity = at_the_photo.opacity;  // Effect Opacity does nothing without an effect
  expect_same(back, at_the_photo);
  EXPECT_FALSE(can_undo(dialog));
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(adjustment_slider(dialog.sliders, &PrettleValues::brightness)), 25);
  adjustment_flush(dialog.sliders);
  EXPECT_FALSE(can_undo(dialog)) << "the photo's own sliders are no effect to undo";
  select_effect(dialog, 2);
  select_effect(dialog, 10);
  reset_pressed(dialog);
  EXPECT_FALSE(can_undo(dialog));
  EXPECT_EQ(look_field(dialog), "look 1:");
}

// Undo before the look the dialog opened with is all played undoes that
// look's last stage (a ';' is one), as Re-show of the look without it shows.
TEST(PrettleUndo, UndoBeforeTheOpeningLookIsPlayedUndoesItsLastStage)
{
  const look::Parsed parsed = look::parse("look 1: 2@70 10@100; brightness 20");
  ASSERT_TRUE(parsed.history) << parsed.error;
  Image image = photo(600, 400);
  Shown expected;
  {
    const look::Parsed shorter = look::parse("look 1: 2@70 10@100");
    ASSERT_TRUE(shorter.history) << shorter.error;
    Dialog dialog{image.image.get(), nullptr, *shorter.history};
    settle(dialog);
    expected = shown(dialog);
  }
  Dialog dialog{image.image.get(), nullptr, *parsed.history};
  ASSERT_TRUE(start_pending(dialog));
  EXPECT_TRUE(can_undo(dialog));
  undo(dialog);
  EXPECT_FALSE(start_pending(dialog));
  settle(dialog);
  expect_same(shown(dialog), expected);
}

// OK after Undo writes what the preview showed, which is what a script
// writes with the look the field then shows.
TEST(PrettleUndo, OkAfterUndoWritesWhatThePreviewShowed)
{
  Image by_dialog = photo(120, 80), by_script = photo(120, 80);
  std::vector<Pixel> previewed;
  std::string text;
  {
    Dialog dialog{by_dialog.image.get()};
    select_effect(dialog, 14);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(adjustment_slider(dialog.sliders, &PrettleValues::contrast)), 20);
    adjustment_flush(dialog.sliders);
    select_effect(dialog, 10);
    undo(dialog);
    previewed = pixels(GIMP_DRAWABLE(dialog.run.display_layer()));
    text = look_field(dialog);
    ASSERT_TRUE(dialog.run.write_result());
  }
  EXPECT_EQ(text, "look 1: 14@100 contrast 20");
  const std::vector<Pixel> written = pixels(GIMP_DRAWABLE(by_dialog.layer));
  EXPECT_LE(max_difference(written, previewed), 1) << "OK writes what the preview showed";
  ASSERT_EQ(run_with_look(GIMP_RUN_NONINTERACTIVE, by_script, text).status, GIMP_PDB_SUCCESS);
  EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(by_script.layer)), written), 0);
}

// A real OK in GIMP, then Filters > Repeat on another image and Re-show
// with OK at once on a third: the same pixels each time.
TEST(PrettleLookAsAUser, RepeatAndReshowGiveThePixelsOfOk)
{
  forget_last_values(prettle);
  {
    Image untouched = photo(600, 400);
    gimp_image_clean_all(untouched.image.get());
    EXPECT_EQ(run_image_procedure(prettle, GIMP_RUN_WITH_LAST_VALS, untouched.image.get(),
                                  {GIMP_DRAWABLE(untouched.layer)})
                  .status,
              GIMP_PDB_SUCCESS);
    EXPECT_FALSE(gimp_image_is_dirty(untouched.image.get())) << "Repeat with nothing kept changed the image";
  }
  Image first = photo(600, 400);
  bool driven = false;
  Result result = run_as_user(prettle, DRIVE_DIALOG, first.image.get(), GIMP_DRAWABLE(first.layer),
                              {"warm", "invert", "brightness", "opacity", "ok"}, driven);
  ASSERT_TRUE(driven);
  ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
  const std::vector<Pixel> ok = pixels(GIMP_DRAWABLE(first.layer));
  EXPECT_GT(max_difference(ok, pixels(GIMP_DRAWABLE(photo(600, 400).layer))), 20);

  // A script's run in between is not what Repeat repeats.
  Image scripted = photo(600, 400);
  ASSERT_EQ(run_image_procedure(prettle, GIMP_RUN_NONINTERACTIVE, scripted.image.get(),
                                {GIMP_DRAWABLE(scripted.layer)}, 9, 100.0)
                .status,
            GIMP_PDB_SUCCESS);

  Image repeated = photo(600, 400);
  result = run_image_procedure(prettle, GIMP_RUN_WITH_LAST_VALS, repeated.image.get(), {GIMP_DRAWABLE(repeated.layer)});
  ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
  EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(repeated.layer)), ok), 0) << "Repeat";

  Image reshown = photo(600, 400);
  result = run_as_user(prettle, DRIVE_DIALOG, reshown.image.get(), GIMP_DRAWABLE(reshown.layer),
                       {"shot:reshown", "ok"}, driven);
  ASSERT_TRUE(driven);
  ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
  EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(reshown.layer)), ok), 0) << "Re-show, then OK";
  forget_last_values(prettle);
}

// By keys alone: Alt+L to the field, a look typed and entered, Ctrl+Z there
// (the field's own), Tab out and Ctrl+Z (the dialog's Undo), Alt+O: OK
// writes the look without its last effect.  A wrong look shows why; Escape
// takes the edit back, a second Escape cancels.
TEST(PrettleLookAsAUser, ALookTypedAndAnUndoByKeysAlone)
{
  forget_last_values(prettle);
  Image typed = photo(600, 400), scripted = photo(600, 400);
  bool driven = false;
  Result result = run_as_user(prettle, DRIVE_DIALOG, typed.image.get(), GIMP_DRAWABLE(typed.layer),
                              {"keys:alt+l", "type:look 1: 2@70 brightness 20 10@100 36@55", "keys:Return",
                               "keys:ctrl+z", "shot:look-entered", "keys:Tab,ctrl+z", "shot:look-undone",
                               "end-by-keys:alt+o"},
                              driven);
  ASSERT_TRUE(driven);
  ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
  result = run_with_look(GIMP_RUN_NONINTERACTIVE, scripted, "look 1: 2@70 brightness 20 10@100");
  ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
  EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(typed.layer)), pixels(GIMP_DRAWABLE(scripted.layer))), 0);

  forget_last_values(prettle);
  Image wrong = photo(600, 400);
  gimp_image_clean_all(wrong.image.get());
  const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(wrong.layer));
  result = run_as_user(prettle, DRIVE_DIALOG, wrong.image.get(), GIMP_DRAWABLE(wrong.layer),
                       {"keys:alt+l", "type:look 1: 2@70 brightness 300", "keys:Return", "shot:look-error",
                        "keys:Escape", "shot:look-escaped", "end-by-keys:Escape"},
                       driven);
  ASSERT_TRUE(driven);
  EXPECT_EQ(result.status, GIMP_PDB_CANCEL) << result.message;
  EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(wrong.layer)), before), 0);
  EXPECT_FALSE(gimp_image_is_dirty(wrong.image.get()));
  forget_last_values(prettle);
}

}  // namespace
