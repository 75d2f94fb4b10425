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
