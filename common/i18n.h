// The plug-ins' own message catalogue: what code that needs nothing else of
// GIMP or GTK includes to translate its texts.
#pragma once

#include <glib.h>

#define _(text) plugin_gettext(text)
#define N_(text) (text)

// `text` translated in the plug-in's text domain; as it stands before a
// domain is set.
const char *plugin_gettext(const char *text) G_GNUC_FORMAT(1);

namespace plugin {

// The text domain of the running plug-in's own message catalogue (its name),
// set once in its class_init, before any text is translated.
void set_text_domain(const char *domain);
// That domain; nullptr before it is set.
const char *text_domain();

}  // namespace plugin
