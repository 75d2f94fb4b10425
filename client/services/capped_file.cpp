/*
 * Loads a file within a byte limit and, as a separate step, parses JSON text that must hold an
 * object. read_capped_file reports failures through a status and a reason and fills the text only
 * when the status is Ok, so the status has to be checked before the text is passed on.
 */
#include "client/services/capped_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "shared/json_value.h"

namespace morevanth {

CappedRead read_capped_file(const std::filesystem::path& path, std::uintmax_t max_bytes) {
  CappedRead result;
  std::error_code ec;
  // With ec the query reports errors without throwing; a failed query also gives false and so
  // counts as Missing.
  if (!std::filesystem::is_regular_file(path, ec)) {
    result.status = CappedReadStatus::Missing;
    result.error = "not found";
    return result;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    result.status = CappedReadStatus::Unreadable;
    result.error = ec.message();
    return result;
  }
  if (size > max_bytes) {
    result.status = CappedReadStatus::TooLarge;
    result.error = "larger than " + std::to_string(max_bytes) + " bytes";
    return result;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.status = CappedReadStatus::Unreadable;
    result.error = std::strerror(errno);
    return result;
  }
  // Read in pieces and stop once past the bound, which also catches a file that
  // grew after the size check.
  std::string text;
  // The size check above keeps this reservation within max_bytes.
  text.reserve(static_cast<std::size_t>(size));
  char buffer[64 * 1024];
  while (in) {
    in.read(buffer, sizeof buffer);
    // The last read usually comes up short and sets the fail bit although it delivered bytes, so
    // gcount() decides how much is kept.
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text.size() > max_bytes) {
      result.status = CappedReadStatus::TooLarge;
      result.error = "larger than " + std::to_string(max_bytes) + " bytes";
      return result;
    }
  }
  // Reaching the end sets the eof and fail bits but not bad, which singles out a real read error.
  if (in.bad()) {
    result.status = CappedReadStatus::Unreadable;
    result.error = "read error";
    return result;
  }
  result.status = CappedReadStatus::Ok;
  result.text = std::move(text);
  return result;
}

std::optional<Value> parse_json_object(std::string_view json_text, std::string* error) {
  std::optional<Value> parsed = value_from_json_text(json_text, MAX_CLIENT_JSON_DEPTH);
  if (!parsed) {
    if (error)
      *error = "not valid JSON (or nested deeper than " + std::to_string(MAX_CLIENT_JSON_DEPTH) + " levels)";
    return std::nullopt;
  }
  if (!parsed->is_map()) {
    if (error) *error = "not a JSON object";
    return std::nullopt;
  }
  return parsed;
}

}  // namespace morevanth
