#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "fake_kit.h"
#include "game/ranking.h"
#include "game/state.h"

namespace {

class RankingFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGameState(); }
  TemporaryFolder folder;
};

std::vector<std::string> FolderEntries() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    names.push_back(e.path().filename().string());
  }
  return names;
}

TEST_F(RankingFileTest, MissingFileIsCreatedWithDefaults) {
  LoadRanking();
  const std::vector<uint8_t> bytes = ReadBytes("rank.vlt");
  ASSERT_EQ(bytes.size(), 280u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(ranking.bestScores[i], 3000 - 300 * i);
    EXPECT_EQ(ranking.bestTimes[i], 90 + 30 * i);
    EXPECT_STREQ(ranking.scoreNames[i], "COM");
    EXPECT_STREQ(ranking.timeNames[i], "COM");
    // Little-endian fields, names alternating score, time from offset 60.
    EXPECT_EQ(bytes[4 * i] | bytes[4 * i + 1] << 8, 3000 - 300 * i);
    EXPECT_EQ(bytes[40 + 2 * i] | bytes[41 + 2 * i] << 8, 90 + 30 * i);
    const char com[11] = "COM";
    EXPECT_EQ(std::memcmp(&bytes[60 + 22 * i], com, 11), 0);
    EXPECT_EQ(std::memcmp(&bytes[71 + 22 * i], com, 11), 0);
  }
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"rank.vlt"});  // no temporary left
}

TEST_F(RankingFileTest, LoadReadsLayoutAndSaveWritesItBack) {
  std::vector<uint8_t> bytes(280, 0);
  bytes[0] = 0x39;  // bestScores[0] = 0x00012345... negative values too
  bytes[1] = 0x30;
  bytes[2] = 0x01;
  bytes[36] = 0xFF;  // bestScores[9] = -1
  bytes[37] = 0xFF;
  bytes[38] = 0xFF;
  bytes[39] = 0xFF;
  bytes[58] = 0x10;  // bestTimes[9] = 0x0E10
  bytes[59] = 0x0E;
  std::memcpy(&bytes[60 + 22], "ABC", 3);      // scoreNames[1]
  std::memcpy(&bytes[71 + 22 * 9], "XYZ", 3);  // timeNames[9]
  WriteBytes("RANK.VLT", bytes);               // found without regard to case
  LoadRanking();
  EXPECT_EQ(ranking.bestScores[0], 0x13039);
  EXPECT_EQ(ranking.bestScores[9], -1);
  EXPECT_EQ(ranking.bestTimes[9], 0x0E10);
  EXPECT_STREQ(ranking.scoreNames[1], "ABC");
  EXPECT_STREQ(ranking.timeNames[9], "XYZ");

  ASSERT_EQ(SaveRanking(), 0);
  EXPECT_EQ(ReadBytes("RANK.VLT"), bytes);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"RANK.VLT"});
}

TEST_F(RankingFileTest, ShortFileKeepsStartValuesPastItsEnd) {
  LoadRanking();  // creates the defaults
  std::vector<uint8_t> bytes = ReadBytes("rank.vlt");
  bytes.resize(60);
  WriteBytes("rank.vlt", bytes);
  ResetGameState();  // program start: all zero
  LoadRanking();
  EXPECT_EQ(ranking.bestScores[0], 3000);
  EXPECT_EQ(ranking.bestTimes[9], 360);
  for (int i = 0; i < 10; ++i) {
    EXPECT_STREQ(ranking.scoreNames[i], "");
    EXPECT_STREQ(ranking.timeNames[i], "");
  }

  // Cut inside bestTimes[3]: its low byte comes from the file, the rest stays.
  bytes.resize(47);
  WriteBytes("rank.vlt", bytes);
  ResetGameState();
  ranking.bestTimes[3] = 0x7F00;
  LoadRanking();
  EXPECT_EQ(ranking.bestTimes[2], 150);
  EXPECT_EQ(ranking.bestTimes[3], 0x7F00 | 180);
  EXPECT_EQ(ranking.bestTimes[4], 0);
  EXPECT_EQ(ranking.bestTimes[9], 0);  // a 10th time of 0: no time can beat it

  WriteBytes("rank.vlt", {});
  ResetGameState();
  LoadRanking();
  EXPECT_EQ(ranking.bestScores[0], 0);
  EXPECT_EQ(ReadBytes("rank.vlt").size(), 0u);  // an empty file is not recreated
}

