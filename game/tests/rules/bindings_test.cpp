/*
 * Checks how the bytes of a key-binding file become keyTable and keyRecordCount, and how
 * ReadPlayerActions combines those with device states into a bit mask per player. A test writes
 * raw bytes, calls LoadKeyBindings, presses fake keys or pads, then compares the actions. The
 * table, the count and the fake devices are globals, so SetUp clears them before the test arranges
 * its own state.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fake_kit.h"
#include "game/bindings.h"
#include "game/state.h"

namespace {

// The key-binding tool's defaults: arrows and Z, X, C, V for player 1,
// everything unbound for player 2.
std::vector<uint8_t> ToolDefaults() {
  std::vector<uint8_t> bytes;
  for (int code : {200, 208, 203, 205, 44, 45, 46, 47}) {
    bytes.push_back(uint8_t(code));
    bytes.push_back(0);
  }
  bytes.insert(bytes.end(), 16, 0xFF);
  return bytes;
}

// Packs 16-bit entries low byte first: the low byte is the scan code or pad bit, the high byte the
// device. 0x0104 is written as 04 01 and loads as bit 4 of pad 1; a plain 200 has device 0, the
// keyboard. Eight entries fill one player's record.
std::vector<uint8_t> Record(std::initializer_list<int> bindings) {
  std::vector<uint8_t> bytes;
  for (int b : bindings) {
    bytes.push_back(uint8_t(b & 0xFF));
    bytes.push_back(uint8_t((b >> 8) & 0xFF));
  }
  return bytes;
}

class BindingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    ResetFakeKit();
  }
  // gtest builds a new fixture for each test, so the relative name key.ini cannot pick up a file
  // left by another test.
  TemporaryFolder folder;
};

TEST_F(BindingsTest, ToolDefaultsGiveArrowsAndZxcvToPlayerOne) {
  WriteBytes("key.ini", ToolDefaults());
  ASSERT_EQ(LoadKeyBindings("Key.ini"), 0);  // the game's spelling reaches the tool's file
  EXPECT_EQ(keyRecordCount, 2);

  // The file lists Up, Down, Left, Right first, while action bits and table slots run Down, Left,
  // Right, Up. The first entry, 200, therefore answers as bit 3.
  const struct {
    int scanCode;
    int bit;
  } keys[] = {{200, 3}, {208, 0}, {203, 1}, {205, 2}, {44, 4}, {45, 5}, {46, 6}, {47, 7}};
  for (const auto& k : keys) {
    SetKeyDown(k.scanCode, true);
    EXPECT_EQ(ReadPlayerActions(0), 1 << k.bit) << "scan code " << k.scanCode;
    EXPECT_EQ(ReadPlayerActions(1), 0);
    SetKeyDown(k.scanCode, false);
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(keyTable[1][i].device, 255);
}

TEST_F(BindingsTest, RecordCountFollowsFileLength) {
  // A record is 16 bytes; the count rounds up and stops at 8. 17 bytes give 2, and 300 bytes,
  // which would round up to 19, give 8. An empty file is a successful load with 0 records.
  const struct {
    size_t length;
    int records;
  } cases[] = {{0, 0}, {1, 1}, {16, 1}, {17, 2}, {20, 2}, {32, 2}, {128, 8}, {200, 8}, {300, 8}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = ToolDefaults();
    bytes.resize(c.length, 0x10);
    WriteBytes("key.ini", bytes);
    // An impossible old count shows that the load overwrites it, even with 0.
    keyRecordCount = -5;
    EXPECT_EQ(LoadKeyBindings("key.ini"), 0);
    EXPECT_EQ(keyRecordCount, c.records) << c.length << " bytes";
  }
}

TEST_F(BindingsTest, RecordCutShortByEndOfFileKeepsOnlyWhatItHolds) {
  // 20 bytes: player 2 has Up (scan 17) and Down (scan 31) only.
  std::vector<uint8_t> bytes = ToolDefaults();
  bytes.resize(16);
  for (uint8_t b : Record({17, 31})) bytes.push_back(b);
  WriteBytes("key.ini", bytes);
  ASSERT_EQ(LoadKeyBindings("key.ini"), 0);
  EXPECT_EQ(keyRecordCount, 2);
  EXPECT_EQ(keyTable[1][3].device, 0);
  EXPECT_EQ(keyTable[1][3].code, 17);
  EXPECT_EQ(keyTable[1][0].code, 31);
  for (int i : {1, 2, 4, 5, 6, 7}) EXPECT_EQ(keyTable[1][i].device, 255) << i;

  // A single odd byte: the entry's high byte lies past the end.
  WriteBytes("key.ini", {44});
  ASSERT_EQ(LoadKeyBindings("key.ini"), 0);
  EXPECT_EQ(keyRecordCount, 1);
  // Without its high byte the entry keeps device 255. That is not the keyboard, so the code is
  // stored as a pad mask: 44 % 32 = 12, giving 1 << 12.
  EXPECT_EQ(keyTable[0][3].device, 255);
  EXPECT_EQ(keyTable[0][3].code, 1 << (44 % 32));
}

TEST_F(BindingsTest, MissingFileLeavesNoRecords) {
  EXPECT_EQ(LoadKeyBindings("Key.ini"), -1);
  EXPECT_EQ(keyRecordCount, 0);
  for (int code = 0; code < 256; ++code) SetKeyDown(code, true);
  SetPad(1, 0xFFFFFFFF);
  EXPECT_EQ(ReadPlayerActions(0), 0);
  EXPECT_EQ(ReadPlayerActions(1), 0);
  EXPECT_EQ(KeyStateReads(), 0);
}

TEST_F(BindingsTest, PadBindingsDecodeToBitMasks) {
  // Up: pad 1 bit 4 (button 0); Down: pad 1 bit 0 (stick down); Left: pad 2
  // bit 35 (tests bit 3); Right: pad 10; A: pad 254; B: scan code 0; C, D: pad 9 bit 27.
  WriteBytes("key.ini", Record({0x0104, 0x0100, 0x0223, 0x0A02, 0xFE04, 0x0000, 0x091B, 0x091B}));
  ASSERT_EQ(LoadKeyBindings("key.ini"), 0);
  EXPECT_EQ(keyTable[0][3].device, 1);
  EXPECT_EQ(keyTable[0][3].code, 16);
  EXPECT_EQ(keyTable[0][0].device, 1);
  EXPECT_EQ(keyTable[0][0].code, 1);
  EXPECT_EQ(keyTable[0][1].code, 8);

  const struct {
    int pad;
    uint32_t bits;
    int32_t actions;
  } cases[] = {
      {1, 1u << 4, ActionUp},
      {1, PadDown, ActionDown},
      {1, PadDown | (1u << 4), ActionDown | ActionUp},
      {2, PadUp, ActionLeft},
      {2, PadRight, 0},
      {9, 1u << 27, ActionButtonC | ActionButtonD},
      {3, 0xFFFFFFFF, 0},
  };
  for (const auto& c : cases) {
    ResetFakeKit();
    SetPad(c.pad, c.bits);
    EXPECT_EQ(ReadPlayerActions(0), c.actions) << "pad " << c.pad << " bits " << c.bits;
  }

  // Devices 10..254 are never read; scan code 0 is never down.
  ResetFakeKit();
  for (int code = 1; code < 256; ++code) SetKeyDown(code, true);
  EXPECT_EQ(ReadPlayerActions(0), 0);
}

TEST_F(BindingsTest, EachDeviceIsReadOncePerCall) {
  // Keyboard for five entries, pad 1 twice, pad 2 once.
  WriteBytes("key.ini", Record({44, 44, 45, 0x0104, 0x0105, 46, 0x0206, 47}));
  ASSERT_EQ(LoadKeyBindings("key.ini"), 0);
  SetKeyDown(44, true);
  SetPad(1, 1u << 5);
  // Key 44 serves the first two entries, Up and Down, and pad 1 bit 5 serves the fifth, button A.
  // Bit 4, bound to Right, is up and adds nothing.
  EXPECT_EQ(ReadPlayerActions(0), ActionUp | ActionDown | ActionButtonA);
  EXPECT_EQ(KeyStateReads(), 1);
  EXPECT_EQ(PadReads(1), 1);
  EXPECT_EQ(PadReads(2), 1);
  for (int pad = 3; pad <= 9; ++pad) EXPECT_EQ(PadReads(pad), 0);
}

TEST_F(BindingsTest, SameKeyOnTwoButtonsSetsBothBits) {
  WriteBytes("key.ini", Record({200, 208, 203, 205, 44, 44, 46, 47}));
  ASSERT_EQ(LoadKeyBindings("key.ini"), 0);
  SetKeyDown(44, true);
  EXPECT_EQ(ReadPlayerActions(0), ActionButtonA | ActionButtonB);
  EXPECT_EQ(ReadPlayerActions(1), 0);  // only one record
}

}  // namespace
