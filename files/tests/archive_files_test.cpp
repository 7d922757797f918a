#include "files/archive_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/filename.h"
#include "files/tests/dxa_writer.h"
#include "files/tests/test_folder.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> probes;
void RecordProbe(const char* path) {
  probes.push_back(path);
}

TEST(MakeFullPath, FoldsPathsAgainstTheCurrentDirectory) {
  struct Case {
    const char* directory;
    const char* path;  // null: none
    int result;
    const char* full;
  };
  const Case cases[] = {
      {"C:\\GAME\\BIN", "..\\data\\x.bmp", 0, "C:\\GAME\\DATA\\X.BMP"},
      {"C:\\GAME\\BIN", "a\\.\\b", 0, "C:\\GAME\\BIN\\A\\B"},
      {"C:\\GAME\\BIN", "\\x", 0, "C:\\X"},
      {"C:\\GAME\\BIN", "d:x", 0, "D:\\X"},
      {"C:\\GAME\\BIN", "c:foo", 0, "C:\\FOO"},
      {"C:\\GAME\\BIN", "c:\\foo", 0, "C:\\FOO"},
      {"C:\\GAME\\BIN", "..\\..\\..\\x", 0, "C:\\X"},  // the third ".." stops at the drive
      {"C:\\GAME\\BIN", "a\\\\b", -1, "C:\\GAME\\BIN\\A"},
      {"C:\\GAME\\BIN", "/x", -1, "C:\\GAME\\BIN"},
      {"C:\\GAME\\BIN", "system/card\\dry.bmp", 0, "C:\\GAME\\BIN\\SYSTEM\\CARD\\DRY.BMP"},
      {"C:\\GAME\\BIN", "x\\", 0, "C:\\GAME\\BIN\\X"},
      {"C:\\GAME\\BIN", "", 0, "C:\\GAME\\BIN"},
      {"C:\\GAME\\BIN", nullptr, 0, "C:\\GAME\\BIN"},
      {"c:\\game\\bin", "x", 0, "C:\\GAME\\BIN\\X"},
      {"C:\\", "x", 0, "C:\\X"},
      {"C:\\", "..", 0, "C:"},
      // 0x5C inside a pair is no separator, and pairs are not upper-cased.
      {"C:\\GAME", "\x95\x5C\\a\x95\x61", 0, "C:\\GAME\\\x95\x5C\\A\x95\x61"},
      {"C:\\GAME", "\x95\x5C\\..\\x", 0, "C:\\GAME\\X"},
      // A current directory that ends in such a pair keeps its 0x5C byte.
      {"C:\\GAME\\\x95\x5C", "x", 0, "C:\\GAME\\\x95\x5C\\X"},
      {"C:\\\x95\x5C", nullptr, 0, "C:\\\x95\x5C"},
      {"C:\\GAME\\", "x", 0, "C:\\GAME\\X"},
      {"\\\\SRV\\SHARE", "x", 0, "\\\\SRV\\SHARE\\X"},  // a network directory
  };
  for (const Case& c : cases) {
    char full[FullPathSize];
    EXPECT_EQ(MakeFullPathIn(c.directory, c.path, full), c.result) << (c.path ? c.path : "null");
    EXPECT_STREQ(full, c.full) << (c.path ? c.path : "null");
  }
}

