// Fuzz target for what the server makes of a connection's first object: the
// bytes go through the login decoder in the server's 4096-byte reads, and the
// first decoded object through login_username. Invariants (abort on violation):
//  - a login is refused exactly when the first object is not a map;
//  - the name is non-empty valid UTF-8 of at most 32 characters, without control
//    characters or surrounding blanks, and sanitising it again changes nothing;
//  - a missing or unusable name gives "Player" and the number that follows the
//    connected players;
//  - the name holds no text-direction or invisible characters;
//  - `secret` is a usable secret exactly when it is a text of 16 to 256 bytes
//    (and then it is that text), absent when missing or nil, unusable otherwise;
//  - a wire feature is on only when one of the first 32 entries of a `features`
//    list is exactly its name, and on whenever the first entry is.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/accounts/account_secret.h"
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
    // Direction marks, embeddings, overrides, isolates, zero-width characters, BOM.
    if ((cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) ||
        cp == 0xFEFF || cp == 0x2060 || cp == 0x00AD)
      return false;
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

  const LoginSecret secret = login_secret(login);
  const Map* map = login.as_map();
  const Value* raw_secret = map != nullptr ? map->find("secret") : nullptr;
  const std::string* secret_text = raw_secret != nullptr ? raw_secret->as_str() : nullptr;
  if (raw_secret == nullptr || raw_secret->is_nil()) {
    check(secret.kind == LoginSecret::Kind::Absent);
  } else if (secret_text != nullptr && secret_text->size() >= MIN_SECRET_BYTES &&
             secret_text->size() <= MAX_SECRET_BYTES) {
    check(secret.kind == LoginSecret::Kind::Valid && secret.text == *secret_text);
  } else {
    check(secret.kind == LoginSecret::Kind::Invalid && secret.text.empty());
  }

  const WireFeatures features = login_features(login);
  const Array* list = map != nullptr ? map->get_array("features") : nullptr;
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
