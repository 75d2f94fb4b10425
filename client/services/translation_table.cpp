/*
 * Turns a JSON object of nested translations into one flat table with dotted keys: {"menu":
 * {"quit": "Exit"}} yields "menu.quit". Loading reads a size-capped file and parses it; a missing
 * file gives an empty table silently, other failures an empty table and a log line.
 */
#include "client/services/translation_table.h"

#include "client/services/capped_file.h"
#include "shared/json_value.h"
#include "shared/value.h"

namespace morevanth {
namespace {

void flatten(const Map& node, const std::string& prefix, TranslationTable& out) {
  for (const auto& [name, value] : node) {
    // A dotted name is skipped because "menu.quit" at the top could collide with "quit" inside
    // "menu".
    if (name.find('.') != std::string::npos) continue;
    std::string key = prefix.empty() ? name : prefix + "." + name;
    if (const Map* child = value.as_map()) {
      flatten(*child, key, out);
    } else if (const std::string* text = value.as_str()) {
      out.insert_or_assign(std::move(key), *text);
    } else {
      // Numbers, lists and other non-text values are kept as their JSON text.
      out.insert_or_assign(std::move(key), value_to_json_text(value));
    }
  }
}

}  // namespace

std::optional<TranslationTable> parse_translation_table(std::string_view json_text, std::string* error) {
  const std::optional<Value> parsed = parse_json_object(json_text, error);
  if (!parsed) return std::nullopt;
  const Map* root = parsed->as_map();
  TranslationTable table;
  flatten(*root, {}, table);
  return table;
}

TranslationTable load_translation_table(const std::filesystem::path& file, const LogSink& log) {
  const CappedRead read = read_capped_file(file, MAX_TRANSLATION_FILE_BYTES);
  if (read.status == CappedReadStatus::Missing) return {};
  // Starts as the read error; parsing gets to replace it.
  std::string error = read.error;
  if (read.status == CappedReadStatus::Ok) {
    if (std::optional<TranslationTable> table = parse_translation_table(read.text, &error))
      return std::move(*table);
  }
  if (log) log("⚠️  Ignoring translation file " + file.string() + ": " + error);
  return {};
}

}  // namespace morevanth
