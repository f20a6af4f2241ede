// The effect catalogue: the six browser pages with their effects in display
// order, and the label under each effect's thumbnail.
#pragma once

#include <glib.h>

#include "i18n.h"

#include <array>
#include <string>
#include <span>

namespace catalogue {

struct Page {
  const char *tab_label;
  std::span<const gint32> effects;
};

// The pages' effects in display order.  The recipe tables of the effect
// engine are checked against these at compile time.
inline constexpr gint32 basic_effects[] = {1, 2, 3, 4, 6, 7, 9, 10};
inline constexpr gint32 lomo_effects[] = {12, 13, 14, 15, 16, 17, 22, 25, 26, 27, 28, 30};
inline constexpr gint32 studio_effects[] = {33, 34, 35, 36, 37, 38, 39, 41, 42, 43, 46, 47, 48, 49, 50, 51, 52};
inline constexpr gint32 fashion_effects[] = {53, 54, 56, 57, 58, 60, 64};
inline constexpr gint32 art_effects[] = {66, 67, 68, 69, 70, 72};
inline constexpr gint32 gradient_effects[] = {74, 75, 78, 80, 81};

inline constexpr int page_count = 6;

inline constexpr std::array<Page, page_count> pages{{
    {N_("Basic"), basic_effects},
    {N_("LOMO"), lomo_effects},
    {N_("Studio"), studio_effects},
    {N_("Fashion"), fashion_effects},
    {N_("Art"), art_effects},
    {N_("Gradient"), gradient_effects},
}};

// Page 0 "Basic" to page 5 "Gradient".
constexpr const Page &page(int index)
{
  return pages.at(static_cast<std::size_t>(index));
}

// The label of an assigned effect id ("\n" splits it into two lines), or
// nullptr for an id the catalogue does not assign.
const char *label(gint32 effect);

bool is_assigned(gint32 effect);

// A label, translated or not, as one line, to be said or shown outside the
// grid: its breaks become spaces, but a word broken after its hyphen
// ("Schwarz-\nweiß") is one word again.
std::string one_line(const char *label);

}  // namespace catalogue
