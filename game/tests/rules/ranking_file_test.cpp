#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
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

std::vector<std::string> FolderEntries(const char* folder = ".") {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

constexpr uid_t Nobody = 65534;
constexpr int CannotDropPrivileges = 77;

// Runs body in a child process, as the user nobody when asked and this
// process is root (so that file modes apply as they do to a player), and
// gives its exit code: the number of failed checks, CannotDropPrivileges, or
// -1 when it did not end by itself within 20 s (a hang, or a crash).
int RunInChild(bool unprivileged, const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(20);
    if (unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0)) {
      _exit(CannotDropPrivileges);
    }
    _exit(body());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The checks a child makes, counted into its exit code.
int Failures(std::initializer_list<bool> checks) {
  int failed = 0;
  for (bool ok : checks) failed += ok ? 0 : 1;
  return failed;
}

bool HoldsDefaults() {
  return ranking.bestScores[0] == 3000 && ranking.bestScores[9] == 300 &&
         ranking.bestTimes[9] == 360 && std::strcmp(ranking.timeNames[9], "COM") == 0;
}

std::vector<uint8_t> PlayersFile() {
  std::vector<uint8_t> bytes(280);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 1);
  return bytes;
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

TEST_F(RankingFileTest, UnreadableFileIsNeverReplaced) {
  const std::vector<uint8_t> players = PlayersFile();
  WriteBytes("rank.vlt", players);
  ASSERT_EQ(chmod("rank.vlt", 0), 0);
  ASSERT_EQ(chmod(".", 0777), 0);  // the player may write the folder
  struct stat before;
  ASSERT_EQ(stat("rank.vlt", &before), 0);

  const int failed = RunInChild(true, [] {
    LoadRanking();
    const bool defaults = HoldsDefaults();
    InsertRankingEntry(Endless, 9999, "ME");
    const bool refused = SaveRanking() == -1;
    return Failures({defaults, refused, ranking.bestScores[0] == 9999});
  });
  if (failed == CannotDropPrivileges) GTEST_SKIP() << "cannot run as an unprivileged user";
  EXPECT_EQ(failed, 0);
  struct stat after;
  ASSERT_EQ(stat("rank.vlt", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(ReadBytes("rank.vlt"), players);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"rank.vlt"});
}

TEST_F(RankingFileTest, FolderOrPipeNamedRankVltGivesDefaultsAndStays) {
  std::filesystem::create_directories("rank.vlt/keep");
  // In a child each: a pipe must not hold the start-up, and the tables of
  // this process stay as they were.
  auto loadAndSave = [] {
    ResetGameState();
    LoadRanking();
    const bool defaults = HoldsDefaults();
    InsertRankingEntry(Solitaire, 10, "ME");
    return Failures({defaults, SaveRanking() == -1});
  };
  EXPECT_EQ(RunInChild(false, loadAndSave), 0) << "a folder named rank.vlt";
  EXPECT_TRUE(std::filesystem::is_directory("rank.vlt/keep"));

  std::filesystem::remove_all("rank.vlt");
  ASSERT_EQ(mkfifo("rank.vlt", 0644), 0);
  EXPECT_EQ(RunInChild(false, loadAndSave), 0) << "a pipe named rank.vlt";
  EXPECT_TRUE(std::filesystem::is_fifo("rank.vlt"));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"rank.vlt"});
}

TEST_F(RankingFileTest, RecordReachesTheTargetOfALink) {
  std::filesystem::create_directory("data");
  WriteBytes("data/real.vlt", PlayersFile());
  ASSERT_EQ(chmod("data/real.vlt", 0640), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown("data/real.vlt", Nobody, Nobody), 0);  // the player's file
  }
  ASSERT_EQ(symlink("data/real.vlt", "rank.vlt"), 0);

  LoadRanking();
  EXPECT_EQ(ranking.bestScores[0], int32_t(0x160F0801));  // the first bytes of PlayersFile
  InsertRankingEntry(Endless, int32_t(0x7FFFFFFF), "ME");
  ASSERT_EQ(SaveRanking(), 0);

  EXPECT_TRUE(std::filesystem::is_symlink("rank.vlt"));
  EXPECT_EQ(std::filesystem::read_symlink("rank.vlt"), "data/real.vlt");
  const std::vector<uint8_t> bytes = ReadBytes("data/real.vlt");
  ASSERT_EQ(bytes.size(), 280u);
  EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24, 0x7FFFFFFF);
  struct stat st;
  ASSERT_EQ(stat("data/real.vlt", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, Nobody);
  }
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"data", "rank.vlt"}));
  EXPECT_EQ(FolderEntries("data"), std::vector<std::string>{"real.vlt"});  // no temporary left

  // A link whose file is gone: the defaults are created where it points.
  std::filesystem::remove("data/real.vlt");
  ResetGameState();
  LoadRanking();
  EXPECT_TRUE(HoldsDefaults());
  EXPECT_TRUE(std::filesystem::is_symlink("rank.vlt"));
  EXPECT_EQ(ReadBytes("data/real.vlt").size(), 280u);
}

TEST_F(RankingFileTest, FolderNotWritableKeepsTheRecordInThePlayersFile) {
  std::vector<uint8_t> longer = PlayersFile();
  longer.resize(300, 0x11);
  WriteBytes("rank.vlt", longer);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown("rank.vlt", Nobody, Nobody), 0);
  }
  ASSERT_EQ(chmod("rank.vlt", 0644), 0);
  ASSERT_EQ(chmod(".", 0555), 0);  // a shared install: the folder is not the player's

  const int failed = RunInChild(true, [] {
    LoadRanking();
    InsertRankingEntry(Endless, int32_t(0x7FFFFFFF), "ME");
    const bool saved = SaveRanking() == 0;
    ResetGameState();
    LoadRanking();
    return Failures({saved, ranking.bestScores[0] == 0x7FFFFFFF,
                     std::strcmp(ranking.scoreNames[0], "ME") == 0});
  });
  ASSERT_EQ(chmod(".", 0755), 0);
  if (failed == CannotDropPrivileges) GTEST_SKIP() << "cannot run as an unprivileged user";
  EXPECT_EQ(failed, 0);
  const std::vector<uint8_t> bytes = ReadBytes("rank.vlt");
  ASSERT_EQ(bytes.size(), 280u);  // rewritten whole and cut to length
  EXPECT_EQ(bytes[3], 0x7F);
  struct stat st;
  ASSERT_EQ(stat("rank.vlt", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  if (root) {
    EXPECT_EQ(st.st_uid, Nobody);
  }
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"rank.vlt"});
}

}  // namespace
