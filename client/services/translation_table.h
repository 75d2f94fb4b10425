// One language's texts, flattened from its JSON tree: "ui.death.title" is the
// path of object names joined by dots. Only leaves are entries, so a key that
// names an object is simply missing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "client/services/log_sink.h"

namespace morevanth {

struct TextKeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

using TranslationTable = std::unordered_map<std::string, std::string, TextKeyHash, std::equal_to<>>;

// Translation files may be larger than settings files, but not without bound.
inline constexpr std::uintmax_t MAX_TRANSLATION_FILE_BYTES = 4u * 1024u * 1024u;

// Flattens the JSON text of a translation file. Leaves that are not texts are
// kept in their JSON text form; object names holding a dot are skipped (no dotted
// key can reach them). Nothing, with the reason in *error, when the text is not a
// JSON object or nests deeper than 64 levels.
std::optional<TranslationTable> parse_translation_table(std::string_view json_text,
                                                        std::string* error = nullptr);

// Reads and flattens a file. A missing file is an empty table; an unreadable,
// oversized or malformed one is an empty table and one line on the log.
TranslationTable load_translation_table(const std::filesystem::path& file, const LogSink& log);

}  // namespace morevanth
