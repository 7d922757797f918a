#include "common/filename.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

class FilenameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/filename_test_XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "System" / "Card");
    std::ofstream(root_ / "System" / "Card" / "dry.bmp") << "x";
    std::ofstream(root_ / "key.ini") << "k";
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(FilenameTest, FindsEachComponentWithoutRegardToCase) {
  const std::string base = root_.string();
  struct Case {
    std::string written;
    std::string found;
  } cases[] = {
      {base + "\\SYSTEM\\card\\DRY.BMP", base + "/System/Card/dry.bmp"},
      {base + "/system/CARD/dry.bmp", base + "/System/Card/dry.bmp"},
      {base + "/Key.ini", base + "/key.ini"},
      {base + "/KEY.INI", base + "/key.ini"},
      // A missing name keeps the case it was written in, below found folders.
      {base + "/system/New.txt", base + "/System/New.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(FindPathIgnoringCase(c.written), c.found) << c.written;
}

TEST_F(FilenameTest, RelativePathsResolveAgainstTheCurrentDirectory) {
  const fs::path before = fs::current_path();
  fs::current_path(root_);
  EXPECT_EQ(FindPathIgnoringCase("Key.ini"), "key.ini");
  EXPECT_EQ(FindPathIgnoringCase("system\\card\\Dry.bmp"), "System/Card/dry.bmp");
  FILE* f = OpenFileIgnoringCase("KEY.ini", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'k');
  std::fclose(f);
  fs::current_path(before);
}

TEST(FilenameSjisTest, TrailByteOfAPairIsNotASeparator) {
  // 0x95 0x5C is one character: its second byte must not split the name.
  EXPECT_EQ(FindPathIgnoringCase("/nonexistent_dir_x/\x95\x5C.txt"),
            "/nonexistent_dir_x/\x95\x5C.txt");
}

TEST_F(FilenameTest, SecondByteOfAPairNeverFoldsWithCase) {
  // ア is 0x83 0x41 and ヂ is 0x83 0x61: their second bytes differ as 'A' and 'a' do.
  const std::string a = "\x83\x41", dzi = "\x83\x61";
  std::ofstream(root_ / (a + ".txt")) << "a";
  fs::create_directories(root_ / a);
  const std::string base = root_.string() + "/";
  EXPECT_EQ(FindPathIgnoringCase(base + dzi + ".txt"), base + dzi + ".txt");
  EXPECT_EQ(FindPathIgnoringCase(base + dzi + "/f.txt"), base + dzi + "/f.txt");
  EXPECT_EQ(FindPathIgnoringCase(base + a + ".TXT"), base + a + ".txt");  // single bytes still fold

  struct Case {
    const char* a;
    const char* b;
    bool match;
  } cases[] = {
      {"\x83\x61.txt", "\x83\x41.txt", false},
      {"\x83\x41.TXT", "\x83\x41.txt", true},
      {"key.ini", "KEY.INI", true},
      {"a\x95\x5C", "A\x95\x5C", true},
      {"\x95\x5Cx", "\x95\x7Cx", false},
      {"ab", "abc", false},
      {"\x95", "\x95", true},  // a lead byte before the end counts as one byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NamesMatchIgnoringCase(c.a, c.b), c.match) << c.a << " / " << c.b;
    EXPECT_EQ(FoldNameCase(c.a) == FoldNameCase(c.b), c.match) << c.a << " / " << c.b;
  }
}

// Names that appear, go, or move below root are seen at the next lookup,
// whoever made the change.
void ExpectChangesSeenAtTheNextLookup(const fs::path& root_) {
  const std::string base = root_.string();
  EXPECT_EQ(FindPathIgnoringCase(base + "/system/card/DRY.BMP"), base + "/System/Card/dry.bmp");
  EXPECT_EQ(FindPathIgnoringCase(base + "/system/card/NEW.bmp"), base + "/System/Card/NEW.bmp");
  std::ofstream(root_ / "System" / "Card" / "new.BMP") << "n";
  EXPECT_EQ(FindPathIgnoringCase(base + "/system/card/NEW.bmp"), base + "/System/Card/new.BMP");
  // An exact name that appears beside one under another case is preferred.
  std::ofstream(root_ / "System" / "Card" / "NEW.bmp") << "n";
  EXPECT_EQ(FindPathIgnoringCase(base + "/system/card/NEW.bmp"), base + "/System/Card/NEW.bmp");
  fs::remove(root_ / "System" / "Card" / "NEW.bmp");
  fs::remove(root_ / "System" / "Card" / "new.BMP");
  EXPECT_EQ(FindPathIgnoringCase(base + "/system/card/NEW.bmp"), base + "/System/Card/NEW.bmp");

  // A parent renamed: the names below it are found again under the new one.
  fs::rename(root_ / "System", root_ / "Other");
  fs::create_directories(root_ / "SYSTEM" / "CARD");
  EXPECT_EQ(FindPathIgnoringCase(base + "/system/card/dry.bmp"), base + "/SYSTEM/CARD/dry.bmp");
  EXPECT_EQ(FindPathIgnoringCase(base + "/other/card/dry.bmp"), base + "/Other/Card/dry.bmp");

  // A change made by another process is seen as well.
  if (fork() == 0) {
    std::ofstream(root_ / "SYSTEM" / "CARD" / "Dry.Bmp") << "c";
    _exit(0);
  }
  int status = 0;
  wait(&status);
  EXPECT_EQ(FindPathIgnoringCase(base + "/system/card/dry.bmp"), base + "/SYSTEM/CARD/Dry.Bmp");
}

TEST_F(FilenameTest, NamesThatAppearOrGoAreSeenAtTheNextLookup) {
  ExpectChangesSeenAtTheNextLookup(root_);
}

// The same where this thread learns of the changes by a signal; another
// thread's lookups and changes are seen as well.
TEST_F(FilenameTest, NamesThatAppearOrGoAreSeenWhenChangesComeBySignal) {
  ASSERT_TRUE(LearnFolderChangesBySignal());
  ExpectChangesSeenAtTheNextLookup(root_);
  const std::string base = root_.string();
  std::thread([&] {
    EXPECT_EQ(FindPathIgnoringCase(base + "/system/card/dry.bmp"), base + "/SYSTEM/CARD/Dry.Bmp");
    fs::remove(root_ / "SYSTEM" / "CARD" / "Dry.Bmp");
    EXPECT_EQ(FindPathIgnoringCase(base + "/system/card/dry.bmp"), base + "/SYSTEM/CARD/dry.bmp");
  }).join();
  EXPECT_EQ(FindPathIgnoringCase(base + "/system/card/dry.bmp"), base + "/SYSTEM/CARD/dry.bmp");
  std::ofstream(root_ / "SYSTEM" / "CARD" / "DRY.bmp") << "d";
  EXPECT_EQ(FindPathIgnoringCase(base + "/system/card/dry.bmp"), base + "/SYSTEM/CARD/DRY.bmp");
}

// The current directory is remembered: every way it can change is seen by
// the next relative lookup.
TEST_F(FilenameTest, CurrentDirectoryIsSeenAfterEveryChange) {
  ASSERT_TRUE(LearnFolderChangesBySignal());
  const fs::path before = fs::current_path();
  fs::create_directories(root_ / "Other");
  std::ofstream(root_ / "Other" / "only_here.txt") << "o";
  auto folder = [] { return CurrentHostFolder(); };
  fs::current_path(root_);  // std::filesystem
  EXPECT_EQ(folder(), root_.string());
  EXPECT_EQ(FindPathIgnoringCase("KEY.INI"), "key.ini");
  ASSERT_EQ(chdir((root_ / "System").c_str()), 0);  // the C library
  EXPECT_EQ(folder(), (root_ / "System").string());
  EXPECT_EQ(FindPathIgnoringCase("CARD/DRY.BMP"), "Card/dry.bmp");
  const int other = open((root_ / "Other").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(fchdir(other), 0);
  close(other);
  EXPECT_EQ(folder(), (root_ / "Other").string());
  EXPECT_EQ(FindPathIgnoringCase("ONLY_HERE.TXT"), "only_here.txt");
  EXPECT_NE(chdir((root_ / "missing").c_str()), 0);  // a failed change keeps it
  EXPECT_EQ(folder(), (root_ / "Other").string());

  // The folder itself, or one above it, renamed by this process or another;
  // the folders above were never looked into, so only their own watches can
  // tell.
  fs::rename(root_ / "Other", root_ / "Moved");
  EXPECT_EQ(folder(), (root_ / "Moved").string());
  char pattern[] = "/tmp/filename_cwd_XXXXXX";
  const fs::path unseen = mkdtemp(pattern);
  fs::create_directories(unseen / "A" / "B");
  fs::current_path(unseen / "A" / "B");
  EXPECT_EQ(folder(), (unseen / "A" / "B").string());
  if (fork() == 0) _exit(rename((unseen / "A").c_str(), (unseen / "A2").c_str()) == 0 ? 0 : 1);
  int status = 0;
  wait(&status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(folder(), (unseen / "A2" / "B").string());
  fs::rename(unseen / "A2", unseen / "A3");
  EXPECT_EQ(folder(), (unseen / "A3" / "B").string());
  fs::current_path(root_ / "Moved");
  fs::remove_all(unseen);
  EXPECT_EQ(FindPathIgnoringCase("ONLY_HERE.TXT"), "only_here.txt");

  // Removed: it can no longer be read.
  fs::remove_all(root_ / "Moved");
  EXPECT_EQ(folder(), "");
  fs::current_path(before);
  EXPECT_EQ(folder(), before.string());
}
