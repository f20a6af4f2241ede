// rimline's 56 built-in frames in display order.
#pragma once

#include "texture_library.h"

#include <array>

extern const std::array<BorderTexture, 56> textures;

// A few words of what each frame looks like, untranslated (N_), in the
// order of `textures`.
extern const std::array<const char *, 56> frame_descriptions;

// The frame whose key is `key` (200377 for "200377"), or nullptr.
const BorderTexture *find_texture(gint key);