TEST(MakeFullPath, RefusesWhatDoesNotFit) {
  const std::string longDirectory = "C:\\" + std::string(250, 'D');
  const std::string longName(256, 'n');
  const std::string directory259 = "C:\\" + std::string(120, 'a') + "\\" + std::string(135, 'b');
  struct Case {
    std::string directory;
    std::string path;
  };
  const Case cases[] = {
      {"C:\\GAME", longName},   // a component of 256 bytes
      {longDirectory, "abcd"},  // 255 bytes and more
      {"C:\\GAME", std::string(300, 'x') + "\\y"},
      {directory259, "x"},  // the directory itself does not fit
      {"C:\\", std::string(120, 'a') + "\\" + std::string(140, 'b')},
  };
  for (const Case& c : cases) {
    char full[FullPathSize];
    std::memset(full, 'z', sizeof full);
    EXPECT_EQ(MakeFullPathIn(c.directory.c_str(), c.path.c_str(), full), -1) << c.path.size();
    EXPECT_STREQ(full, "");
  }
  char full[FullPathSize];
  EXPECT_EQ(MakeFullPathIn("C:\\", std::string(252, 'x').c_str(), full), 0);  // 255 bytes fit
  EXPECT_EQ(std::strlen(full), 255u);
  EXPECT_EQ(MakeFullPathIn(nullptr, "x", full), -1);  // no current directory to resolve against
  EXPECT_EQ(MakeFullPathIn(nullptr, "d:\\x", full), 0);
}

class ArchiveFilesTest : public DriveFolderTest {
 protected:
  void SetUp() override {
    DriveFolderTest::SetUp();
    fs::create_directories(root_ / "GAME");
    fs::current_path(root_ / "GAME");
    InitArchiveAccess();
    probes.clear();
    ObserveArchiveProbes(RecordProbe);
  }
  void TearDown() override {
    ObserveArchiveProbes(nullptr);
    CloseAllArchiveAccess();
    DriveFolderTest::TearDown();
  }
  static std::string ReadAll(KitFileHandle h) {
    std::string out;
    char buffer[777];
    for (;;) {
      const size_t n = ArchiveFileRead(buffer, 1, sizeof buffer, h);
      if (n == 0 || n == static_cast<size_t>(-1)) break;
      out.append(buffer, n);
    }
    return out;
  }
  static std::string Opened(const char* path) {
    probes.clear();
    const KitFileHandle h = ArchiveFileOpen(path, 0, 1);
    if (h == 0) return "<refused>";
    std::string content = ReadAll(h);
    EXPECT_EQ(ArchiveFileClose(h), 0);
    return content;
  }
  using Probes = std::vector<std::string>;
};

TEST_F(ArchiveFilesTest, ServesFilesFromTheFirstArchiveOnThePath) {
  ASSERT_TRUE(WriteDxa(Host("GAME/SYSTEM.DXA"),
                       {{"card\\dry.bmp", "dry from archive"}, {"card\\rev.bmp", "rev"}}));
  ASSERT_TRUE(WriteBytes(Host("GAME/system/card/dry.bmp"), "plain dry"));
  ASSERT_TRUE(WriteBytes(Host("GAME/system/card/dry_a.bmp"), "plain mask"));

  EXPECT_EQ(Opened("system\\card\\dry.bmp"), "dry from archive");
  EXPECT_EQ(probes, (Probes{"C:.DXA", "C:\\GAME.DXA", "C:\\GAME\\SYSTEM.DXA"}));
  EXPECT_EQ(Opened("system/card/rev.bmp"), "rev");  // straight to the cached archive
  EXPECT_EQ(probes, (Probes{"C:\\GAME\\SYSTEM.DXA"}));
  EXPECT_EQ(Opened("C:\\game\\system\\CARD\\Dry.bmp"), "dry from archive");
  // The archive that serves the path lacks the file: no plain file, no deeper archive.
  EXPECT_EQ(Opened("system\\card\\dry_a.bmp"), "<refused>");
  EXPECT_EQ(probes, (Probes{"C:\\GAME\\SYSTEM.DXA"}));
  EndArchiveAccess();  // then an empty cache: the probe also stops at SYSTEM.DXA
  InitArchiveAccess();
  EXPECT_EQ(Opened("system\\card\\dry_a.bmp"), "<refused>");
  EXPECT_EQ(probes, (Probes{"C:.DXA", "C:\\GAME.DXA", "C:\\GAME\\SYSTEM.DXA"}));
  EXPECT_EQ(CurrentArchiveAccessCounts().openFiles, 0);
}

