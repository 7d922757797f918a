#include "common/filename.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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
