/*
 * Tests plain file access through Windows-style paths against a real temporary folder. The fixture
 * maps drive C to that folder and makes its Game subfolder current, so relative, rooted and
 * drive-qualified paths can reach the same 100-byte file. The drive table and the current
 * directory belong to the whole process, so each test sets them up anew and puts them back.
 */
#include "files/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

class PlainFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/kitfiles_test_XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "Game" / "system");
    std::ofstream out(root_ / "Game" / "system" / "Data.bin", std::ios::binary);
    // Each byte equals its offset, so a value read back tells where it came from.
    for (int i = 0; i < 100; ++i) out.put(static_cast<char>(i));
    out.close();
    before_ = fs::current_path();
    ResetDriveTable();
    MapDrive('C', root_.c_str());
    fs::current_path(root_ / "Game");
  }
  void TearDown() override {
    // Leaves the temporary folder before it is removed.
    fs::current_path(before_);
    ResetDriveTable();
    fs::remove_all(root_);
  }
  fs::path root_, before_;
};

TEST_F(PlainFilesTest, CurrentDirectoryInWindowsForm) {
  char buffer[256];
  ASSERT_GT(GetCurrentDirectoryWindows(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "C:\\Game");
  // The asked-for spelling is upper-case; the reported one is that of the folders on disk.
  EXPECT_EQ(SetCurrentDirectoryWindows("C:\\GAME\\SYSTEM"), 0);
  GetCurrentDirectoryWindows(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "C:\\Game\\system");
  EXPECT_EQ(SetCurrentDirectoryWindows("\\"), 0);
  GetCurrentDirectoryWindows(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "C:\\");
  EXPECT_EQ(GetCurrentDirectoryWindows(buffer, 3), -1);  // "C:\" needs 4 bytes
  EXPECT_EQ(SetCurrentDirectoryWindows("Q:\\"), -1);     // no such drive
  // The same host folder under a drive mapped since: the form follows the table.
  MapDrive('D', (root_ / "Game").c_str());
  SetCurrentDirectoryWindows("C:\\GAME");
  GetCurrentDirectoryWindows(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "D:\\");
  // The process stays in the same host folder throughout; only the name reported for it changes,
  // back to the one through C.
  ResetDriveTable();
  MapDrive('C', root_.c_str());
  GetCurrentDirectoryWindows(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "C:\\Game");
}

TEST_F(PlainFilesTest, OpensByEveryPathForm) {
  // Relative with either separator, full, rooted on the current drive, and relative to the current
  // folder of drive C.
  const char* paths[] = {"system\\data.bin", "system/DATA.BIN", "C:\\GAME\\SYSTEM\\DATA.BIN",
                         "\\game\\system\\data.bin", "c:system\\data.bin"};
  for (const char* path : paths) {
    PlainFileRecord* f = PlainFileOpen(path, 0, 1);
    ASSERT_NE(f, nullptr) << path;
    EXPECT_EQ(PlainFileSize(f), 100);
    PlainFileClose(f);
  }
  EXPECT_EQ(PlainFileOpen("system\\missing.bin", 0, 1), nullptr);
  EXPECT_EQ(PlainFileOpen("system", 0, 1), nullptr);  // a folder is not a file
}

TEST_F(PlainFilesTest, ReadsWholeItemsAndSetsTheEndFlag) {
  PlainFileRecord* f = PlainFileOpen("system\\data.bin", 0, 1);
  ASSERT_NE(f, nullptr);
  unsigned char buffer[128];
  // Asks for 120 bytes. Coming up short does not set the end flag here; the next read, which
  // starts at the end, does.
  EXPECT_EQ(PlainFileRead(buffer, 4, 30, f), 25u);  // 100 bytes hold 25 items of 4
  EXPECT_EQ(PlainFileTell(f), 100);
  EXPECT_EQ(PlainFileEof(f), 0);
  EXPECT_EQ(PlainFileRead(buffer, 1, 1, f), 0u);
  EXPECT_EQ(PlainFileEof(f), -1);
  EXPECT_EQ(PlainFileSeek(f, -10, 2), 0);
  EXPECT_EQ(PlainFileEof(f), 0);
  EXPECT_EQ(PlainFileRead(buffer, 8, 1, f), 1u);
  EXPECT_EQ(buffer[0], 90);
  EXPECT_EQ(PlainFileRead(buffer, 8, 1, f), 0u);  // 2 bytes left: not one whole item
  // The 2 leftover bytes are not consumed: the position stays at 90 + 8 = 98.
  EXPECT_EQ(PlainFileTell(f), 98);
  // A position before the start and an unknown origin are both refused.
  EXPECT_EQ(PlainFileSeek(f, -1, 0), -1);
  EXPECT_EQ(PlainFileSeek(f, 0, 7), -1);
  PlainFileClose(f);
}

TEST_F(PlainFilesTest, PlainTableHandlesAreNonZeroAndChecked) {
  const FileFunctionTable& t = PlainFileFunctions();
  KitFileHandle h = t.open("SYSTEM\\DATA.BIN", 0, 1);
  ASSERT_NE(h, 0u);
  unsigned char b[4];
  EXPECT_EQ(t.read(b, 1, 4, h), 4u);
  EXPECT_EQ(t.tell(h), 4);
  EXPECT_EQ(t.ready(h), 1);
  EXPECT_EQ(t.close(h), 0);
  // A closed handle is reported as an error, as is the number below that was not handed out here.
  EXPECT_EQ(t.close(h), -1);
  EXPECT_EQ(t.tell(0x0FFFFFFF), -1);
  EXPECT_EQ(t.open("system\\nothing", 0, 1), 0u);
}
