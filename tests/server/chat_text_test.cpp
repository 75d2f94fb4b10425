/*
 * Checks the text handling behind chat: reading a time argument, showing a clock, recognising
 * commands, and cleaning or cutting what players type. The functions work on plain values, so the
 * tests need no server. Times are minutes of the day throughout: parsing may give a value outside
 * the day, and wrapping brings it back before it is formatted.
 */
#include "server/chat/chat_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace morevanth {
namespace {

TEST(ChatTime, ArgumentsFromTheCommandTable) {
  struct Case {
    const char* word;
    std::optional<double> minutes;
  };
  // Small whole numbers are hours, so 7 gives 7 * 60 = 420, while 90 is taken as minutes. No value
  // means the word is refused.
  const Case cases[] = {
      {"7", 420.0},
      {"90", 90.0},
      {"24", 1440.0},
      {"-5", -300.0},
      {"dusk", 1080.0},
      {"NIGHT", 1320.0},
      {"den", 720.0},
      {"svítání", 360.0},
      {"0:00", 0.0},
      {"23:59", 1439.0},
      {"12:75", std::nullopt},
      {"24:00", std::nullopt},
      {"noon", std::nullopt},
      {"1:2:3", std::nullopt},
      {"", std::nullopt},
      {"7.5", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_time_argument(c.word), c.minutes) << c.word;
  }
}

TEST(ChatTime, WrapAndFormat) {
  // /time -5 lands on 19:00, /time 24 on 00:00.
  EXPECT_EQ(format_clock(wrap_game_time(-300.0)), "19:00");
  EXPECT_EQ(format_clock(wrap_game_time(1440.0)), "00:00");
  EXPECT_EQ(format_clock(wrap_game_time(1080.0)), "18:00");
  // 1440.5 minus a day of 1440 leaves 0.5: wrapping keeps the fraction.
  EXPECT_DOUBLE_EQ(wrap_game_time(1439.5 + 1.0), 0.5);
  EXPECT_EQ(format_clock(std::nan("")), "--:--");
}

TEST(ChatCommands, RecognisedByPrefixInOrder) {
  EXPECT_EQ(classify_chat_command("hello"), ChatCommand::None);
  // Only the start of the word is compared, so "/timer" counts as the time command.
  EXPECT_EQ(classify_chat_command("/timer 5"), ChatCommand::Time);
  EXPECT_EQ(classify_chat_command("/layer"), ChatCommand::Layer);
  EXPECT_EQ(classify_chat_command("/give resource_wood"), ChatCommand::Give);
  EXPECT_EQ(classify_chat_command("/give"), ChatCommand::Unknown);
  EXPECT_EQ(classify_chat_command("/fly"), ChatCommand::Unknown);
  EXPECT_EQ(split_words("  /give   a\tb  ").size(), 3u);
}

TEST(ChatText, UsernamesAreCleanedAndBounded) {
  // The control bytes go, but the printable rest of the escape sequence stays.
  EXPECT_EQ(sanitize_username("  Ann\x01\x1b[31m  "), "Ann[31m");
  EXPECT_EQ(sanitize_username("\t\n"), "");
  const std::string huge(2 * 1024 * 1024, 'x');
  EXPECT_EQ(sanitize_username(huge), std::string(32, 'x'));
  // A multi-byte character is never cut in half.
  std::string czech;
  for (int i = 0; i < 40; ++i) czech += "\xC5\xA1";  // š
  const std::string cut = sanitize_username(czech);
  // The limit of 32 counts characters, not bytes: 32 of two bytes each make 64.
  EXPECT_EQ(cut.size(), 64u);
  EXPECT_EQ(truncate_utf8("ab\xFF", 10), "ab\xEF\xBF\xBD");
  // A blank where the name is cut does not end it.
  EXPECT_EQ(sanitize_username(std::string(31, 'a') + " b"), std::string(31, 'a'));
}

TEST(ChatText, ChatLinesKeepBlanksButAreCut) {
  EXPECT_EQ(clamp_chat_message("  hi  "), "  hi  ");
  EXPECT_EQ(clamp_chat_message(std::string(1000, 'a')).size(), 256u);
}

}  // namespace
}  // namespace morevanth
