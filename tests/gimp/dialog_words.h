// The words a dialog shows, read off its widget tree, and the ones that stay
// as their English originals when the dialog opens in the user's language.
#pragma once

#include <libgimp/gimpui.h>

#include <clocale>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "i18n.h"

namespace gimp_test {

// Binds `domain` to the catalogues staged by the build (the test plug-in is
// not installed beside them) and makes it the plug-in's text domain.
inline void use_catalogue_of(const char *domain)
{
  const char *stage = g_getenv("LOCALE_STAGE");
  ASSERT_NE(stage, nullptr);
  gchar *dir = g_build_filename(stage, domain, "locale", nullptr);
  bindtextdomain(domain, dir);
  bind_textdomain_codeset(domain, "UTF-8");
  g_free(dir);
  plugin::set_text_domain(domain);
}

inline void add_text(std::vector<std::string> &texts, const char *text)
{
  if (text && *text)
    texts.emplace_back(text);
}

// Labels (buttons', notebook tabs' and the ones inside GIMP's spin scales
// included), tooltips, the names of the browsers' cells, window and colour
// button titles, in the order of the tree.
inline void collect_texts(GtkWidget *widget, std::vector<std::string> &texts)
{
  if (GTK_IS_LABEL(widget))
    add_text(texts, gtk_label_get_text(GTK_LABEL(widget)));
  if (GTK_IS_WINDOW(widget))
    add_text(texts, gtk_window_get_title(GTK_WINDOW(widget)));
  if (GIMP_IS_SPIN_SCALE(widget))
    add_text(texts, gimp_spin_scale_get_label(GIMP_SPIN_SCALE(widget)));
  if (GIMP_IS_COLOR_BUTTON(widget))
    add_text(texts, gimp_color_button_get_title(GIMP_COLOR_BUTTON(widget)));
  // The name a browser's cell gives assistive technology.
  if (GTK_IS_EVENT_BOX(widget) && gtk_widget_get_can_focus(widget))
    add_text(texts, atk_object_get_name(gtk_widget_get_accessible(widget)));
  gchar *tooltip = gtk_widget_get_tooltip_text(widget);
  add_text(texts, tooltip);
  g_free(tooltip);
  if (GTK_IS_NOTEBOOK(widget)) {
    GtkNotebook *notebook = GTK_NOTEBOOK(widget);
    for (int i = 0; i < gtk_notebook_get_n_pages(notebook); ++i) {
      GtkWidget *page = gtk_notebook_get_nth_page(notebook, i);
      if (GtkWidget *tab = gtk_notebook_get_tab_label(notebook, page))
        collect_texts(tab, texts);
      collect_texts(page, texts);
    }
    return;
  }
  if (GTK_IS_CONTAINER(widget)) {
    GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList *child = children; child; child = child->next)
      collect_texts(GTK_WIDGET(child->data), texts);
    g_list_free(children);
  }
}

inline std::vector<std::string> dialog_texts(const std::function<GtkWidget *()> &make)
{
  GtkWidget *dialog = make();
  while (gtk_events_pending())
    gtk_main_iteration();
  std::vector<std::string> texts;
  collect_texts(dialog, texts);
  gtk_widget_destroy(dialog);
  while (gtk_events_pending())
    gtk_main_iteration();
  return texts;
}

// Words that read the same in German, and the colour channels' letters,
// which GIMP's German interface keeps too.
inline const std::set<std::string> same_in_german = {
    "OK", "LOMO", "HDR", "Studio", "Warm", "Look:", "Prettle", "Rimline", "Frayedge",
    "R", "G", "B", "C", "M", "Y",
};

inline bool has_letters(const std::string &text)
{
  for (const char *p = text.c_str(); *p; p = g_utf8_next_char(p))
    if (g_unichar_isalpha(g_utf8_get_char(p)))
      return true;
  return false;
}

// Opens the dialog `make` builds with the messages in English (the C
// locale), then in the user's language; every text shown the same both
// times that has letters and is not on the list above, shown once each.
inline std::set<std::string> english_left(const std::function<GtkWidget *()> &make)
{
  setlocale(LC_MESSAGES, "C");
  const std::vector<std::string> english = dialog_texts(make);
  setlocale(LC_MESSAGES, "");
  const std::vector<std::string> shown = dialog_texts(make);
  EXPECT_EQ(english.size(), shown.size()) << "the dialog's widgets differ between the languages";
  EXPECT_GT(shown.size(), 5u) << "too few texts read";
  std::set<std::string> left;
  for (std::size_t i = 0; i < english.size() && i < shown.size(); ++i)
    if (english[i] == shown[i] && has_letters(shown[i]) && !same_in_german.contains(shown[i]))
      left.insert(shown[i]);
  return left;
}

inline std::string joined(const std::set<std::string> &texts)
{
  std::string all;
  for (const std::string &text : texts)
    all += "\n  \"" + text + "\"";
  return all;
}

}  // namespace gimp_test