TEST_F(ArchiveFilesTest, OpensThePlainFileByTheCallersPathWhenNoArchiveServes) {
  ASSERT_TRUE(WriteBytes(Host("GAME/system/card/dry.bmp"), "plain dry"));
  EXPECT_EQ(Opened("system\\card\\dry.bmp"), "plain dry");
  EXPECT_EQ(probes, (Probes{"C:.DXA", "C:\\GAME.DXA", "C:\\GAME\\SYSTEM.DXA",
                            "C:\\GAME\\SYSTEM\\CARD.DXA"}));
  // Two separators in a row: the probe stops before them.
  EXPECT_EQ(Opened("system\\\\card\\dry.bmp"), "plain dry");
  EXPECT_EQ(probes, (Probes{"C:.DXA", "C:\\GAME.DXA"}));
  EXPECT_EQ(Opened("system\\card\\none.bmp"), "<refused>");
  // Too long for the full path: refused before any probe.
  EXPECT_EQ(Opened(("system\\" + std::string(300, 'x')).c_str()), "<refused>");
  EXPECT_TRUE(probes.empty());
}

TEST_F(ArchiveFilesTest, CacheServesOnlyPathsBelowItsDirectory) {
  ASSERT_TRUE(WriteDxa(Host("GAME/SYSTEM/CARD.DXA"), {{"dry.bmp", "card dry"}}));
  ASSERT_TRUE(WriteBytes(Host("GAME/system/cards/x.bmp"), "cards x"));
  ASSERT_TRUE(WriteBytes(Host("GAME/system/tile/0.bmp"), "tile 0"));
  EXPECT_EQ(Opened("system\\card\\dry.bmp"), "card dry");
  EXPECT_EQ(probes.back(), "C:\\GAME\\SYSTEM\\CARD.DXA");

  EXPECT_EQ(Opened("system\\cards\\x.bmp"), "cards x");
  EXPECT_EQ(probes, (Probes{"C:.DXA", "C:\\GAME.DXA", "C:\\GAME\\SYSTEM.DXA",
                            "C:\\GAME\\SYSTEM\\CARDS.DXA"}));
  EXPECT_EQ(Opened("system\\tile\\0.bmp"), "tile 0");
  EXPECT_EQ(probes, (Probes{"C:.DXA", "C:\\GAME.DXA", "C:\\GAME\\SYSTEM.DXA",
                            "C:\\GAME\\SYSTEM\\TILE.DXA"}));
  EXPECT_EQ(Opened("system\\card\\dry.bmp"), "card dry");  // the cache stayed
  EXPECT_EQ(probes, (Probes{"C:\\GAME\\SYSTEM\\CARD.DXA"}));
  // When the cached archive no longer opens, the open goes to the plain file.
  ReleaseUnusedArchives();
  ASSERT_TRUE(WriteBytes(Host("GAME/SYSTEM/CARD.DXA"), "not an archive"));
  ASSERT_TRUE(WriteBytes(Host("GAME/system/card/dry.bmp"), "plain card dry"));
  EXPECT_EQ(Opened("system\\card\\dry.bmp"), "plain card dry");
  EXPECT_EQ(probes, (Probes{"C:\\GAME\\SYSTEM\\CARD.DXA"}));
}

TEST_F(ArchiveFilesTest, TwoByteDirectoryNameIsOneComponent) {
  const std::string hyo = "\x95\x5C";  // its second byte is '\'
  ASSERT_TRUE(WriteDxa(Host("GAME/" + hyo + ".DXA"), {{"sub\\x.bmp", "from hyo"}}));
  EXPECT_EQ(Opened((hyo + "\\sub\\x.bmp").c_str()), "from hyo");
  EXPECT_EQ(probes, (Probes{"C:.DXA", "C:\\GAME.DXA", "C:\\GAME\\" + hyo + ".DXA"}));
}

