#include "catalogue.h"

#include <iterator>
#include <utility>

namespace catalogue {

namespace {

// Shown as they stand, untranslated.
constexpr std::pair<gint32, const char *> labels[] = {
    {1, "Soft Light"},
    {2, "Warm"},
    {3, "Sharpen"},
    {4, "Soft"},
    {6, "Strong\nContrast"},
    {7, "Smart Color"},
    {9, "Black\nand White"},
    {10, "Invert"},
    {12, "Classic LOMO"},
    {13, "Retro LOMO"},
    {14, "Gothic Style"},
    {15, "Film"},
    {16, "HDR"},
    {17, "Classic HDR"},
    {22, "Yellow Dark\nCorner"},
    {25, "Impression"},
    {26, "Deep Blue\nTear Rain"},
    {27, "Purple\nSensation"},
    {28, "Bronze"},
    {30, "Recall"},
    {33, "Elegant"},
    {34, "Little Fresh"},
    {35, "Classic Studio"},
    {36, "Retro"},
    {37, "Pink Lady"},
    {38, "Meiru Color"},
    {39, "Ice Spirit"},
    {41, "Japanese"},
    {42, "New\nJapanese"},
    {43, "Milk"},
    {46, "Old Photos"},
    {47, "Warm Yellow"},
    {48, "Blues"},
    {49, "Cold Blue"},
    {50, "Cold Green"},
    {51, "Purple\nFantasy"},
    {52, "Cold Purple"},
    {53, "Bright Red"},
    {54, "Christmas Eve"},
    {56, "Night View"},
    {57, "Astral"},
    {58, "Colorful Glow"},
    {60, "Pick Light"},
    {64, "Glass Drops"},
    {66, "Sketch"},
    {67, "Life Sketch"},
    {68, "Classic Sketch"},
    {69, "Color Pencil"},
    {70, "TV Lines"},
    {72, "Relief"},
    {74, "Beam\nGradient"},
    {75, "Sunset\nGradient"},
    {78, "Rainbow\nGradient"},
    {80, "Pink Purple\nGradient"},
    {81, "Pink Blue\nGradient"},
};

// One label for each effect on a page and none besides, listed in the pages'
// order.
consteval bool labels_follow_the_pages()
{
  std::size_t n = 0;
  for (const Page &page : pages)
    for (gint32 id : page.effects)
      if (n >= std::size(labels) || labels[n++].first != id)
        return false;
  return n == std::size(labels);
}
static_assert(labels_follow_the_pages(), "every effect on a page has a label, and only those");

}  // namespace

const char *label(gint32 effect)
{
  for (const auto &[id, text] : labels)
    if (id == effect)
      return text;
  return nullptr;
}

bool is_assigned(gint32 effect)
{
  return label(effect) != nullptr;
}

}  // namespace catalogue
