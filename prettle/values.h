// The values of one prettle run and what each adjustment slider is: the
// one table the look grammar, the replay, the dialog's sliders and Reset
// read.  No GTK here: scripts and Filters > Repeat run from it alone.
#pragma once

#include <libgimp/gimp.h>

#include <type_traits>
#include <variant>

#include "i18n.h"

inline constexpr char prettle_procedure_name[] = "plug-in-prettle";

// The values of one run, as a new process starts them.
struct PrettleValues {
  gint32 brightness = 0;
  gint32 contrast = 0;
  gdouble saturation = 0.0;
  gdouble definition = 0.0;
  gdouble hue = 0.0;
  gdouble cyan_red = 0.0;
  gdouble magenta_green = 0.0;
  gdouble yellow_blue = 0.0;
  gint32 effect = 0;        // what a non-interactive run applies
  gdouble opacity = 100.0;  // percent
  bool operator==(const PrettleValues &) const = default;
};

namespace sliders {

// The value a slider sets: one of the integer or one of the decimal fields
// of the values record.
using Field = std::variant<gint32 PrettleValues::*, gdouble PrettleValues::*>;

// Where the dialog shows a slider: under its label on the "Basic" or the
// "Color" page, or as a row of the Color page's balance table between the
// swatches of its two ends (its label then the row's tooltip).
enum class Group { basic, color, balance };

struct Slider {
  const char *name;   // as a look writes it
  const char *label;  // the dialog's, untranslated (N_)
  double min;
  double max;
  double default_value;  // a new run's and Reset's: the value that changes nothing
  Field field;
  Group group;
};

// In the order a look writes them and Reset clears them.
inline constexpr Slider table[] = {
    {"brightness", N_("Brightness"), -127, 127, 0, &PrettleValues::brightness, Group::basic},
    {"contrast", N_("Contrast"), -50, 50, 0, &PrettleValues::contrast, Group::basic},
    {"saturation", N_("Saturation"), -50, 50, 0, &PrettleValues::saturation, Group::basic},
    {"definition", N_("Definition"), -50, 50, 0, &PrettleValues::definition, Group::basic},
    {"hue", N_("Hue"), -180, 180, 0, &PrettleValues::hue, Group::color},
    {"cyan-red", N_("Cyan - Red"), -50, 50, 0, &PrettleValues::cyan_red, Group::balance},
    {"magenta-green", N_("Magenta - Green"), -50, 50, 0, &PrettleValues::magenta_green, Group::balance},
    {"yellow-blue", N_("Yellow - Blue"), -50, 50, 0, &PrettleValues::yellow_blue, Group::balance},
};

constexpr double value(const PrettleValues &values, const Slider &slider)
{
  return std::visit([&](auto field) { return double(values.*field); }, slider.field);
}

// Sets the slider's field; an integer field takes the value truncated
// towards zero.
constexpr void set(PrettleValues &values, const Slider &slider, double value)
{
  std::visit([&](auto field) { values.*field = std::remove_reference_t<decltype(values.*field)>(value); },
             slider.field);
}

// Whether the slider takes whole numbers only.
constexpr bool whole(const Slider &slider)
{
  return std::holds_alternative<gint32 PrettleValues::*>(slider.field);
}

// Whether any slider is away from its default: only then is there an
// adjustment to apply.
constexpr bool any_moved(const PrettleValues &values)
{
  for (const Slider &slider : table)
    if (value(values, slider) != slider.default_value)
      return true;
  return false;
}

// A new process's values record starts every slider at its default.
static_assert(!any_moved(PrettleValues{}));

}  // namespace sliders
