#include "look.h"

#include <cmath>
#include <vector>

#include "catalogue.h"
#include "i18n.h"

namespace look {

namespace {

using sliders::Slider;
using sliders::whole;

constexpr std::string_view version = "1";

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

// One character of the look and its length in bytes.  A byte that begins
// no valid UTF-8 sequence is a character of its own, with no code point, as
// g_utf8_make_valid counts it.
struct Character {
  std::optional<gunichar> code;
  std::size_t size;
};

Character character_at(std::string_view text, std::size_t i)
{
  const gunichar code = g_utf8_get_char_validated(text.data() + i, gssize(text.size() - i));
  if (code == gunichar(-1) || code == gunichar(-2))
    return {std::nullopt, 1};
  return {code, std::size_t(g_utf8_skip[guchar(text[i])])};
}

// Unicode's White_Space: g_unichar_isspace leaves out the two that are
// control characters, LINE TABULATION and NEXT LINE.
bool blank(const Character &c)
{
  return c.code && (g_unichar_isspace(*c.code) || *c.code == 0x0b || *c.code == 0x85);
}

// At most this many characters of the look's text go into a message.
constexpr int quoted_characters = 40;

// `text` as a message shows it: valid UTF-8, each invalid byte a U+FFFD, and
// when longer than `quoted_characters` cut after a whole character, with an
// ellipsis in place of the rest.
std::string quoted(std::string_view text)
{
  std::string shown;
  int count = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Character c = character_at(text, i);
    if (count == quoted_characters - 1 && i + c.size < text.size()) {
      shown += "\xe2\x80\xa6";  // U+2026 HORIZONTAL ELLIPSIS
      break;
    }
    shown += c.code ? std::string(text.substr(i, c.size)) : std::string("\xef\xbf\xbd");
    ++count;
    i += c.size;
  }
  return shown;
}

struct Word {
  std::string_view text;
  int at;  // 1-based character position in the look
};

// The words of the look, each with the character it begins at.
std::vector<Word> words_of(std::string_view text)
{
  std::vector<Word> words;
  std::size_t i = 0;
  int at = 1;
  while (i < text.size()) {
    Character c = character_at(text, i);
    if (blank(c)) {
      i += c.size;
      ++at;
      continue;
    }
    const int begins_at = at;
    std::size_t end = i;
    do {
      end += c.size;
      ++at;
      if (text[end - 1] == ';' || text[end - 1] == ':' || end == text.size())
        break;
      c = character_at(text, end);
    } while (!blank(c) && text[end] != ';');
    words.push_back({text.substr(i, end - i), begins_at});
    i = end;
  }
  return words;
}

const Slider *slider_named(std::string_view name)
{
  for (const Slider &slider : sliders::table)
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
  return failure(g_strdup_printf(_("At character %d of the look, \"%s\": %s"), word.at, quoted(word.text).c_str(),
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
    if (!stages.empty() && stage.effect == 0 && !sliders::any_moved(stage.values))
      continue;
    replay::Stage kept{stage.effect, stage.effect == 0 ? 100.0 : stage.opacity, {}};
    for (const Slider &slider : sliders::table)
      sliders::set(kept.values, slider, sliders::value(stage.values, slider));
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
    for (const Slider &slider : sliders::table)
      if (const double value = sliders::value(stage.values, slider); value != slider.default_value)
        text += " " + std::string(slider.name) + " " + number(value);
  }
  return text;
}

Parsed parse(std::string_view text)
{
  // Checked before anything is read, so that a look of any size is refused
  // at once.
  if (text.size() > max_bytes)
    return failure(g_strdup_printf(_("The look is %lu bytes long; a look has at most %lu bytes (64 KiB)."),
                                   gulong(text.size()), gulong(max_bytes)));
  const std::vector<Word> words = words_of(text);
  const std::string head = std::string(version) + ":";
  if (words.size() < 2 || words[0].text != "look" || !words[1].text.ends_with(':')) {
    const std::string_view start = words.empty() ? text.substr(0, 0) : text.substr(words[0].text.data() - text.data());
    return failure(
        g_strdup_printf(_("The look must begin with \"look %s\", not \"%s\"."), head.c_str(), quoted(start).c_str()));
  }
  if (words[1].text != head)
    return failure(g_strdup_printf(_("This prettle reads looks of version %s, not \"%s\"."),
                                   std::string(version).c_str(), quoted(words[1].text).c_str()));

  replay::History history{replay::Stage{}};
  std::vector<const Slider *> set_here;
  int stages = 0;
  for (std::size_t i = 2; i < words.size(); ++i) {
    const Word &word = words[i];
    const bool effect_word = word.text.find('@') != std::string_view::npos;
    if ((word.text == ";" || effect_word) && ++stages > int(max_stages))
      return failure_at(word, printed(g_strdup_printf(_("a look has at most %d stages (effects and \";\"); this is "
                                                        "stage %d."),
                                                      int(max_stages), stages)));
    if (word.text == ";") {
      // The picture before it is merged already unless an effect layer is
      // on top: only after one does a ';' begin something new.
      if (history.back().effect == 0)
        return failure_at(word, _("expected \";\" only after an effect, whose layer it merges down."));
      history.push_back({});
      set_here.clear();
      continue;
    }
    if (effect_word) {
      const std::size_t at = word.text.find('@');
      const std::string_view id = word.text.substr(0, at);
      bool digits = !id.empty();
      for (char c : id)
        digits = digits && g_ascii_isdigit(c);
      // Leading zeros say nothing, however many; beyond them an id has at
      // most three digits (81 is the largest), so a longer one names no
      // effect and is never converted.
      const std::string_view significant = id.substr(std::min(id.find_first_not_of('0'), id.size()));
      const gint32 effect = digits && significant.size() <= 3
                                ? gint32(g_ascii_strtoll(std::string(significant).c_str(), nullptr, 10))
                                : 0;
      if (!catalogue::is_assigned(effect))
        return failure_at(word, printed(g_strdup_printf(_("no effect has the id \"%s\" (1 to 81, as in the "
                                                          "effect browser)."),
                                                        quoted(id).c_str())));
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
    sliders::set(history.back().values, *slider, *value);
    set_here.push_back(slider);
    ++i;
  }
  return {normalized(history), {}};
}

}  // namespace look
