// The ".env" file: NAME=value lines that supply environment variables which are
// not already set.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/environment.h"

namespace morevanth {

struct DotenvContents {
  std::vector<std::pair<std::string, std::string>> entries;  // in file order
  std::vector<std::string> problems;                         // one text per ignored line
};

// A hand-edited file larger than this is ignored as a whole.
inline constexpr std::uintmax_t MAX_DOTENV_BYTES = 1024u * 1024u;

// Parses the text of a .env file. Blank lines and lines starting with '#' are
// skipped; "export NAME=value" is accepted; a value may be wrapped in single or
// double quotes, and an unquoted value ends at " #" (a trailing comment). Lines
// without '=' or with a name other than letters, digits and '_' (not starting
// with a digit) are reported and skipped.
DotenvContents parse_dotenv(std::string_view text);

// Where a program looks for .env: the parent of the directory that holds the
// program, which is the project root for a program built into build/.
std::filesystem::path dotenv_path_for_program(const std::filesystem::path& program_path);
// The running program's own path (from /proc/self/exe, else argv[0] made absolute).
std::filesystem::path current_program_path(const char* argv0);

// Reads the file at path, if it exists, and sets each variable the process
// environment does not already define. Prints one line per problem. Answers
// the number of variables set.
int load_dotenv(const std::filesystem::path& path);
// The same against a variable map instead of the process environment.
int load_dotenv(const std::filesystem::path& path, EnvironmentMap& environment);

}  // namespace morevanth
