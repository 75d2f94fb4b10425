// Reading small user-editable files (settings, translation tables) with a size
// bound, so a huge or endless file is refused instead of read into memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shared/value.h"

namespace morevanth {

// Hand-edited client files larger than this are refused.
inline constexpr std::uintmax_t MAX_CLIENT_FILE_BYTES = 1024u * 1024u;
// Nesting bound for the JSON of those files.
inline constexpr int MAX_CLIENT_JSON_DEPTH = 64;

enum class CappedReadStatus { Ok, Missing, TooLarge, Unreadable };

struct CappedRead {
  CappedReadStatus status = CappedReadStatus::Missing;
  std::string text;   // the contents when Ok
  std::string error;  // a short reason otherwise
};

// Reads a regular file of at most max_bytes. A path that does not exist or is
// not a regular file is Missing. The bound is checked on the bytes read as well,
// so a file that grows while it is read is refused too.
CappedRead read_capped_file(const std::filesystem::path& path,
                            std::uintmax_t max_bytes = MAX_CLIENT_FILE_BYTES);

// Parses the JSON text of such a file, which must be an object nesting at most
// MAX_CLIENT_JSON_DEPTH levels; nothing, with the reason in *error, otherwise.
std::optional<Value> parse_json_object(std::string_view json_text, std::string* error);

}  // namespace morevanth