TEST_F(ArchiveFilesTest, CurrentDirectoryEndingInAPairFindsTheArchiveBesideIt) {
  const std::string hyo = "\x95\x5C";
  ASSERT_TRUE(WriteDxa(Host("GAME/" + hyo + ".DXA"), {{"x.bmp", "from hyo archive"}}));
  ASSERT_TRUE(WriteBytes(Host("GAME/" + hyo + "/x.bmp"), "plain x"));
  fs::current_path(root_ / "GAME" / hyo);
  EXPECT_EQ(Opened("x.bmp"), "from hyo archive");
  EXPECT_EQ(probes, (Probes{"C:.DXA", "C:\\GAME.DXA", "C:\\GAME\\" + hyo + ".DXA"}));
}

TEST_F(ArchiveFilesTest, ArchiveNamesMatchOnlySingleByteLettersWithoutCase) {
  const std::string a = "\x83\x41", dzi = "\x83\x61";  // ア and ヂ
  ASSERT_TRUE(WriteDxa(Host("GAME/" + a + ".DXA"), {{"f.txt", "from a archive"}}));
  ASSERT_TRUE(WriteBytes(Host("GAME/" + dzi + "/f.txt"), "plain dzi"));
  ASSERT_TRUE(WriteBytes(Host("GAME/" + a + ".txt"), "a text"));
  EXPECT_EQ(Opened((dzi + "\\f.txt").c_str()), "plain dzi");
  EXPECT_EQ(Opened((dzi + ".txt").c_str()), "<refused>");
  EXPECT_EQ(Opened((a + "\\F.TXT").c_str()), "from a archive");
}

TEST_F(ArchiveFilesTest, FilesAndArchivesThatAppearOrGoAreSeenAtTheNextOpen) {
  ASSERT_TRUE(WriteBytes(Host("GAME/system/card/dry.bmp"), "plain dry"));
  EXPECT_EQ(Opened("system\\card\\dry.bmp"), "plain dry");
  EXPECT_EQ(Opened("system\\card\\new.bmp"), "<refused>");
  ASSERT_TRUE(WriteBytes(Host("GAME/system/card/NEW.BMP"), "new"));
  EXPECT_EQ(Opened("system\\card\\new.bmp"), "new");
  fs::remove(root_ / "GAME" / "system" / "card" / "NEW.BMP");
  EXPECT_EQ(Opened("system\\card\\new.bmp"), "<refused>");

  // A folder renamed, and another put in its place under another case.
  fs::rename(root_ / "GAME" / "system", root_ / "GAME" / "old");
  EXPECT_EQ(Opened("system\\card\\dry.bmp"), "<refused>");
  ASSERT_TRUE(WriteBytes(Host("GAME/SYSTEM/Card/DRY.bmp"), "second dry"));
  EXPECT_EQ(Opened("system\\card\\dry.bmp"), "second dry");

  // An archive that appears on the path serves the next open.
  ASSERT_TRUE(WriteDxa(Host("GAME/system.dxa"), {{"card\\dry.bmp", "dry from archive"}}));
  EXPECT_EQ(Opened("system\\card\\dry.bmp"), "dry from archive");
  EXPECT_EQ(probes, (Probes{"C:.DXA", "C:\\GAME.DXA", "C:\\GAME\\SYSTEM.DXA"}));
}

// A load batch makes the same probes in the same order; what changed during
// it is seen by the first open after it.
TEST_F(ArchiveFilesTest, BatchProbesAsBeforeAndItsChangesAreSeenAfterIt) {
  ASSERT_TRUE(WriteBytes(Host("GAME/system/card/dry.bmp"), "plain dry"));
  const Probes all = {"C:.DXA", "C:\\GAME.DXA", "C:\\GAME\\SYSTEM.DXA",
                      "C:\\GAME\\SYSTEM\\CARD.DXA"};
  {
    FileLoadBatch batch;
    for (const char* path : {"system\\card\\dry.bmp", "SYSTEM\\CARD\\DRY.BMP"}) {
      EXPECT_EQ(Opened(path), "plain dry");
      EXPECT_EQ(probes, all);
      EXPECT_EQ(Opened("system\\card\\dry_a.bmp"), "<refused>");
      EXPECT_EQ(probes, all);
    }
    ASSERT_TRUE(WriteDxa(Host("GAME/SYSTEM.DXA"), {{"card\\dry_a.bmp", "mask from archive"}}));
  }
  EXPECT_EQ(Opened("system\\card\\dry_a.bmp"), "mask from archive");
  EXPECT_EQ(Opened("system\\card\\dry.bmp"), "<refused>");  // the archive lacks it
  fs::remove(Host("GAME/SYSTEM.DXA"));
  CloseAllArchiveAccess();
  EXPECT_EQ(Opened("system\\card\\dry.bmp"), "plain dry");
}

