// InputLineModal with scripted text, composition and keys.
#include <cstring>

#include "kit/tests/kit_fixture.h"

namespace {

// Each test lays out text, compositions, key presses or a window close by millisecond first,
// because InputLineModal does not return until the line ends, and then runs the entry through that
// script. Checks cover the result, the Shift-JIS bytes in the buffer and, in some tests, the
// pixels and the number of presents. Press releases a key one millisecond after pressing it, so
// its times need at least that gap.
constexpr int Enter = 28, Backspace = 14, Escape = 1;

void Press(uint32_t atMs, int scanCode) {
  HeadlessKey(atMs, scanCode, true);
  HeadlessKey(atMs + 1, scanCode, false);
}

struct Entry {
  int result;
  std::string text;
};

// The buffer starts as 63 X's and a terminator, so an entry that writes nothing comes back as
// those X's while an empty line comes back as "". Keep maxBytes at 63 or less, to leave room for
// the terminator.
Entry RunEntry(int maxBytes, int cancelable = 0) {
  char buffer[64];
  std::memset(buffer, 'X', sizeof buffer);
  buffer[sizeof buffer - 1] = '\0';
  const int result = InputLineModal(220, 250, maxBytes, buffer, cancelable);
  return {result, buffer};
}

}  // namespace

using KitLineInput = HeadlessKit;

TEST_F(KitLineInput, KeepsWholeCharactersWithinTheByteLimit) {
  // The limit counts Shift-JIS bytes, not UTF-8: a full-width character takes two, so ten bytes
  // hold five of the six kana. With a limit of 4, "abc" takes three, the kana would make five and
  // is refused, and "d" still fills the last byte.
  const struct {
    const char* name;
    int maxBytes;
    std::vector<std::string> typed;  // each a commit of the input method
    std::string expected;            // UTF-8
  } cases[] = {
      {"five full-width of ten bytes", 10, {"あいうえおか"}, "あいうえお"},
      {"a pair that would split is refused, a byte still fits", 4, {"abcあ", "d"}, "abcd"},
      {"one commit split at its last fitting character", 3, {"aいう"}, "aい"},
      {"characters without a Shift-JIS form are refused",
       10,
       {"a\xF0\x9F\x98\x80"
        "b"},
       "ab"},
      {"control characters are refused", 10, {"a\tb\x7F"}, "ab"},
      {"half-width katakana is one byte", 2, {"ｱｲｳ"}, "ｱｲ"},
      {"nothing typed", 10, {}, ""},
      {"no room at all", 0, {"a"}, ""},
  };
  for (const auto& c : cases) {
    // The clock runs on from case to case, so times start from HeadlessNow() and the old script is
    // dropped first.
    HeadlessClearScript();
    uint32_t at = HeadlessNow() + 5;
    for (const std::string& text : c.typed) HeadlessText(at++, text);
    Press(at + 5, Enter);
    const Entry entry = RunEntry(c.maxBytes);
    EXPECT_EQ(entry.result, 0) << c.name;
    EXPECT_EQ(entry.text, Sjis(c.expected)) << c.name;
  }
}

TEST_F(KitLineInput, BackspaceRemovesOneCharacterAndEscapeDoesNotCancel) {
  // The line goes aあい, aあ, then aあb after the ignored Escape, and the Backspaces at 40, 50 and 60
  // ms leave aあ, a and nothing.
  HeadlessText(5, "aあい");
  Press(10, Backspace);
  Press(20, Escape);
  HeadlessText(30, "b");
  Press(40, Backspace);
  Press(50, Backspace);
  Press(60, Backspace);    // on an empty line: nothing
  HeadlessText(70, "ソ");  // its second byte is a backslash
  HeadlessText(71, "x");
  Press(80, Backspace);
  Press(90, Enter);
  const Entry entry = RunEntry(10);
  EXPECT_EQ(entry.result, 0);
  EXPECT_EQ(entry.text, Sjis("ソ"));
}

