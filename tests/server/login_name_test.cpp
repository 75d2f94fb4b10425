#include "server/chat/login_name.h"

#include <gtest/gtest.h>

namespace morevanth {
namespace {

TEST(LoginName, NameFromTheLoginMapOrTheDefault) {
  struct Case {
    Value login;
    std::size_t connected;
    std::string name;
  };
  const std::vector<Case> cases = {
      {Map{{"username", "  Ann\x01  "}}, 0, "Ann"},
      {Map{}, 2, "Player3"},                         // absent
      {Map{{"username", 42}}, 0, "Player1"},         // not a text
      {Map{{"username", nullptr}}, 4, "Player5"},    // nil
      {Map{{"username", " \t\r\n"}}, 1, "Player2"},  // nothing usable left
      {Map{{"username", std::string(40, 'b')}}, 0, std::string(32, 'b')},
      // Text-direction and invisible characters go; what they hid stays.
      {Map{{"username", "ev\u202Eli"}}, 0, "evli"},                      // right-to-left override
      {Map{{"username", "A\u200Bn\u200Dn\uFEFF"}}, 0, "Ann"},            // zero-width space, joiner, BOM
      {Map{{"username", "\u2066Bob\u2069\u00AD"}}, 0, "Bob"},            // isolate, soft hyphen
      {Map{{"username", "\U000E0041dmin"}}, 0, "dmin"},                  // tag character
      {Map{{"username", "\u200E\u200F\u202E\u2060"}}, 2, "Player3"},     // nothing visible left
      {Map{{"username", " \u200B Ann \u200B "}}, 0, "Ann"},              // blanks around hidden ones
      {Map{{"username", "Zo\u00EB \u00C5sa"}}, 0, "Zo\u00EB \u00C5sa"},  // accented letters stay
  };
  for (const Case& c : cases) {
    const std::optional<std::string> name = login_username(c.login, c.connected);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, c.name);
  }
}

TEST(LoginName, AnythingButAMapIsRefused) {
  for (const Value& login : {Value(nullptr), Value("Ann"), Value(7), Value(Array{"username", "Ann"})}) {
    EXPECT_FALSE(login_username(login, 0).has_value());
  }
}

}  // namespace
}  // namespace morevanth
