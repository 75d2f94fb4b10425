// Fuzz target for what the server makes of a connection's first object: the
// bytes go through the login decoder in the server's 4096-byte reads, and the
// first decoded object through login_username. Invariants (abort on violation):
//  - a login is refused exactly when the first object is not a map;
//  - the name is non-empty valid UTF-8 of at most 32 characters, without control
//    characters or surrounding blanks, and sanitising it again changes nothing;
//  - a missing or unusable name gives "Player" and the number that follows the
//    connected players.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/chat/chat_text.h"
#include "server/chat/login_name.h"
#include "shared/protocol.h"
#include "shared/wire_features.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using morevanth::fuzz::check;

using namespace morevanth;

// Counts characters; false when `s` is not valid UTF-8 or holds a control character.
bool clean_utf8(std::string_view s, std::size_t& chars) {
  chars = 0;
  for (std::size_t i = 0; i < s.size(); ++chars) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80             ? 1
                      : (b & 0xE0) == 0xC0 ? 2
                      : (b & 0xF0) == 0xE0 ? 3
                      : (b & 0xF8) == 0xF0 ? 4
                                           : 0;
    if (len == 0 || i + len > s.size()) return false;
    std::uint32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return false;
    i += len;
  }
  return true;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  // The first byte picks how many players are already connected.
  const std::size_t connected = size == 0 ? 0 : bytes[0] % 8;
  const std::string_view stream = size == 0 ? input : input.substr(1);

  StreamDecoder decoder = Protocol::create_unpacker();
  Value login;
  DecodeStatus status = DecodeStatus::NeedMore;
  for (std::size_t pos = 0; pos < stream.size() && status == DecodeStatus::NeedMore; pos += 4096) {
    decoder.feed(stream.substr(pos, 4096));
    status = decoder.next(login);
  }
  if (status != DecodeStatus::Ok) return 0;

  // A wire feature is on only when one of the first 32 entries of a `features`
  // list is exactly its name.
  const WireFeatures features = login_features(login);
  const Map* login_map = login.as_map();
  const Array* list = login_map != nullptr ? login_map->get_array("features") : nullptr;
  auto listed = [list](std::string_view feature_name) {
    if (list == nullptr) return false;
    for (std::size_t i = 0; i < list->size() && i < MAX_LOGIN_FEATURES; ++i) {
      const std::string* text = (*list)[i].as_str();
      if (text != nullptr && *text == feature_name) return true;
    }
    return false;
  };
  check(features.state_delta == listed(feature::STATE_DELTA));
  check(features.compact_players == listed(feature::COMPACT_PLAYERS));

  const std::optional<std::string> name = login_username(login, connected);
  check(name.has_value() == login.is_map());
  if (!name) return 0;
  std::size_t chars = 0;
  check(!name->empty());
  check(clean_utf8(*name, chars));
  check(chars <= MAX_USERNAME_CHARS);
  check(!is_blank(name->front()) && !is_blank(name->back()));
  check(sanitize_username(*name) == *name);

  const Value* raw = login.as_map()->find("username");
  const bool usable =
      raw != nullptr && raw->as_str() != nullptr && !sanitize_username(*raw->as_str()).empty();
  if (!usable) check(*name == "Player" + std::to_string(connected + 1));
  return 0;
}
