/*
 * Checks console markup both as pure text rendering, with colour on and off, and through a Console
 * shared by several threads. The threaded test writes to a temporary file, joins the writers and
 * then reads the lines back to see that each came out whole.
 */
#include "shared/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace morevanth {
namespace {

struct MarkupCase {
  std::string input;
  std::string plain;
  std::string coloured;
};

// In the nested case, closing bold emits the reset code, which clears red as well, so red has to
// be issued again before "c". A style left open is reset at the end of the text.
TEST(Console, MarkupIsRenderedOrStripped) {
  const std::vector<MarkupCase> cases = {
      {"[yellow]warm[/yellow]", "warm", "\x1b[33mwarm\x1b[0m"},
      {"[bold red]x[/]", "x", "\x1b[1;31mx\x1b[0m"},
      {"[red]a[bold]b[/bold]c[/red]", "abc", "\x1b[31ma\x1b[1mb\x1b[0m\x1b[31mc\x1b[0m"},
      {"[green]never closed", "never closed", "\x1b[32mnever closed\x1b[0m"},
      // Brackets that are not made of style words stay as they are.
      {"chunk [0, 1] loaded", "chunk [0, 1] loaded", "chunk [0, 1] loaded"},
      {"[chunk] [] [/nonsense] [red", "[chunk] [] [/nonsense] [red", "[chunk] [] [/nonsense] [red"},
      {"[[red]x[/red]]", "[x]", "[\x1b[31mx\x1b[0m]"},
      {"🚀 plain line", "🚀 plain line", "🚀 plain line"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(render_console_markup(c.input, false), c.plain) << c.input;
    EXPECT_EQ(render_console_markup(c.input, true), c.coloured) << c.input;
  }
}

TEST(Console, LinesFromManyThreadsNeverInterleave) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    Console writer(file);
    writer.set_colour(false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&writer, t] {
        const std::string body(200, static_cast<char>('a' + t));
        // Each thread repeats its own letter 200 times, so a foreign character within a line
        // betrays mixed output.
        for (int i = 0; i < 300; ++i) writer.print("[yellow]" + body + "[/yellow] " + std::to_string(i));
      });
    }
    for (auto& th : threads) th.join();
  }
  std::rewind(file);
  std::map<char, int> lines_per_thread;
  char buf[1024];
  // The longest line is 200 letters, a space, three digits and a newline, 205 characters, so fgets
  // never splits one.
  while (std::fgets(buf, sizeof buf, file) != nullptr) {
    std::string line(buf);
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\n');
    const char c = line[0];
    ASSERT_EQ(line.substr(0, 200), std::string(200, c)) << line;
    ASSERT_EQ(line[200], ' ') << line;
    ++lines_per_thread[c];
  }
  std::fclose(file);
  EXPECT_EQ(lines_per_thread, (std::map<char, int>{{'a', 300}, {'b', 300}, {'c', 300}, {'d', 300}}));
}

}  // namespace
}  // namespace morevanth
