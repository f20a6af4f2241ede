// The levels that the Brightness and Contrast sliders ask of GIMP.
#include "replay.h"

#include <gtest/gtest.h>

namespace {

TEST(Levels, BrightnessAndContrastMapOntoInputAndOutputRanges)
{
  struct Case {
    gint32 brightness, contrast;
    Levels levels;
  };
  const Case cases[] = {
      {0, 0, {0, 255, 0, 255}},      {20, 0, {0, 235, 0, 255}},     {-20, 0, {0, 255, 0, 235}},
      {0, 25, {31, 224, 0, 255}},    {0, -25, {0, 255, 31, 224}},   {127, 50, {62, 66, 0, 255}},
      {-127, -50, {0, 255, 62, 66}}, {0, 1, {1, 254, 0, 255}},      {0, -1, {0, 255, 1, 254}},
      {0, 50, {62, 193, 0, 255}},    {0, -50, {0, 255, 62, 193}},   {127, 0, {0, 128, 0, 255}},
      {-127, 0, {0, 255, 0, 128}},   {0, 49, {60, 195, 0, 255}},    {-20, 25, {31, 224, 0, 235}},
  };
  for (const Case &c : cases) {
    const Levels got = levels_for(c.brightness, c.contrast);
    EXPECT_EQ(got, c.levels) << "brightness " << c.brightness << ", contrast " << c.contrast << ": " << got.low_input
                             << ", " << got.high_input << ", " << got.low_output << ", " << got.high_output;
  }
}

}  // namespace
