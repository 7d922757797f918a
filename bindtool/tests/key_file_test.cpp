/*
 * Checks reading and writing key.ini against the raw bytes on disk, the entries in Key_data and
 * the messages recorded by the fixture. Each test runs in its own empty folder, so a test that
 * writes no file starts with none, and a directory of that name stands for a file that can be
 * neither read nor written.
 */
#include "bindtool/key_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "bindtool/tool_state.h"
#include "tool_fixture.h"

namespace {

using KeyFileTest = ToolTest;

// Low byte first: C8 00 is 200, the up arrow, and 2C 00 is 44, Z. FF FF is -1, an unbound slot of
// player 2.
const std::vector<uint8_t> DefaultFile = {
    0xC8, 0x00, 0xD0, 0x00, 0xCB, 0x00, 0xCD, 0x00, 0x2C, 0x00, 0x2D, 0x00, 0x2E, 0x00, 0x2F, 0x00,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// In the short file 04 01 is 1 * 256 + 4 = 260, and the single byte 2C after it makes no entry, so
// slot 2 stays 0. An empty file brings no message, unlike a missing one.
TEST_F(KeyFileTest, LoadReadsWhatTheFileHolds) {
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    std::vector<int16_t> expected;  // the first entries; the rest stay 0
  } cases[] = {
      {"whole file",
       KeyFileBytes({200, 260, -1, 0, 44, 513, 13, 256 + 25, 1, 2, 3, 4, 5, 6, 7, 8}),
       {200, 260, -1, 0, 44, 513, 13, 256 + 25, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"short file, half an entry at the end", {0xC8, 0x00, 0x04, 0x01, 0x2C}, {200, 260}},
      {"empty file", {}, {}},
  };
  for (const auto& c : cases) {
    ResetToolState();
    messages.clear();
    WriteKeyFile(c.file);
    LoadKeys();
    EXPECT_TRUE(messages.empty()) << c.what;
    for (int i = 0; i < BindingSlotCount; ++i) {
      const int16_t expected = i < static_cast<int>(c.expected.size()) ? c.expected[i] : 0;
      EXPECT_EQ(Key_data[i], expected) << c.what << ", entry " << i;
    }
  }
}

TEST_F(KeyFileTest, LoadReadsOnlyTheFirst32BytesOfALongerFile) {
  std::vector<uint8_t> file = DefaultFile;
  file.insert(file.end(), {0x11, 0x22, 0x33, 0x44});
  file[0] = 0x10;  // Q
  WriteKeyFile(file);
  LoadKeys();
  EXPECT_EQ(Key_data[0], 16);
  // Entry 15 is bytes 30 and 31, the last ones read.
  EXPECT_EQ(Key_data[15], -1);
}

TEST_F(KeyFileTest, LoadReportsAMissingOrUnreadableFile) {
  LoadKeys();
  EXPECT_EQ(messages, std::vector<std::string>{"ファイルがありません。"});
  for (KeyBinding k : Key_data) EXPECT_EQ(k, 0);

  messages.clear();
  std::filesystem::create_directory("key.ini");
  LoadKeys();
  EXPECT_EQ(messages, std::vector<std::string>{"ファイルがありません。"});
}

TEST_F(KeyFileTest, SaveWritesThe32BytesInPlace) {
  SetDefaultKeys();
  SaveKeys();
  EXPECT_EQ(ReadKeyFile(), DefaultFile);

  // A longer file keeps its length and its further bytes.
  std::vector<uint8_t> longer(40, 0x00);
  // A mark beyond the 32 bytes written: it would be lost if saving truncated the file.
  longer[35] = 0x5A;
  WriteKeyFile(longer);
  SaveKeys();
  std::vector<uint8_t> expected = DefaultFile;
  expected.resize(40, 0x00);
  expected[35] = 0x5A;
  EXPECT_EQ(ReadKeyFile(), expected);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(endCodes.empty());
}

TEST_F(KeyFileTest, SaveReachesTheGamesKeyIniWhateverItsCase) {
  {
    // An empty file whose name differs only in case. Saving must fill this one, so the folder
    // still holds a single entry afterwards.
    FILE* f = std::fopen("Key.ini", "wb");
    std::fclose(f);
  }
  SetDefaultKeys();
  SaveKeys();
  EXPECT_EQ(std::filesystem::file_size("Key.ini"), 32u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(KeyFileTest, AFailedSaveIsReportedWithTheErrorAndEndsTheProgram) {
  // A directory cannot be opened for writing; Linux reports this as error 21, "Is a directory".
  std::filesystem::create_directory("key.ini");
  SetDefaultKeys();
  SaveKeys();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("21"), std::string::npos) << messages[0];  // EISDIR
  EXPECT_NE(messages[0].find("directory"), std::string::npos) << messages[0];
  // The end is only recorded here, so the test goes on after it.
  EXPECT_EQ(endCodes, std::vector<int>{1});
}

}  // namespace
