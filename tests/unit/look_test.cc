// A look as text: every kind of stage the dialog records reads back as it
// was written, and a wrong look is refused with where and why.
#include "look.h"

#include <gtest/gtest.h>

namespace {

PrettleValues sliders(std::initializer_list<std::pair<const char *, double>> set)
{
  PrettleValues values;
  for (auto [name, value] : set)
    for (const look::Slider &slider : look::sliders)
      if (std::string_view(name) == slider.name)
        std::visit([&](auto field) { values.*field = std::remove_reference_t<decltype(values.*field)>(value); },
                   slider.field);
  return values;
}

void expect_same(const replay::History &a, const replay::History &b)
{
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a[i].effect, b[i].effect);
    if (a[i].effect != 0) {
      EXPECT_EQ(a[i].opacity, b[i].opacity);
    }
    EXPECT_EQ(a[i].values, b[i].values);
  }
}

TEST(Look, EveryKindOfStageReadsBackAsWritten)
{
  struct Case {
    const char *what;
    replay::History history;  // as the dialog records it
    const char *text;
  };
  const Case cases[] = {
      {"OK at once", {{}}, "look 1:"},
      {"sliders on the photo", {{0, 100, sliders({{"brightness", -127}, {"hue", 180}, {"yellow-blue", -50}})}},
       "look 1: brightness -127 hue 180 yellow-blue -50"},
      {"one effect", {{}, {2, 70, {}}}, "look 1: 2@70"},
      {"effects stacked at their opacities, one at 0 and one fractional",
       {{}, {2, 40, {}}, {70, 0, {}}, {36, 55.5, {}}}, "look 1: 2@40 70@0 36@55.5"},
      {"sliders before and on each effect layer",
       {{0, 100, sliders({{"brightness", 30}})},
        {14, 60, sliders({{"saturation", 20}, {"definition", 25}})},
        {1, 100, sliders({{"contrast", -15}, {"yellow-blue", 12}, {"cyan-red", 0.25}, {"magenta-green", -3}})}},
       "look 1: brightness 30 14@60 saturation 20 definition 25 1@100 contrast -15 cyan-red 0.25 magenta-green -3 "
       "yellow-blue 12"},
      {"sliders on the picture merged after a commit", {{}, {2, 70, {}}, {9, 100, {}},
                                                         {0, 100, sliders({{"brightness", 20}, {"contrast", -10}})}},
       "look 1: 2@70 9@100; brightness 20 contrast -10"},
      {"the empty stages a commit opens are left out",
       {{}, {}, {10, 100, {}}, {}, {2, 30, {}}, {}}, "look 1: 10@100 2@30"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = look::to_text(c.history);
    EXPECT_EQ(text, c.text);
    const look::Parsed parsed = look::parse(text);
    ASSERT_TRUE(parsed.history) << parsed.error;
    expect_same(*parsed.history, look::normalized(c.history));
    EXPECT_EQ(look::to_text(*parsed.history), text);
  }
}

TEST(Look, ReadsWhatPeopleType)
{
  struct Case {
    const char *typed;
    const char *canonical;
  };
  const Case cases[] = {
      {"  look 1:2@70  ", "look 1: 2@70"},
      {"look 1: 2@70.0", "look 1: 2@70"},
      {"look 1: 2@70;brightness 5", "look 1: 2@70; brightness 5"},
      {"look 1: contrast 3 brightness 0 2@+70", "look 1: contrast 3 2@70"},
      {"look 1: 10@100 ;", "look 1: 10@100"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    const look::Parsed parsed = look::parse(c.typed);
    if (!c.canonical) {
      EXPECT_FALSE(parsed.history);
      continue;
    }
    ASSERT_TRUE(parsed.history) << parsed.error;
    EXPECT_EQ(look::to_text(*parsed.history), c.canonical);
  }
}

TEST(Look, AWrongLookSaysWhereAndWhatWasExpected)
{
  struct Case {
    const char *text;
    const char *message;
  };
  const Case cases[] = {
      {"", "The look must begin with \"look 1:\", not \"\"."},
      {"2@70", "The look must begin with \"look 1:\", not \"2@70\"."},
      {"look: 2@70", "The look must begin with \"look 1:\", not \"look: 2@70\"."},
      {"look 2: 2@70", "This prettle reads looks of version 1, not \"2:\"."},
      {"look 1: 5@70", "At character 9 of the look, \"5@70\": no effect has the id \"5\" (1 to 81, as in the effect "
                       "browser)."},
      {"look 1: 2@70 x@5", "At character 14 of the look, \"x@5\": no effect has the id \"x\""},
      {"look 1: 2@170", "At character 9 of the look, \"2@170\": expected ID@OPACITY, with an opacity from 0 to 100."},
      {"look 1: 2@", "\"2@\": expected ID@OPACITY"},
      {"look 1: 2@1e2", "\"2@1e2\": expected ID@OPACITY"},
      {"look 1: 2@70 warm", "At character 14 of the look, \"warm\": expected an effect as ID@OPACITY, a slider"},
      {"look 1: 2 @70", "\"2\": expected an effect as ID@OPACITY"},
      {"look 1: brightness", "At character 9 of the look, \"brightness\": expected a whole number from -127 to 127 "
                             "after it."},
      {"look 1: brightness 2.5", "\"brightness\": expected a whole number from -127 to 127 after it."},
      {"look 1: hue 181", "\"hue\": expected a number from -180 to 180 after it."},
      {"look 1: saturation nan", "\"saturation\": expected a number from -50 to 50 after it."},
      {"look 1: hue 4; 2@70", "At character 14 of the look, \";\": expected \";\" only after an effect"},
      {"look 1: 2@70;; 2@70", "At character 14 of the look, \";\": expected \";\" only after an effect"},
      {"look 1: 2@70 hue 4 contrast 1 hue 5", "At character 31 of the look, \"hue\": hue is set twice in one stage."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const look::Parsed parsed = look::parse(c.text);
    EXPECT_FALSE(parsed.history);
    EXPECT_NE(parsed.error.find(c.message), std::string::npos) << parsed.error;
  }
  // The same slider in two stages is two settings.
  EXPECT_TRUE(look::parse("look 1: hue 4 2@70 hue 5; hue 6").history);
}

}  // namespace
