// A look as text: every kind of stage the dialog records reads back as it
// was written, and a wrong look is refused with where and why.
#include "look.h"

#include <gtest/gtest.h>

namespace {

PrettleValues sliders(std::initializer_list<std::pair<const char *, double>> set)
{
  PrettleValues values;
  for (auto [name, value] : set)
    for (const sliders::Slider &slider : sliders::table)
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
      // Any white space of Unicode separates words: NO-BREAK SPACE, EM
      // SPACE, IDEOGRAPHIC SPACE, LINE SEPARATOR, tabs, line ends, and the
      // two control characters among them (LINE TABULATION, NEXT LINE).
      {"look\u00a01:\u20032@70\u3000;\tbrightness\n5\r\n", "look 1: 2@70; brightness 5"},
      {"\u2028look\v1:\u00859@100\u202f\u205fhue\f-4\u1680", "look 1: 9@100 hue -4"},
      // An id's leading zeros, however many, and long runs of digits.
      {"look 1: 0001@50 001@50 1@050", "look 1: 1@50 1@50 1@50"},
      {"look 1: 0000000000000000000000000000000000000002@70", "look 1: 2@70"},
      {"look 1: 2@00000000000000000000000000000000000000070.5000000000000000000000000000000",
       "look 1: 2@70.5"},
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
      // Digits enough to overflow any integer or double.
      {"look 1: 99999999999999999999@70", "no effect has the id \"99999999999999999999\""},
      {"look 1: 0000@70", "no effect has the id \"0000\""},
      {"look 1: 2@1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
       "expected ID@OPACITY, with an opacity from 0 to 100."},
      // The character, not the byte, where the wrong word begins, and a
      // wrong word of other characters than ASCII.
      {"look\u00a01:\u3000\u30002@70\u3000warm", "At character 15 of the look, \"warm\""},
      {"look 1: 2@70 brightness 20 \u00e9\u00e9\u00e9 2@70", "At character 28 of the look, \"\u00e9\u00e9\u00e9\""},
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

std::string repeated(std::string_view piece, std::size_t times)
{
  std::string text;
  for (std::size_t i = 0; i < times; ++i)
    text += piece;
  return text;
}

// A look of any size is refused at once when it is longer than 64 KiB, and
// as soon as its 257th stage (an effect or a ';') is seen.
TEST(Look, ALookHasAtMost64KiBAnd256Stages)
{
  const std::string body = "look 1: brightness 5" + repeated(" 2@70", 255) + "; hue 1";
  struct Case {
    const char *what;
    std::string text;
    const char *message;  // none: the look is read
  };
  const Case cases[] = {
      {"64 KiB", body + std::string(65536 - body.size(), ' '), nullptr},
      {"a byte more", body + std::string(65537 - body.size(), ' '),
       "The look is 65537 bytes long; a look has at most 65536 bytes (64 KiB)."},
      {"1 MiB of stages", "look 1:" + repeated(" 2@70", 209715),
       "The look is 1048582 bytes long; a look has at most 65536 bytes (64 KiB)."},
      {"1 MiB that is not a look", std::string(1 << 20, 'x'), "The look is 1048576 bytes long;"},
      {"256 stages, the photo's sliders not counted", body, nullptr},
      {"257 effects", "look 1:" + repeated(" 2@70", 257),
       "At character 1289 of the look, \"2@70\": a look has at most 256 stages (effects and \";\"); this is "
       "stage 257."},
      {"a ';' the 257th", body + ";", "At character 1303 of the look, \";\": a look has at most 256 stages"},
      {"refused before a wrong word after it", "look 1:" + repeated(" 2@70", 257) + " warm",
       "At character 1289 of the look, \"2@70\": a look has at most 256 stages"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const look::Parsed parsed = look::parse(c.text);
    if (!c.message) {
      ASSERT_TRUE(parsed.history) << parsed.error;
      EXPECT_EQ(parsed.history->size(), 257u);
      continue;
    }
    EXPECT_FALSE(parsed.history);
    EXPECT_NE(parsed.error.find(c.message), std::string::npos) << parsed.error;
  }
}

// A message quotes at most 40 characters of the look, cut after a whole
// character, and is valid UTF-8 whatever the look holds.
TEST(Look, AMessageQuotesAShortPieceInValidUtf8)
{
  const std::string x39 = repeated("x", 39), euro39 = repeated("\u20ac", 39);
  struct Case {
    const char *what;
    std::string text;
    std::string quoted;  // with the quotes
  };
  const Case cases[] = {
      {"a long word", "look 1: " + repeated("x", 60000), "\"" + x39 + "\u2026\""},
      {"40 characters in full", "look 1: 2@70 " + repeated("\u00e9", 40), "\"" + repeated("\u00e9", 40) + "\""},
      {"41 of three bytes each", "look 1: " + repeated("\u20ac", 41), "\"" + euro39 + "\u2026\""},
      {"the beginning", repeated("\u20ac", 100) + " 2@70", "not \"" + euro39 + "\u2026\"."},
      {"the beginning after white space", "\u3000  ab\u20ac\u20ac\u20ac\u20ac\u20ac",
       "not \"ab\u20ac\u20ac\u20ac\u20ac\u20ac\"."},
      {"the version", "look 2" + repeated("\u00e9", 50) + ":", "not \"2" + repeated("\u00e9", 38) + "\u2026\"."},
      {"the id", "look 1: " + repeated("0", 60) + "x@70", "the id \"" + repeated("0", 39) + "\u2026\""},
      {"invalid bytes, one character each", "look 1: 2@70 \xff\xfe" "ab hue 5",
       "At character 14 of the look, \"\ufffd\ufffdab\""},
      {"a sequence cut short at the end", "look 1: 2@70 \xe2\x82", "\"\ufffd\ufffd\""},
      {"overlong and surrogate forms", "look 1: \xc0\xaf\xed\xa0\x80", "\"" + repeated("\ufffd", 5) + "\""},
      {"invalid bytes past the cut", "look 1: " + x39 + "\xff\xff", "\"" + x39 + "\u2026\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const look::Parsed parsed = look::parse(c.text);
    ASSERT_FALSE(parsed.history);
    EXPECT_TRUE(g_utf8_validate(parsed.error.data(), gssize(parsed.error.size()), nullptr)) << parsed.error;
    EXPECT_NE(parsed.error.find(c.quoted), std::string::npos) << parsed.error;
  }
}

}  // namespace
