// frayedge's 15 built-in masks in display order, then an empty slot.
#pragma once

#include <glib.h>

#include <array>

inline constexpr int top_texture_count = 15;
extern const std::array<const guint8 *, top_texture_count + 1> top_textures;