// Inside a batch, probes known to fail are not made again while the
// directory stays the same; a change of directory through the layer is
// followed at once (C:.DXA is named against it).
TEST_F(ArchiveFilesTest, BatchFollowsADirectoryChangeMadeThroughTheLayer) {
  ASSERT_TRUE(WriteBytes(Host("GAME/system/card/dry.bmp"), "plain dry"));
  ASSERT_TRUE(WriteDxa(Host("TWO/.DXA"), {{"GAME\\system\\card\\dry.bmp", "from TWO"}}));
  FileLoadBatch batch;
  EXPECT_EQ(Opened("C:\\GAME\\system\\card\\dry.bmp"), "plain dry");
  EXPECT_EQ(Opened("C:\\GAME\\system\\card\\dry.bmp"), "plain dry");
  EXPECT_EQ(ArchiveFileSetDir("C:\\TWO"), 0);
  EXPECT_EQ(Opened("C:\\GAME\\system\\card\\dry.bmp"), "from TWO");
  EXPECT_EQ(probes, Probes{"C:.DXA"});
}

// Probes that failed are made again, and find what the current directory
// (against which C:.DXA is named) or the drive table now give, although
// nothing on disk changed.
TEST_F(ArchiveFilesTest, FailedProbesFollowTheCurrentDirectoryAndTheDrives) {
  ASSERT_TRUE(WriteBytes(Host("GAME/system/card/dry.bmp"), "plain dry"));
  ASSERT_TRUE(WriteDxa(Host("TWO/.DXA"), {{"GAME\\system\\card\\dry.bmp", "from TWO"}}));
  ASSERT_TRUE(WriteDxa(Host("OTHER/GAME.DXA"), {{"system\\card\\dry.bmp", "from OTHER"}}));
  fs::create_directories(root_ / "OTHER" / "GAME");
  const Probes all = {"C:.DXA", "C:\\GAME.DXA", "C:\\GAME\\SYSTEM.DXA",
                      "C:\\GAME\\SYSTEM\\CARD.DXA"};
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(Opened("C:\\GAME\\system\\card\\dry.bmp"), "plain dry");
    EXPECT_EQ(probes, all);  // the same probes, in the same order, each time
  }
  fs::current_path(root_ / "TWO");
  EXPECT_EQ(Opened("C:\\GAME\\system\\card\\dry.bmp"), "from TWO");

  CloseAllArchiveAccess();  // C:.DXA is cached now: start over
  fs::current_path(root_ / "GAME");
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(Opened("C:\\GAME\\system\\card\\dry.bmp"), "plain dry");
  }
  // The same current directory C:\GAME, now on a drive C: with GAME.DXA.
  MapDrive('C', (root_ / "OTHER").c_str());
  fs::current_path(root_ / "OTHER" / "GAME");
  EXPECT_EQ(Opened("C:\\GAME\\system\\card\\dry.bmp"), "from OTHER");
}

