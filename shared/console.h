// The one console writer of each program. Every log line goes through it, so
// lines written from different threads never interleave. Text may carry colour
// markup in square brackets ("[yellow]warm[/yellow]", "[bold red]...[/]"): it is
// rendered as ANSI colour when standard output is a terminal and stripped
// otherwise. Anything in brackets that is not made only of known style words is
// ordinary text and printed as is ("[0, 1]", "[chunk]").
#pragma once

#include <fmt/core.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace morevanth {

// Renders markup: with ANSI escapes when `colour` is true, as plain text otherwise.
std::string render_console_markup(std::string_view text, bool colour);

class Console {
 public:
  // Writes to `stream` (standard output by default); colour follows whether the
  // stream is a terminal and NO_COLOR is unset.
  explicit Console(std::FILE* stream = stdout);

  // Prints one line (a newline is appended) and flushes it.
  void print(std::string_view markup);
  void set_colour(bool on);
  bool colour() const { return colour_.load(); }

 private:
  std::mutex mutex_;
  std::FILE* stream_;
  std::atomic<bool> colour_;
};

// The process-wide writer on standard output.
Console& console();

inline void console_print(std::string_view markup) {
  console().print(markup);
}

// fmt-style formatting, then markup rendering: console_print("[red]lost {}[/red]", id).
template <typename T, typename... Args>
void console_print(fmt::format_string<T, Args...> format, T&& first, Args&&... rest) {
  console().print(fmt::format(format, std::forward<T>(first), std::forward<Args>(rest)...));
}

}  // namespace morevanth
