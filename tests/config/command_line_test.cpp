/*
 * Runs the server's command line parser on made-up arguments and checks the options, exit code and
 * printed text. A small helper supplies the program name and collects both streams. Options are
 * present only when the server should start; help and errors both leave them empty and differ in
 * exit code.
 */
#include "server/config/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace morevanth {
namespace {

using ::testing::HasSubstr;

struct Parsed {
  CommandLineOutcome outcome;
  std::string out;
  std::string err;
};

Parsed parse(std::vector<const char*> args) {
  // The parser expects the usual argv layout, with the program name first. Without it the first
  // real argument would be taken for the name.
  args.insert(args.begin(), "server");
  std::ostringstream out;
  std::ostringstream err;
  // The texts start empty and are filled afterwards, because the streams hold their output only
  // once the parser has returned.
  Parsed p{parse_server_command_line(static_cast<int>(args.size()), args.data(), out, err), "", ""};
  p.out = out.str();
  p.err = err.str();
  return p;
}

TEST(ServerCommandLine, Defaults) {
  const Parsed p = parse({});
  // A fatal check, since the lines below dereference the optional.
  ASSERT_TRUE(p.outcome.options.has_value());
  EXPECT_EQ(p.outcome.options->host, "localhost");
  EXPECT_EQ(p.outcome.options->port, 5555);
  EXPECT_FALSE(p.outcome.options->seed.has_value());
  EXPECT_FALSE(p.outcome.options->new_world);
}

TEST(ServerCommandLine, EveryOption) {
  const Parsed p = parse({"--host", "0.0.0.0", "--port", "7000", "--seed", "red dust", "--new-world"});
  ASSERT_TRUE(p.outcome.options.has_value()) << p.err;
  EXPECT_EQ(p.outcome.options->host, "0.0.0.0");
  EXPECT_EQ(p.outcome.options->port, 7000);
  EXPECT_EQ(p.outcome.options->seed, "red dust");
  EXPECT_TRUE(p.outcome.options->new_world);
  // The value may also be joined to the option with an equals sign.
  const Parsed eq = parse({"--port=6000", "--seed", ""});
  ASSERT_TRUE(eq.outcome.options.has_value()) << eq.err;
  EXPECT_EQ(eq.outcome.options->port, 6000);
  EXPECT_EQ(eq.outcome.options->seed, "");  // given but empty: the caller falls back to WORLD_SEED
}

TEST(ServerCommandLine, HelpShowsTheDescriptionAndHelpTexts) {
  const Parsed p = parse({"--help"});
  // Help is not an error, but there are no options to start with, so a caller has to test for them
  // and not rely on the exit code alone.
  EXPECT_FALSE(p.outcome.options.has_value());
  EXPECT_EQ(p.outcome.exit_code, 0);
  for (const char* text :
       {"MOREVANTH Server", "--host", "Host address", "--port", "Port number", "--seed",
        "World seed (only used for new worlds)", "--new-world", "Create new world (delete existing save)"}) {
    EXPECT_THAT(p.out, HasSubstr(text));
  }
}

TEST(ServerCommandLine, BadArgumentsEndWithAnError) {
  // Covers text that is not a number, ports on both sides of the valid range, an unknown option,
  // and an option without its value.
  for (const auto& args : std::vector<std::vector<const char*>>{
           {"--port", "abc"}, {"--port", "0"}, {"--port", "70000"}, {"--bogus"}, {"--host"}}) {
    const Parsed p = parse(args);
    EXPECT_FALSE(p.outcome.options.has_value()) << args[0];
    EXPECT_NE(p.outcome.exit_code, 0) << args[0];
    EXPECT_FALSE(p.err.empty()) << args[0];
  }
}

}  // namespace
}  // namespace morevanth