TEST_F(ArchiveFilesTest, ArchiveEntryCountsBytesAndPlainFileCountsItems) {
  std::string data(100, '\0');
  for (int i = 0; i < 100; ++i) data[i] = static_cast<char>(i);
  ASSERT_TRUE(WriteDxa(Host("GAME/A.DXA"), {{"e.bin", data}}));
  ASSERT_TRUE(WriteBytes(Host("GAME/plain/e.bin"), data));
  char buffer[128];

  const KitFileHandle entry = ArchiveFileOpen("a\\e.bin", 0, 1);
  ASSERT_EQ(entry, 0xF0000000u);
  EXPECT_EQ(ArchiveFileRead(buffer, 4, 30, entry), 100u);  // bytes, not 25 items
  EXPECT_EQ(ArchiveFileEof(entry), 0);
  EXPECT_EQ(ArchiveFileRead(buffer, 4, 30, entry), 0u);
  EXPECT_EQ(ArchiveFileEof(entry), -1);
  EXPECT_EQ(ArchiveFileSeek(entry, 0, 0), 0);
  EXPECT_EQ(ArchiveFileEof(entry), 0);
  EXPECT_EQ(ArchiveFileSeek(entry, 0, 2), 0);  // the loaders' way to the size
  EXPECT_EQ(ArchiveFileTell(entry), 100);
  EXPECT_EQ(ArchiveFileSeek(entry, -26, 2), 0);
  EXPECT_EQ(ArchiveFileTell(entry), 74);
  EXPECT_EQ(ArchiveFileRead(buffer, 1, 1, entry), 1u);
  EXPECT_EQ(buffer[0], 74);
  EXPECT_EQ(ArchiveFileSeek(entry, 1000, 1), 0);
  EXPECT_EQ(ArchiveFileTell(entry), 100);

  const KitFileHandle plain = ArchiveFileOpen("plain\\e.bin", 0, 1);
  ASSERT_EQ(plain, 0xF0000001u);
  EXPECT_EQ(ArchiveFileRead(buffer, 4, 30, plain), 25u);
  EXPECT_EQ(ArchiveFileRead(buffer, 4, 30, plain), 0u);
  EXPECT_EQ(ArchiveFileEof(plain), -1);
  EXPECT_EQ(ArchiveFileSeek(plain, -26, 2), 0);
  EXPECT_EQ(ArchiveFileTell(plain), 74);
  EXPECT_EQ(ArchiveFileSeek(plain, -1, 0), -1);  // the platform refuses
  EXPECT_EQ(ArchiveFileClose(plain), 0);
  EXPECT_EQ(ArchiveFileClose(entry), 0);
}

TEST_F(ArchiveFilesTest, HandlesAreSlotsTaggedAndLimitedTo512) {
  ASSERT_TRUE(WriteDxa(Host("GAME/A.DXA"), {{"x", "x"}}));
  std::vector<KitFileHandle> handles;
  for (int i = 0; i < MaxArchiveFiles; ++i) {
    handles.push_back(ArchiveFileOpen(i % 2 ? "a\\x" : "a.dxa", 0, 1));  // entries and plain files
    ASSERT_EQ(handles.back(), ArchiveHandleTag | static_cast<uint32_t>(i));
  }
  EXPECT_EQ(ArchiveFileOpen("a\\x", 0, 1), 0u);  // the 513th
  EXPECT_EQ(ArchiveFileClose(handles[0]), 0);
  EXPECT_EQ(ArchiveFileOpen("a\\x", 0, 1), 0xF0000000u);  // slot 0 again

  char buffer[4];
  const KitFileHandle invalid[] = {ArchiveHandleTag | 512u, 0x0FFFFFFFu, 0xFFFFFFFFu};
  EXPECT_EQ(ArchiveFileClose(handles[5]), 0);
  for (KitFileHandle h : {invalid[0], invalid[1], invalid[2], handles[5]}) {
    EXPECT_EQ(ArchiveFileClose(h), -1) << h;
    EXPECT_EQ(ArchiveFileTell(h), -1) << h;
    EXPECT_EQ(ArchiveFileSeek(h, 0, 0), -1) << h;
    EXPECT_EQ(ArchiveFileRead(buffer, 1, 1, h), static_cast<size_t>(-1)) << h;
    EXPECT_EQ(ArchiveFileEof(h), -1) << h;
  }
  EXPECT_EQ(ArchiveFileClose(7), 0);  // the tag bits are not tested
}

