/*
 * Keeps one process-wide domain name by pointer, uncopied, so the string must outlive every later
 * lookup.
 */
#include "i18n.h"

namespace {
const char *domain = nullptr;
}

const char *plugin_gettext(const char *text)
{
  return domain ? g_dgettext(domain, text) : text;
}

namespace plugin {

void set_text_domain(const char *text_domain)
{
  domain = text_domain;
}

const char *text_domain()
{
  return domain;
}

}  // namespace plugin
