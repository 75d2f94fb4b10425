/*
 * Turns bracketed style words such as [bold red] into terminal escape codes and prints whole lines
 * to a stream. The renderer keeps a stack of open styles: a valid opening tag pushes its codes, a
 * closing tag pops one, and text that is no valid tag passes through. With colour off the tags are
 * still removed, but no codes are written.
 */
#include "shared/console.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace morevanth {

namespace {

struct Style {
  std::string_view name;
  std::string_view code;  // SGR parameter
};

constexpr std::array<Style, 25> STYLES = {{
    {"bold", "1"},          {"dim", "2"},
    {"italic", "3"},        {"underline", "4"},
    {"black", "30"},        {"red", "31"},
    {"green", "32"},        {"yellow", "33"},
    {"blue", "34"},         {"magenta", "35"},
    {"cyan", "36"},         {"white", "37"},
    {"grey", "90"},         {"gray", "90"},
    {"bright_black", "90"}, {"bright_red", "91"},
    {"bright_green", "92"}, {"bright_yellow", "93"},
    {"bright_blue", "94"},  {"bright_magenta", "95"},
    {"bright_cyan", "96"},  {"bright_white", "97"},
    {"orange", "38;5;208"}, {"purple", "35"},
    {"reset", "0"},
}};

std::string_view style_code(std::string_view word) {
  for (const auto& s : STYLES) {
    if (s.name == word) return s.code;
  }
  return {};
}

// Parses the inside of "[...]" as a list of style words separated by blanks.
// Returns false when any word is unknown (the brackets are then plain text).
bool parse_styles(std::string_view inner, std::string& sgr) {
  sgr.clear();
  bool any = false;
  std::size_t i = 0;
  while (i < inner.size()) {
    if (inner[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t end = inner.find(' ', i);
    if (end == std::string_view::npos) end = inner.size();
    std::string_view code = style_code(inner.substr(i, end - i));
    if (code.empty()) return false;
    // Codes are joined into one sequence: "bold red" gives 1;31.
    if (!sgr.empty()) sgr += ';';
    sgr += code;
    any = true;
    i = end;
  }
  // Still false for empty or blank brackets, so [] prints as text.
  return any;
}

void emit_active(std::string& out, const std::vector<std::string>& active) {
  // A reset drops every style at once, so the ones still open are written again: closing bold
  // inside red sends 0, then 31.
  out += "\x1b[0m";
  for (const auto& sgr : active) {
    out += "\x1b[";
    out += sgr;
    out += 'm';
  }
}

}  // namespace

std::string render_console_markup(std::string_view text, bool colour) {
  std::string out;
  out.reserve(text.size() + 16);
  std::vector<std::string> active;
  std::string sgr;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    std::size_t close = c == '[' ? text.find(']', i + 1) : std::string_view::npos;
    if (close == std::string_view::npos) {
      out += c;
      ++i;
      continue;
    }
    std::string_view inner = text.substr(i + 1, close - i - 1);
    const bool closing = !inner.empty() && inner[0] == '/';
    if (closing) {
      std::string_view names = inner.substr(1);
      // [/] closes the latest style. A name has to be a known style but isn't compared with the
      // open one, so [/red] also closes bold.
      if (names.empty() || parse_styles(names, sgr)) {
        if (!active.empty()) active.pop_back();
        if (colour) emit_active(out, active);
        i = close + 1;
        continue;
      }
    } else if (parse_styles(inner, sgr)) {
      active.push_back(sgr);
      if (colour) {
        out += "\x1b[";
        out += sgr;
        out += 'm';
      }
      i = close + 1;
      continue;
    }
    // In [[red] the first bracket is printed and the second then opens red.
    out += c;  // not markup: keep the bracket and go on after it
    ++i;
  }
  // Ends styles left open, so they don't run into the next line.
  if (colour && !active.empty()) out += "\x1b[0m";
  return out;
}

Console::Console(std::FILE* stream) : stream_(stream) {
  const char* no_colour = std::getenv("NO_COLOR");
  // An empty NO_COLOR counts as unset.
  colour_ = ::isatty(::fileno(stream_)) == 1 && (no_colour == nullptr || *no_colour == '\0');
}

void Console::set_colour(bool on) {
  colour_.store(on);
}

void Console::print(std::string_view markup) {
  std::string line = render_console_markup(markup, colour_.load());
  line += '\n';
  // One write per line under the lock: lines of different threads never mix.
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), stream_);
  std::fflush(stream_);
}

Console& console() {
  // Built on first use, which C++ makes thread-safe.
  static Console instance;
  return instance;
}

}  // namespace morevanth
