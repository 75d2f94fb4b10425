// The chat line editor: limits by code points, paste, recall and the Backspace repeat.
#include "client/view/chat_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "client/view/game_view_state.h"
#include "client/view/key_codes.h"
#include "client/view/recording_view_requests.h"
#include "shared/utf8_text.h"

namespace morevanth {
namespace {

struct ChatFixture {
  ChatState chat;
  ChatLineEditor editor;
  RecordingViewRequests requests;
  std::string clipboard;

  ChatFixture() {
    editor.open(chat);
    editor.update(chat, 0.016);  // the opening key's batch is over
  }
  void key(std::int32_t k, std::uint16_t mods = 0, bool repeat = false) {
    editor.key_down(
        chat, k, mods, repeat, [this] { return clipboard; }, &requests);
  }
  void send(const std::string& line) {
    if (!chat.active) {
      editor.open(chat);
      editor.update(chat, 0.016);
    }
    editor.text(chat, line);
    key(keys::RETURN);
  }
};

TEST(ChatEditor, TheOpeningKeysTextIsDroppedAndLaterTextIsKept) {
  ChatState chat;
  ChatLineEditor editor;
  editor.open(chat);
  editor.text(chat, "t");  // same batch of events as the T that opened chat
  EXPECT_EQ(chat.input, "");
  editor.update(chat, 0.016);
  editor.text(chat, "hi");
  EXPECT_EQ(chat.input, "hi");
}

TEST(ChatEditor, LengthIsCountedInCodePointsForTypingAndPasting) {
  ChatFixture f;
  // 120 two-byte letters typed one event: the first 100 stay, no character is split.
  std::string typed;
  for (int i = 0; i < 120; ++i) typed += "č";
  f.editor.text(f.chat, typed);
  EXPECT_EQ(utf8_length(f.chat.input), 100u);
  EXPECT_EQ(f.chat.input.size(), 200u);
  f.editor.text(f.chat, "x");  // full: nothing more
  EXPECT_EQ(utf8_length(f.chat.input), 100u);

  ChatFixture g;
  g.editor.text(g.chat, std::string(95, 'a'));
  g.clipboard = "line one\r\nline\ttwo";
  g.key(keys::letter('v'), keys::MOD_CTRL);
  EXPECT_EQ(g.chat.input, std::string(95, 'a') + "line ");  // at most 5 more; CR gone, LF a blank

  ChatFixture h;
  h.clipboard =
      "a\r\nb\x01"
      "c";
  h.key(keys::letter('v'), keys::MOD_GUI);
  EXPECT_EQ(h.chat.input, "a bc");  // control characters never reach the line
}

TEST(ChatEditor, ControlTextIsIgnoredAndBackspaceRemovesWholeCharacters) {
  ChatFixture f;
  f.editor.text(f.chat, "\x1b[A");
  EXPECT_EQ(f.chat.input, "");
  f.editor.text(f.chat, "ač");
  f.key(keys::BACKSPACE);
  EXPECT_EQ(f.chat.input, "a");
}

TEST(ChatEditor, EnterSendsTheTrimmedLineAndTheHistoryKeepsItOnce) {
  ChatFixture f;
  f.send("  hello  ");
  f.send("hello");
  f.send("   ");  // blank: nothing sent
  ASSERT_EQ(f.requests.actions.size(), 2u);
  EXPECT_EQ(f.requests.actions[0].get_str("text"), "hello");
  EXPECT_FALSE(f.chat.active);
  EXPECT_EQ(f.editor.history().size(), 1u);

  f.requests.is_connected = false;
  f.send("lost");
  EXPECT_EQ(f.requests.actions.size(), 2u);  // no transport, nothing sent, chat still closes
  EXPECT_FALSE(f.chat.active);
}

TEST(ChatEditor, HistoryKeepsTheNewestFifty) {
  ChatFixture f;
  for (int i = 0; i < 55; ++i) f.send("line " + std::to_string(i));
  ASSERT_EQ(f.editor.history().size(), ChatLineEditor::HISTORY_SIZE);
  EXPECT_EQ(f.editor.history().front(), "line 5");
  EXPECT_EQ(f.editor.history().back(), "line 54");
}

TEST(ChatEditor, UpAndDownRecallAndRestoreTheStashedLine) {
  ChatFixture f;
  f.send("first");
  f.send("second");
  f.editor.open(f.chat);
  f.editor.update(f.chat, 0.016);
  f.editor.text(f.chat, "draft");
  f.key(keys::UP);
  EXPECT_EQ(f.chat.input, "second");
  f.key(keys::UP);
  EXPECT_EQ(f.chat.input, "first");
  f.key(keys::UP);  // the oldest stays
  EXPECT_EQ(f.chat.input, "first");
  f.key(keys::DOWN);
  EXPECT_EQ(f.chat.input, "second");
  f.key(keys::DOWN);
  EXPECT_EQ(f.chat.input, "draft");
  f.key(keys::letter('a'), keys::MOD_CTRL);
  EXPECT_EQ(f.chat.input, "");
  f.editor.text(f.chat, "x");
  f.key(keys::ESCAPE);
  EXPECT_FALSE(f.chat.active);
  EXPECT_EQ(f.chat.input, "");
}

TEST(ChatEditor, HeldBackspaceRepeatsAfterTheDelayWithTheRemainderCarried) {
  ChatFixture f;
  f.editor.text(f.chat, std::string(50, 'a'));
  f.key(keys::BACKSPACE);
  EXPECT_EQ(f.chat.input.size(), 49u);
  f.key(keys::BACKSPACE, 0, /*repeat=*/true);  // the window's own repeat is ignored
  EXPECT_EQ(f.chat.input.size(), 49u);
  f.editor.update(f.chat, 0.39);
  EXPECT_EQ(f.chat.input.size(), 49u);
  f.editor.update(f.chat, 0.02);  // 0.41 s held: one repeat (at 0.40)
  EXPECT_EQ(f.chat.input.size(), 48u);
  f.editor.update(f.chat, 0.095);  // 0.505 s: repeats due at 0.43, 0.46, 0.49
  EXPECT_EQ(f.chat.input.size(), 45u);
  f.editor.key_up(keys::BACKSPACE);
  f.editor.update(f.chat, 1.0);
  EXPECT_EQ(f.chat.input.size(), 45u);
}

}  // namespace
}  // namespace morevanth
