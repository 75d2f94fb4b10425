/*
 * Turns the text of a .env file into variables that are applied only where none exists yet. Both
 * load_dotenv overloads go through apply_dotenv, which reads and parses the file and hands each
 * entry to a callback that knows the target. A line that fails to parse costs only itself, while a
 * file that is too large or unreadable is dropped whole. The path helpers work on their own and
 * find where the file should be.
 */
#include "shared/dotenv.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "shared/console.h"

namespace morevanth {
namespace {

bool is_valid_name(std::string_view name) {
  if (name.empty() || (name.front() >= '0' && name.front() <= '9')) return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string_view unquote_or_strip_comment(std::string_view value) {
  // The length check matters for a value that is a single quote character, which is both its own
  // front and back. Quoted text returns before the comment search, so a " #" inside the quotes is
  // kept.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  const auto comment = value.find(" #");
  if (comment != std::string_view::npos) value = trim_blanks(value.substr(0, comment));
  return value;
}

// Uses the overload without format arguments, so braces in a path or a name are printed and not
// read as format fields.
void print_line(const std::string& text) {
  console_print(text);
}

// Reads the file; nothing when it does not exist. Problems are printed.
std::optional<DotenvContents> read_dotenv(const std::filesystem::path& path) {
  std::error_code ec;
  // A missing path or a directory is passed over without a message, since having no .env is
  // normal.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > MAX_DOTENV_BYTES) {
    print_line("⚠️  Ignoring " + path.string() + ": " +
               (ec ? ec.message() : "larger than " + std::to_string(MAX_DOTENV_BYTES) + " bytes"));
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that exists but cannot be opened ends here: the stream has failed without reaching its
  // end.
  if (!in && !in.eof()) {
    print_line("⚠️  Ignoring " + path.string() + ": cannot be read");
    return std::nullopt;
  }
  DotenvContents contents = parse_dotenv(text);
  for (const std::string& problem : contents.problems)
    print_line("⚠️  " + path.string() + ": " + problem);
  return contents;
}

}  // namespace

DotenvContents parse_dotenv(std::string_view text) {
  DotenvContents contents;
  std::size_t line_number = 0;
  std::size_t pos = 0;
  // The bound includes text.size(), where substr is still valid and gives an empty line. A last
  // line without a line break sets pos to size + 1, which ends the loop.
  while (pos <= text.size()) {
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    // Trimming also removes the carriage return of files with Windows line ends.
    std::string_view line = trim_blanks(text.substr(pos, end - pos));
    pos = end + 1;
    ++line_number;
    if (line.empty() || line.front() == '#') continue;
    if (line.substr(0, 7) == "export ") line = trim_blanks(line.substr(7));
    // Only the first '=' separates, so "A=b=c" gives A the value "b=c".
    const std::size_t eq = line.find('=');
    const std::string where = "line " + std::to_string(line_number) + " ignored: ";
    if (eq == std::string_view::npos) {
      contents.problems.push_back(where + "no NAME=value");
      continue;
    }
    const std::string_view name = trim_blanks(line.substr(0, eq));
    if (!is_valid_name(name)) {
      contents.problems.push_back(where + "'" + std::string(name) + "' is not a variable name");
      continue;
    }
    const std::string_view value = unquote_or_strip_comment(trim_blanks(line.substr(eq + 1)));
    // setenv takes C strings and would cut the value at the NUL.
    if (value.find('\0') != std::string_view::npos) {
      contents.problems.push_back(where + "value contains a NUL byte");
      continue;
    }
    contents.entries.emplace_back(std::string(name), std::string(value));
  }
  return contents;
}

// Goes up two levels: "/proj/build/server" gives "/proj/.env".
std::filesystem::path dotenv_path_for_program(const std::filesystem::path& program_path) {
  return program_path.parent_path().parent_path() / ".env";
}

std::filesystem::path current_program_path(const char* argv0) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !self.empty()) return self;
  // An empty path tells the caller that the program's location is unknown.
  if (argv0 == nullptr || *argv0 == '\0') return {};
  std::filesystem::path fallback =
      std::filesystem::weakly_canonical(std::filesystem::absolute(argv0, ec), ec);
  return ec ? std::filesystem::path(argv0) : fallback;
}

namespace {

// Applies the file's entries through set_if_absent, which answers whether it set
// the variable.
template <typename SetIfAbsent>
int apply_dotenv(const std::filesystem::path& path, SetIfAbsent set_if_absent) {
  const std::optional<DotenvContents> contents = read_dotenv(path);
  if (!contents) return 0;
  int applied = 0;
  for (const auto& [name, value] : contents->entries) {
    // Duplicate names stay in file order, so the first one is set and later ones find it already
    // present.
    if (set_if_absent(name, value)) ++applied;
  }
  return applied;
}

}  // namespace

int load_dotenv(const std::filesystem::path& path) {
  return apply_dotenv(path, [](const std::string& name, const std::string& value) {
    // setenv without overwrite also reports success when the variable exists, so the getenv test
    // is what keeps the count right. A variable set to empty text counts as defined.
    return std::getenv(name.c_str()) == nullptr && ::setenv(name.c_str(), value.c_str(), 0) == 0;
  });
}

int load_dotenv(const std::filesystem::path& path, EnvironmentMap& environment) {
  return apply_dotenv(path, [&environment](const std::string& name, const std::string& value) {
    return environment.emplace(name, value).second;
  });
}

}  // namespace morevanth
