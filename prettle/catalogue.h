// The effect catalogue: the six browser pages with their effects in display
// order, and the label under each effect's thumbnail.
#pragma once

#include <glib.h>

#include <span>

namespace catalogue {

struct Page {
  const char *tab_label;
  std::span<const gint32> effects;
};

inline constexpr int page_count = 6;

// Page 0 "Basic" to page 5 "Gradient".
const Page &page(int index);

// The label of an assigned effect id ("\n" splits it into two lines), or
// nullptr for an id the catalogue does not assign.
const char *label(gint32 effect);

bool is_assigned(gint32 effect);

}  // namespace catalogue