TEST_F(RankingFileTest, NamesWithoutZeroByteAreCutToTenBytes) {
  std::vector<uint8_t> bytes(280, 'N');
  WriteBytes("rank.vlt", bytes);
  LoadRanking();
  for (int i = 0; i < 10; ++i) {
    EXPECT_STREQ(ranking.scoreNames[i], "NNNNNNNNNN");
    EXPECT_STREQ(ranking.timeNames[i], "NNNNNNNNNN");
  }
  // Moving a full-length name down copies it whole and stays inside its slot.
  InsertRankingEntry(Endless, int32_t(0x7FFFFFFF), "ABCDEFGHIJKLMNOP");
  EXPECT_STREQ(ranking.scoreNames[0], "ABCDEFGHIJ");
  EXPECT_STREQ(ranking.scoreNames[1], "NNNNNNNNNN");
  EXPECT_STREQ(ranking.timeNames[0], "NNNNNNNNNN");
}

TEST_F(RankingFileTest, LongerFileIsReadTo280AndCutByNextSave) {
  LoadRanking();
  std::vector<uint8_t> bytes = ReadBytes("rank.vlt");
  std::vector<uint8_t> longer = bytes;
  longer.resize(400, 0x77);
  WriteBytes("rank.vlt", longer);
  ResetGameState();
  LoadRanking();
  EXPECT_EQ(ranking.bestTimes[9], 360);
  ASSERT_EQ(SaveRanking(), 0);
  EXPECT_EQ(ReadBytes("rank.vlt"), bytes);
}

TEST_F(RankingFileTest, InsertionPlacesNewResultAboveEqualOnes) {
  DefaultRanking();
  InsertRankingEntry(Solitaire, 150, "TIE");
  const int16_t times[10] = {90, 120, 150, 150, 180, 210, 240, 270, 300, 330};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ranking.bestTimes[i], times[i]) << i;
  EXPECT_STREQ(ranking.timeNames[2], "TIE");
  EXPECT_STREQ(ranking.timeNames[3], "COM");

  InsertRankingEntry(Endless, 3000, "TOP");
  EXPECT_EQ(ranking.bestScores[0], 3000);
  EXPECT_STREQ(ranking.scoreNames[0], "TOP");
  EXPECT_EQ(ranking.bestScores[1], 3000);
  EXPECT_STREQ(ranking.scoreNames[1], "COM");
  EXPECT_EQ(ranking.bestScores[9], 600);  // old 10th (300) dropped

  InsertRankingEntry(Endless, 601, "LAST");  // beats only the 10th
  EXPECT_EQ(ranking.bestScores[8], 900);
  EXPECT_EQ(ranking.bestScores[9], 601);
  EXPECT_STREQ(ranking.scoreNames[9], "LAST");

  InsertRankingEntry(Solitaire, 1, "");
  EXPECT_EQ(ranking.bestTimes[0], 1);
  EXPECT_STREQ(ranking.timeNames[0], "");
  EXPECT_EQ(ranking.bestTimes[9], 300);

  ASSERT_EQ(SaveRanking(), 0);
  RankingTables saved = ranking;
  ResetGameState();
  LoadRanking();
  EXPECT_EQ(std::memcmp(&saved, &ranking, sizeof ranking), 0);
}

TEST_F(RankingFileTest, UnwritableFolderKeepsTablesAndReportsFailure) {
  ASSERT_EQ(rmdir(folder.path.c_str()), 0);  // the current folder is gone
  LoadRanking();
  EXPECT_EQ(ranking.bestScores[0], 3000);
  EXPECT_STREQ(ranking.timeNames[9], "COM");
  InsertRankingEntry(Endless, 5000, "ME");
  EXPECT_EQ(SaveRanking(), -1);
  EXPECT_EQ(ranking.bestScores[0], 5000);
}

TEST_F(RankingFileTest, SaveReplacesExistingFileWhole) {
  WriteBytes("rank.vlt", std::vector<uint8_t>(280, 0x55));
  // A stale temporary from an earlier crash is overwritten, not left behind.
  WriteBytes("rank.vlt.new", {1, 2, 3});
  DefaultRanking();
  ASSERT_EQ(SaveRanking(), 0);
  const std::vector<uint8_t> bytes = ReadBytes("rank.vlt");
  ASSERT_EQ(bytes.size(), 280u);
  EXPECT_EQ(bytes[0] | bytes[1] << 8, 3000);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"rank.vlt"});

  // rank.vlt taken by a folder: the save fails and the folder stays.
  std::filesystem::remove("rank.vlt");
  std::filesystem::create_directory("rank.vlt");
  std::filesystem::create_directory("rank.vlt/keep");
  EXPECT_EQ(SaveRanking(), -1);
  EXPECT_TRUE(std::filesystem::is_directory("rank.vlt/keep"));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"rank.vlt"});
}

}  // namespace