TEST_F(KitLineInput, CompositionShowsButKeysBelongToTheInputMethodWhileItRuns) {
  // A dark background, so that the white pixels looked for below can only come from the entry.
  DrawRectangle(0, 0, 640, 480, 0x000040, 1);
  HeadlessComposition(5, "かんじ");
  Press(10, Enter);  // chooses the conversion, not the line
  HeadlessComposition(15, "漢字");
  HeadlessText(20, "漢字");
  Press(30, Enter);
  const size_t before = HeadlessPresentCount();
  const Entry entry = RunEntry(10);
  EXPECT_EQ(entry.result, 0);
  EXPECT_EQ(entry.text, Sjis("漢字"));
  EXPECT_GT(HeadlessPresentCount(), before + 2);
  // Some frame during the entry showed the preedit near (220, 250).
  bool shown = false;
  for (size_t i = 0; i < HeadlessFrameCount() && !shown; ++i) {
    const HeadlessFrame& frame = HeadlessFrameAt(i);
    // From 5 to 9 ms the first composition is up and nothing has been committed yet, so the text
    // drawn then is the preedit.
    if (frame.atMs < 5 || frame.atMs >= 10) continue;
    for (int y = 250; y < 280 && !shown; ++y) {
      for (int x = 220; x < 300; ++x) shown = shown || frame.pixels[y * 640 + x] == 0xFFFFFF;
    }
  }
  EXPECT_TRUE(shown);
}

TEST_F(KitLineInput, ScreenIsPutBackAndPresented) {
  DrawRectangle(0, 0, 640, 480, 0x204060, 1);
  // The edges of this second colour run close to the entry, so filling the area with one colour
  // would not pass for a restore.
  DrawRectangle(200, 240, 400, 300, 0xFFFF00, 1);
  const std::vector<uint32_t> before = HeadlessBackBuffer();
  HeadlessText(5, "name");
  Press(2000, Enter);  // long enough for the caret to blink
  EXPECT_EQ(RunEntry(10).result, 0);
  EXPECT_EQ(HeadlessBackBuffer(), before);
  // The last presented frame must match too; restoring the back buffer alone would leave the entry
  // on the screen.
  EXPECT_EQ(HeadlessLastFrame().pixels, before);
  EXPECT_LT(HeadlessPresentCount(), 20u) << "presents only when the entry changes";
}

TEST_F(KitLineInput, TheConfirmingEnterIsNotSeenAgainAfterwards) {
  HeadlessText(5, "a");
  Press(10, Enter);
  EXPECT_EQ(RunEntry(10).result, 0);
  // The release at 11 ms passes here. An unread tap would still read as down once, so the 0 below
  // shows that the entry used up the press.
  WaitMilliseconds(5);
  EXPECT_EQ(IsKeyDown(Enter), 0);
}

TEST_F(KitLineInput, WindowClosedFirstWritesNothing) {
  DrawRectangle(0, 0, 640, 480, 0x204060, 1);
  const std::vector<uint32_t> before = HeadlessBackBuffer();
  HeadlessText(5, "abc");
  HeadlessCloseWindow(10);
  Press(20, Enter);
  const Entry entry = RunEntry(10);
  EXPECT_EQ(entry.result, -1);
  // The text typed before the close is dropped, not handed over in part.
  EXPECT_EQ(entry.text, std::string(63, 'X'));
  EXPECT_EQ(HeadlessBackBuffer(), before);
  EXPECT_EQ(RunEntry(10).result, -1);  // and at once once closed
}

TEST_F(KitLineInput, EscapeCancelsOnlyWhenAllowed) {
  HeadlessText(5, "abc");
  Press(10, Escape);
  const Entry entry = RunEntry(10, 1);
  EXPECT_EQ(entry.result, -1);
  EXPECT_EQ(entry.text, std::string(63, 'X'));
}
