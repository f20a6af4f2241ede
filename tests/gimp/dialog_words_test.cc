// Opened in German, a dialog shows no English word but those that read the
// same in German.  One file for the three test plug-ins: each builds the
// dialog of the plug-in it links (named by a DIALOG_WORDS_OF_ definition).
#include "gimp_test_support.h"
#include "dialog_words.h"

#include "dialog.h"
#if DIALOG_WORDS_OF_PRETTLE
#include "session.h"

#include <optional>
#else
#include "run_state.h"
#endif

namespace {

using namespace gimp_test;

TEST(DialogWords, NoEnglishLeftInGerman)
{
  gimp_ui_init("dialog-words");
  Image image = photo(300, 200);
#if DIALOG_WORDS_OF_PRETTLE
  use_catalogue_of("prettle");
  session::Run run{image.image.get(), GIMP_DRAWABLE(image.layer)};
  std::optional<PrettleDialog> open;
  auto make = [&] {
    open.reset();
    return open.emplace(run).window;
  };
#else
  image_ID = image.image.get();
  width = 300;
  height = 200;
  GimpDrawable *drawable = GIMP_DRAWABLE(image.layer);
#if DIALOG_WORDS_OF_RIMLINE
  use_catalogue_of("rimline");
  auto make = [&] { return border_dialog_new(drawable, {100, FALSE}); };
#else
  use_catalogue_of("frayedge");
  auto make = [&] { return frayedge_dialog_new(drawable, nullptr); };
#endif
#endif
  const std::set<std::string> left = english_left(make);
  EXPECT_TRUE(left.empty()) << "still in English:" << joined(left);
}

}  // namespace
