/*
 * Maps effect numbers to their button texts and answers whether a number is in use. One constant
 * table serves both lookups, and a compile-time check ties it to `pages`, so an effect added to,
 * removed from or moved on a page needs the same change here or the build stops. Texts leave here
 * untranslated, with their line breaks; `one_line` flattens one for places with a single line.
 */
#include "catalogue.h"

#include "i18n.h"

#include <iterator>
#include <utility>

namespace catalogue {

namespace {

// Marked for the catalogue, translated where they are shown.
constexpr std::pair<gint32, const char *> labels[] = {
    {1, N_("Soft Light")},
    {2, N_("Warm")},
    {3, N_("Sharpen")},
    {4, N_("Soft")},
    {6, N_("Strong\nContrast")},
    {7, N_("Smart Color")},
    {9, N_("Black\nand White")},
    {10, N_("Invert")},
    {12, N_("Classic LOMO")},
    {13, N_("Retro LOMO")},
    {14, N_("Gothic Style")},
    {15, N_("Film")},
    {16, N_("HDR")},
    {17, N_("Classic HDR")},
    {22, N_("Yellow Dark\nCorner")},
    {25, N_("Impression")},
    {26, N_("Deep Blue\nTear Rain")},
    {27, N_("Purple\nSensation")},
    {28, N_("Bronze")},
    {30, N_("Recall")},
    {33, N_("Elegant")},
    {34, N_("Little Fresh")},
    {35, N_("Classic Studio")},
    {36, N_("Retro")},
    {37, N_("Pink Lady")},
    {38, N_("Meiru Color")},
    {39, N_("Ice Spirit")},
    {41, N_("Japanese")},
    {42, N_("New\nJapanese")},
    {43, N_("Milk")},
    {46, N_("Old Photos")},
    {47, N_("Warm Yellow")},
    {48, N_("Blues")},
    {49, N_("Cold Blue")},
    {50, N_("Cold Green")},
    {51, N_("Purple\nFantasy")},
    {52, N_("Cold Purple")},
    {53, N_("Bright Red")},
    {54, N_("Christmas Eve")},
    {56, N_("Night View")},
    {57, N_("Astral")},
    {58, N_("Colorful Glow")},
    {60, N_("Pick Light")},
    {64, N_("Glass Drops")},
    {66, N_("Sketch")},
    {67, N_("Life Sketch")},
    {68, N_("Classic Sketch")},
    {69, N_("Color Pencil")},
    {70, N_("TV Lines")},
    {72, N_("Relief")},
    {74, N_("Beam\nGradient")},
    {75, N_("Sunset\nGradient")},
    {78, N_("Rainbow\nGradient")},
    {80, N_("Pink Purple\nGradient")},
    {81, N_("Pink Blue\nGradient")},
};

// One label for each effect on a page and none besides, listed in the pages'
// order.
consteval bool labels_follow_the_pages()
{
  // `n` runs on across all pages; its bound is tested before `labels[n++]`, so a missing last
  // label fails the check instead of reading past the table.
  std::size_t n = 0;
  for (const Page &page : pages)
    for (gint32 id : page.effects)
      if (n >= std::size(labels) || labels[n++].first != id)
        return false;
  // Labels left over after the last page's effect fail here.
  return n == std::size(labels);
}
static_assert(labels_follow_the_pages(), "every effect on a page has a label, and only those");

}  // namespace

const char *label(gint32 effect)
{
  for (const auto &[id, text] : labels)
    if (id == effect)
      return text;
  // Numbers with no row, such as 5, end here, and `is_assigned` relies on it.
  return nullptr;
}

bool is_assigned(gint32 effect)
{
  return label(effect) != nullptr;
}

std::string one_line(const char *label)
{
  std::string line;
  // A null label gives an empty string. "Strong\nContrast" becomes "Strong Contrast", while a
  // break after a hyphen vanishes: "a-\nb" becomes "a-b".
  for (const char *c = label; c && *c; ++c)
    if (*c != '\n')
      line += *c;
    else if (line.empty() || line.back() != '-')
      line += ' ';
  return line;
}

}  // namespace catalogue