TEST_F(ArchiveFilesTest, ArchivesStayLoadedWithNoHandleOpen) {
  ASSERT_TRUE(WriteDxa(Host("GAME/A.DXA"), {{"1", "one"}, {"2", "two"}}));
  EXPECT_EQ(Opened("a\\1"), "one");
  ArchiveAccessCounts counts = CurrentArchiveAccessCounts();
  EXPECT_EQ(counts.openFiles, 0);
  EXPECT_EQ(counts.openArchives, 1);
  EXPECT_EQ(counts.archiveLoads, 1);
  fs::remove(root_ / "GAME" / "A.DXA");  // still open in the table
  EXPECT_EQ(Opened("a\\2"), "two");
  EXPECT_EQ(CurrentArchiveAccessCounts().archiveLoads, 1);

  const KitFileHandle held = ArchiveFileOpen("a\\1", 0, 1);
  ASSERT_NE(held, 0u);
  EndArchiveAccess();  // keeps an archive with an open handle
  EXPECT_EQ(CurrentArchiveAccessCounts().openArchives, 1);
  EXPECT_EQ(ReadAll(held), "one");
  ArchiveFileClose(held);
  EndArchiveAccess();
  EXPECT_EQ(CurrentArchiveAccessCounts().openArchives, 0);
  EXPECT_EQ(Opened("a\\1"), "<refused>");  // gone from disk and from the table
}

TEST_F(ArchiveFilesTest, FullArchiveTableClosesUnusedArchivesFirst) {
  for (int i = 0; i <= MaxArchives + 1; ++i) {
    ASSERT_TRUE(WriteDxa(Host("GAME/D" + std::to_string(i) + ".DXA"), {{"x", std::to_string(i)}}));
  }
  ASSERT_TRUE(WriteBytes(Host("GAME/d513/x"), "plain 513"));
  auto path = [](int i) { return std::string("d").append(std::to_string(i)).append("\\x"); };
  std::vector<KitFileHandle> handles;
  for (int i = 0; i < MaxArchives - 1; ++i) {
    handles.push_back(ArchiveFileOpen(path(i).c_str(), 0, 1));
    ASSERT_NE(handles.back(), 0u) << i;
  }
  EXPECT_EQ(Opened(path(511).c_str()), "511");  // loaded, then left with no handle
  EXPECT_EQ(CurrentArchiveAccessCounts().openArchives, MaxArchives);

  const KitFileHandle h512 = ArchiveFileOpen(path(512).c_str(), 0, 1);  // D511 makes room
  ASSERT_NE(h512, 0u);
  EXPECT_EQ(ReadAll(h512), "512");
  EXPECT_EQ(CurrentArchiveAccessCounts().openArchives, MaxArchives);
  EXPECT_EQ(CurrentArchiveAccessCounts().archiveLoads, MaxArchives + 1);

  // Every archive in use: a new one counts as absent, so the plain file serves.
  EXPECT_GE(OpenArchive("C:\\GAME\\D0.DXA", -1), 0);  // a second reference on D0
  ArchiveFileClose(handles[0]);
  EXPECT_EQ(Opened(path(513).c_str()), "plain 513");
  EXPECT_EQ(OpenArchive("C:\\GAME\\D513.DXA", -1), -1);
}

TEST_F(ArchiveFilesTest, CurrentDirectoryOperations) {
  fs::create_directories(root_ / "GAME" / "system");
  char buffer[256];
  EXPECT_EQ(ArchiveFileSetDir("SYSTEM"), 0);
  EXPECT_EQ(ArchiveFileGetDir(buffer), 0);
  EXPECT_STREQ(buffer, "C:\\GAME\\system");
  EXPECT_EQ(ArchiveFileSetDir("C:\\missing"), 0);  // 0 even when it fails
  ArchiveFileGetDir(buffer);
  EXPECT_STREQ(buffer, "C:\\GAME\\system");
  const FileFunctionTable& table = ArchiveFileFunctions();
  EXPECT_EQ(table.open, ArchiveFileOpen);
  EXPECT_EQ(table.read, ArchiveFileRead);
  EXPECT_EQ(table.ready(0), 1);
  EXPECT_EQ(table.getDirectory, ArchiveFileGetDir);
}

}  // namespace
