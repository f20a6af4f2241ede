#include "look.h"

#include <cmath>
#include <vector>

#include "catalogue.h"
#include "plugin_support.h"

namespace look {

namespace {

constexpr std::string_view version = "1";

double get(const PrettleValues &values, const Slider &slider)
{
  return std::visit([&](auto field) { return double(values.*field); }, slider.field);
}

bool any_set(const PrettleValues &values)
{
  for (const Slider &slider : sliders)
    if (get(values, slider) != 0)
      return true;
  return false;
}

bool whole(const Slider &slider)
{
  return std::holds_alternative<gint32 PrettleValues::*>(slider.field);
}

void set(PrettleValues &values, const Slider &slider, double value)
{
  std::visit([&](auto field) { values.*field = std::remove_reference_t<decltype(values.*field)>(value); },
             slider.field);
}

// The shortest decimal form that reads back as `value`, never with an
// exponent.
std::string number(double value)
{
  gchar buffer[G_ASCII_DTOSTR_BUF_SIZE];
  for (int digits = 0; digits <= 20; ++digits) {
    gchar format[8];
    g_snprintf(format, sizeof format, "%%.%df", digits);
    g_ascii_formatd(buffer, sizeof buffer, format, value);
    if (g_ascii_strtod(buffer, nullptr) == value)
      break;
  }
  std::string text = buffer;
  return text == "-0" ? "0" : text;
}

// A plain decimal number: an optional sign, digits and at most one '.'.
std::optional<double> read_number(std::string_view text)
{
  std::size_t i = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    if (g_ascii_isdigit(text[i]))
      digits = true;
    else if (text[i] == '.' && !point)
      point = true;
    else
      return std::nullopt;
  }
  if (!digits)
    return std::nullopt;
  return g_ascii_strtod(std::string(text).c_str(), nullptr);
}

struct Word {
  std::string_view text;
  int at;  // 1-based character position in the look
};

std::vector<Word> words_of(std::string_view text)
{
  std::vector<Word> words;
  std::size_t i = 0;
  while (i < text.size()) {
    if (g_ascii_isspace(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    if (text[i] != ';')
      while (end < text.size() && !g_ascii_isspace(text[end]) && text[end] != ';' && text[end - 1] != ':')
        ++end;
    words.push_back({text.substr(i, end - i), int(i) + 1});
    i = end;
  }
  return words;
}

const Slider *slider_named(std::string_view name)
{
  for (const Slider &slider : sliders)
    if (name == slider.name)
      return &slider;
  return nullptr;
}

Parsed failure(gchar *message)
{
  Parsed parsed{std::nullopt, message};
  g_free(message);
  return parsed;
}

Parsed failure_at(const Word &word, const std::string &what)
{
  return failure(g_strdup_printf(_("At character %d of the look, \"%s\": %s"), word.at, std::string(word.text).c_str(),
                                 what.c_str()));
}

std::string printed(gchar *text)
{
  std::string s = text;
  g_free(text);
  return s;
}

}  // namespace

replay::History normalized(const replay::History &history)
{
  replay::History stages;
  for (const replay::Stage &stage : history) {
    if (!stages.empty() && stage.effect == 0 && !any_set(stage.values))
      continue;
    replay::Stage kept{stage.effect, stage.effect == 0 ? 100.0 : stage.opacity, {}};
    for (const Slider &slider : sliders)
      set(kept.values, slider, get(stage.values, slider));
    stages.push_back(kept);
  }
  if (stages.empty())
    stages.push_back({});
  // The photo's stage has no effect; a history that starts with one has an
  // empty photo stage before it.
  if (stages.front().effect != 0)
    stages.insert(stages.begin(), replay::Stage{});
  return stages;
}

std::string to_text(const replay::History &history)
{
  std::string text = "look " + std::string(version) + ":";
  bool first = true;
  for (const replay::Stage &stage : normalized(history)) {
    if (stage.effect != 0)
      text += " " + std::to_string(stage.effect) + "@" + number(stage.opacity);
    else if (!first)
      text += ";";
    first = false;
    for (const Slider &slider : sliders)
      if (const double value = get(stage.values, slider); value != 0)
        text += " " + std::string(slider.name) + " " + number(value);
  }
  return text;
}

Parsed parse(std::string_view text)
{
  const std::vector<Word> words = words_of(text);
  const std::string head = std::string(version) + ":";
  if (words.size() < 2 || words[0].text != "look" || !words[1].text.ends_with(':')) {
    const std::string start{text.substr(0, std::min<std::size_t>(text.size(), 12))};
    return failure(g_strdup_printf(_("The look must begin with \"look %s\", not \"%s\"."), head.c_str(), start.c_str()));
  }
  if (words[1].text != head)
    return failure(g_strdup_printf(_("This prettle reads looks of version %s, not \"%s\"."),
                                   std::string(version).c_str(), std::string(words[1].text).c_str()));

  replay::History history{replay::Stage{}};
  std::vector<const Slider *> set_here;
  for (std::size_t i = 2; i < words.size(); ++i) {
    const Word &word = words[i];
    if (word.text == ";") {
      // The picture before it is merged already unless an effect layer is
      // on top: only after one does a ';' begin something new.
      if (history.back().effect == 0)
        return failure_at(word, _("expected \";\" only after an effect, whose layer it merges down."));
      history.push_back({});
      set_here.clear();
      continue;
    }
    if (const std::size_t at = word.text.find('@'); at != std::string_view::npos) {
      const std::string_view id = word.text.substr(0, at);
      bool digits = !id.empty() && id.size() <= 3;
      for (char c : id)
        digits = digits && g_ascii_isdigit(c);
      const gint32 effect = digits ? gint32(g_ascii_strtoll(std::string(id).c_str(), nullptr, 10)) : 0;
      if (!catalogue::is_assigned(effect))
        return failure_at(word, printed(g_strdup_printf(_("no effect has the id \"%s\" (1 to 81, as in the "
                                                          "effect browser)."),
                                                        std::string(id).c_str())));
      const std::optional<double> opacity = read_number(word.text.substr(at + 1));
      if (!opacity || *opacity < 0 || *opacity > 100)
        return failure_at(word, _("expected ID@OPACITY, with an opacity from 0 to 100."));
      history.push_back({effect, *opacity, {}});
      set_here.clear();
      continue;
    }
    const Slider *slider = slider_named(word.text);
    if (!slider)
      return failure_at(word, _("expected an effect as ID@OPACITY, a slider (brightness, contrast, saturation, "
                                "definition, hue, cyan-red, magenta-green, yellow-blue) or \";\"."));
    for (const Slider *done : set_here)
      if (done == slider)
        return failure_at(word, printed(g_strdup_printf(_("%s is set twice in one stage."), slider->name)));
    const std::optional<double> value =
        i + 1 < words.size() ? read_number(words[i + 1].text) : std::optional<double>{};
    if (!value || *value < slider->min || *value > slider->max || (whole(*slider) && *value != std::trunc(*value)))
      return failure_at(word, printed(g_strdup_printf(whole(*slider) ? _("expected a whole number from %s to %s after it.")
                                                                     : _("expected a number from %s to %s after it."),
                                                      number(slider->min).c_str(), number(slider->max).c_str())));
    set(history.back().values, *slider, *value);
    set_here.push_back(slider);
    ++i;
  }
  return {normalized(history), {}};
}

}  // namespace look
