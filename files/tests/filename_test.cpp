#include "files/filename.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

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
// whoever made the change; with batched, each lookup is a batch of its own.
void ExpectChangesSeen(const fs::path& root_, bool batched) {
  auto FindPathIgnoringCase = [batched](const std::string& path) {
    if (!batched) return ::FindPathIgnoringCase(path);
    FileLoadBatch batch;
    return ::FindPathIgnoringCase(path);
  };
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
  ExpectChangesSeen(root_, false);
}

// A batch answers from the listings it read first; the change made during
// it is seen by the first lookup after it, and a new batch reads afresh.
TEST_F(FilenameTest, BatchKeepsListingsUntilItEnds) {
  const std::string base = root_.string();
  const std::string card = base + "/system/card/";
  {
    FileLoadBatch batch;
    EXPECT_TRUE(FileLoadBatchOpen());
    EXPECT_EQ(FindPathIgnoringCase(card + "DRY.BMP"), base + "/System/Card/dry.bmp");
    std::ofstream(root_ / "System" / "Card" / "dry_a.bmp") << "m";
    {
      FileLoadBatch nested;  // an inner batch ending drops nothing
    }
    bool missing = false;
    EXPECT_EQ(FindNamesIgnoringCase(base, "SYSTEM/CARD/DRY_A.BMP", &missing),
              "System/Card/DRY_A.BMP");
    EXPECT_TRUE(missing);  // as the batch first saw the folder
    EXPECT_EQ(FindNamesIgnoringCase(base, "SYSTEM/CARD/DRY.BMP/X", &missing),
              "System/Card/dry.bmp/X");
    EXPECT_TRUE(missing);  // a file holds no names
    // Another thread asks the disk.
    std::thread([&] {
      EXPECT_FALSE(FileLoadBatchOpen());
      EXPECT_EQ(FindPathIgnoringCase(card + "DRY_A.BMP"), base + "/System/Card/dry_a.bmp");
    }).join();
  }
  EXPECT_FALSE(FileLoadBatchOpen());
  bool missing = true;
  EXPECT_EQ(FindNamesIgnoringCase(base, "SYSTEM/CARD/DRY_A.BMP", &missing),
            "System/Card/dry_a.bmp");
  EXPECT_FALSE(missing);
  fs::remove(root_ / "System" / "Card" / "dry_a.bmp");
  FileLoadBatch batch;
  EXPECT_EQ(FindPathIgnoringCase(card + "DRY_A.BMP"), base + "/System/Card/DRY_A.BMP");
}

// A batch finds names without regard to case in a folder of a few names and
// in one of many names alike, pairs included.
TEST_F(FilenameTest, BatchFindsNamesInSmallAndLargeFolders) {
  const std::string pair = "\x83\x61";  // its second byte is 'a', which never folds
  for (const int extra : {0, 300}) {
    const fs::path folder = root_ / ("F" + std::to_string(extra));
    fs::create_directories(folder);
    for (int i = 0; i < extra; ++i) std::ofstream(folder / ("n" + std::to_string(i)));
    std::ofstream(folder / "Mask.Bmp");
    std::ofstream(folder / (pair + "x.bmp"));
    FileLoadBatch batch;
    struct Case {
      std::string asked, found;
      bool missing;
    };
    for (const Case& c : std::vector<Case>{{"MASK.BMP", "Mask.Bmp", false},
                                           {"Mask.Bmp", "Mask.Bmp", false},
                                           {pair + "X.BMP", pair + "x.bmp", false},
                                           {"\x83\x41x.bmp", "\x83\x41x.bmp", true},
                                           {"MASK_A.BMP", "MASK_A.BMP", true}}) {
      bool missing = !c.missing;
      EXPECT_EQ(FindNamesIgnoringCase(folder.string(), c.asked.c_str(), &missing), c.found)
          << extra << " " << c.asked;
      EXPECT_EQ(missing, c.missing) << extra << " " << c.asked;
    }
  }
}

TEST_F(FilenameTest, NamesThatAppearOrGoAreSeenByTheNextBatch) {
  ExpectChangesSeen(root_, true);
}

// A folder too big for a batch is asked at each lookup; relative lookups in a
// batch are named against one current directory, read anew when the layer
// changes it.
TEST_F(FilenameTest, BatchAsksTooBigFoldersDirectlyAndKeepsOneCurrentDirectory) {
  const fs::path big = root_ / "Big";
  fs::create_directories(big);
  for (size_t i = 0; i <= MaxBatchFolderNames; ++i) {
    const int fd = creat((big / "f" += std::to_string(i)).c_str(), 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  const fs::path before = fs::current_path();
  FileLoadBatch batch;
  bool missing = true;
  EXPECT_EQ(FindNamesIgnoringCase(big.string(), "LATE.TXT", &missing), "LATE.TXT");
  EXPECT_FALSE(missing);  // the disk was asked
  std::ofstream(big / "late.txt") << "l";
  EXPECT_EQ(FindNamesIgnoringCase(big.string(), "LATE.TXT", &missing), "late.txt");

  // The batch names everything against the directory it read first, until
  // the layer itself changes directory.
  fs::current_path(root_);
  EXPECT_EQ(FindPathIgnoringCase("KEY.INI"), "key.ini");
  fs::current_path(root_ / "System" / "Card");
  EXPECT_EQ(FindPathIgnoringCase("KEY.INI"), "key.ini");
  CurrentDirectoryChanged();
  EXPECT_EQ(FindPathIgnoringCase("DRY.BMP"), "dry.bmp");
  EXPECT_EQ(FindPathIgnoringCase("KEY.INI"), "KEY.INI");
  fs::current_path(before);
}
