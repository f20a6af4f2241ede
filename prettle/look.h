// A look: a whole prettle session (replay::History) written as one line of
// text, which the dialog shows, OK stores as the procedure's last values,
// and scripts and prettle-batch pass as the "look" argument.
//
// Grammar, version 1 (words are separated by white space, any character
// of Unicode's White_Space; ';' is a word of its own even when glued to its
// neighbours, and a word ends after a ':'):
//
//   look     = "look" "1:" photo { stage }
//   photo    = { slider }            the sliders that adjust the photo itself
//   stage    = effect { slider }     an effect stacked on everything below it,
//                                    merged; its sliders adjust the effect
//                                    layer, which is then merged down at the
//                                    given opacity
//            | ";" { slider }        after an effect: sliders that adjust
//                                    the picture with that effect merged
//   effect   = ID "@" OPACITY        an effect id of the browser, 1 to 81,
//                                    with any number of leading zeros;
//                                    the opacity in percent, 0 to 100
//   slider   = NAME VALUE            brightness -127..127, contrast -50..50
//                                    (whole numbers), saturation, definition,
//                                    cyan-red, magenta-green, yellow-blue
//                                    -50..50, hue -180..180
//
// Numbers are written with a '.' for decimals.  A slider at 0 may be left
// out; each slider at most once per stage.  Reset in the dialog starts the
// list again, so a look never holds one.  A look has at most max_bytes
// bytes and max_stages stages (each effect and each ';' is one; the photo's
// sliders are not).  Examples:
//
//   look 1:                                         nothing: the photo as it is
//   look 1: 2@70                                    Warm at 70 %
//   look 1: brightness 20 14@60 saturation 20 1@100 contrast -15
//   look 1: 2@70 9@100; brightness 20 contrast -10
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "replay.h"
#include "values.h"

namespace look {

// The stages that change the picture: stages without an effect and
// without a slider set, after the first, are left out.  The first stage
// (the photo's) is always there.
replay::History normalized(const replay::History &history);

// The canonical text of a history: its normalized stages, each slider that
// is not at its default in the order of sliders::table (values.h), numbers
// in their shortest exact form.
std::string to_text(const replay::History &history);

// The largest look parse reads: beyond these it refuses before it reads
// further, so that a script's look cannot hold a run for minutes: every
// stage costs a full pass of its effect, however small the image.
inline constexpr std::size_t max_bytes = 64 * 1024;
inline constexpr std::size_t max_stages = 256;

// A parsed look, or the message that says where it is wrong and what was
// expected there: the character it counts from 1 (invalid UTF-8 bytes one
// each), and at most about 40 characters of the look, in valid UTF-8.
struct Parsed {
  std::optional<replay::History> history;
  std::string error;
};
Parsed parse(std::string_view text);

}  // namespace look
