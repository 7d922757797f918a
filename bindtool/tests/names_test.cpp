#include "bindtool/names.h"

#include <gtest/gtest.h>

#include "common/key_codes.h"

namespace {

class NamesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitPadNames();
    InitKeyNames();
  }
};

TEST_F(NamesTest, KeysShowTheirTableNames) {
  const struct {
    int code;
    const char* name;
  } cases[] = {
      {1, "Esc"},
      {11, "0"},
      {12, "-"},
      {43, "_"},
      {56, "L_ALT"},
      {57, "SPACE"},
      {70, "SrcLock"},
      {83, "T_."},
      {87, "F11"},
      {88, "F12"},
      {100, "F13"},
      {102, "F15"},
      {148, "KANJI"},
      {156, "T_Enter"},
      {181, "T_/"},
      {184, "R_ALT"},
      {200, "UP"},
      {208, "DOWN"},
      {209, "PageDonw"},
      {220, "R_Win"},
      // Codes without a name.
      {0, ""},
      {13, ""},
      {40, ""},
      {41, ""},
      {84, ""},
      {85, ""},
      {86, ""},
      {158, ""},
      {255, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(BindingCaption(0, c.code), c.name) << c.code;
  int named = 0;
  for (int code = 0; code < KeyNameCount; ++code) named += !KeyName(code).empty();
  EXPECT_EQ(named, 103);
}

// The tool binds the keys of the key table, which the game reads too: each
// key it has a name for is one of them.
TEST_F(NamesTest, EveryNamedKeyIsInTheKeyTable) {
  for (int code = 1; code < KeyNameCount; ++code) {
    if (KeyName(code).empty()) continue;
    bool inTable = false;
    for (const KeyCodes& key : KeyCodeTable) inTable = inTable || key.directInput == code;
    EXPECT_TRUE(inTable) << KeyName(code);
  }
}

TEST_F(NamesTest, PadInputsShowPadNumberAndInputName) {
  const struct {
    int pad, bit;
    const char* caption;
  } cases[] = {
      {1, 0, "PAD 1_↓"},
      {1, 1, "PAD 1_←"},
      {1, 2, "PAD 1_→"},
      {1, 3, "PAD 1_↑"},
      {1, 4, "PAD 1_A"},
      {2, 4, "PAD 2_A"},
      {12, 20, "PAD 12_Q"},
      // Beyond the name table: no caption at all.
      {1, 21, ""},
      {3, 30, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(BindingCaption(c.pad, c.bit), c.caption) << c.bit;
}

}  // namespace
