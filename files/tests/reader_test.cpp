/*
 * Tests the archive reader from name keys and byte inversion up to lookups, directory changes and
 * reads through cursors. Most tests build an archive with the DXA writer, store it inverted as
 * T.DXA and load it into the fixture's one ArchiveState; a lookup then fills an entry, and a
 * cursor made from that entry does the reading. The damage tests patch single fields of the plain
 * bytes before inversion, using the offsets the writer reports. A state takes one archive at a
 * time, so a test that loads several closes each before the next.
 */
#include "files/archive_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/tests/dxa_writer.h"
#include "files/tests/test_folder.h"

namespace {

// Steps by 7, which is odd, so 256 bytes in a row are all different and data read from a slightly
// wrong offset show up. The seed tells two patterns apart.
std::string Pattern(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  return bytes;
}

TEST(ArchiveNameKey, KeysOfNames) {
  struct Case {
    const char* text;
    std::string key;  // with its zero fill
    uint16_t words;
    uint16_t checksum;
    size_t count;
  };
  // The keys are built with explicit lengths because they contain zeros. The count is the number
  // of bytes in the first component, without fill or separator: card\dry.bmp gives 4 though its
  // key has 8 bytes.
  const Case cases[] = {
      {"dry.bmp", std::string("DRY.BMP\0", 8), 2, 0x01FC, 7},
      {"card", std::string("CARD\0\0\0\0", 8), 2, 0x011A, 4},
      {"CARD", std::string("CARD\0\0\0\0", 8), 2, 0x011A, 4},
      {"\x95\x5C\x8E\xA6", std::string("\x95\x5C\x8E\xA6\0\0\0\0", 8), 2, 0x0225, 4},
      {"", std::string("\0\0\0\0", 4), 1, 0, 0},
      {"abc", std::string("ABC\0", 4), 1, 0xC6, 3},
      {"card\\dry.bmp", std::string("CARD\0\0\0\0", 8), 2, 0x011A, 4},  // first component only
      {"\\x", std::string("\0\0\0\0", 4), 1, 0, 0},
      {"\x95\\a\\b", std::string("\x95\\A\0", 4), 1, 0x95 + 0x5C + 0x41, 3},  // 0x5C inside a pair
      {"a\x95", std::string("A\x95\0\0", 4), 1, 0x41 + 0x95, 2},        // lead byte before the end
      {"\x95\x61", std::string("\x95\x61\0\0", 4), 1, 0x95 + 0x61, 2},  // pair not upper-cased
      {"\xB1z", std::string("\xB1Z\0\0", 4), 1, 0xB1 + 0x5A, 2},        // half-width kana kept
  };
  for (const Case& c : cases) {
    ArchiveNameKey key;
    // A value that no case expects, so a count left unwritten fails even where 0 is right.
    size_t count = 99;
    ASSERT_EQ(MakeArchiveNameKey(c.text, &key, &count), 0) << c.text;
    EXPECT_EQ(key.wordCount, c.words) << c.text;
    EXPECT_EQ(key.checksum, c.checksum) << c.text;
    EXPECT_EQ(count, c.count) << c.text;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key.keyBytes), key.wordCount * 4u), c.key)
        << c.text;
  }
}

TEST(InvertBytes, InvertsEveryByteAtAnyLengthAndAlignment) {
  // Lengths around the block sizes of the wide paths, from odd start offsets.
  std::vector<uint8_t> bytes(700);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  // The furthest range ends at 3 + 517 = 520, well inside the 700 bytes, so writes past either end
  // of a range are caught by the comparison with the untouched bytes.
  for (size_t start : {0, 1, 3}) {
    for (size_t n : {0, 1, 3, 4, 63, 64, 65, 127, 128, 129, 255, 256, 300, 517}) {
      std::vector<uint8_t> work = bytes;
      InvertBytes(work.data() + start, n);
      for (size_t i = 0; i < work.size(); ++i) {
        const bool inside = i >= start && i < start + n;
        ASSERT_EQ(work[i], inside ? static_cast<uint8_t>(~bytes[i]) : bytes[i])
            << "start " << start << " n " << n << " byte " << i;
      }
    }
  }
}

TEST(ArchiveNameKey, NamesLongerThan255BytesAreRefused) {
  ArchiveNameKey key;
  const std::string longest(255, 'a');
  ASSERT_EQ(MakeArchiveNameKey(longest.c_str(), &key), 0);
  // 255 / 4 + 1 = 64 words, that is 256 bytes with a single zero of fill.
  EXPECT_EQ(key.wordCount, 64);
  const std::string tooLong(5000, 'a');
  size_t count = 0;
  EXPECT_EQ(MakeArchiveNameKey((tooLong + "\\x").c_str(), &key, &count), -1);
  // The length is still reported for a refused name, up to the separator, while the key is left
  // with no words.
  EXPECT_EQ(count, 5000u);
  EXPECT_EQ(key.wordCount, 0);
}

// Holds the one archive state that the tests share with the helpers. Closing it again in TearDown
// is harmless for tests that have closed it themselves, since a second close does nothing.
class ReaderTest : public DriveFolderTest {
 protected:
  void TearDown() override {
    // Comes before the base class's teardown, while the archive file is still open in the state.
    CloseArchive(&state_);
    DriveFolderTest::TearDown();
  }
  // Written as T.DXA and opened as t.dxa, so loading also goes through the lookup that ignores
  // case.
  void Load(const std::vector<DxaItem>& items) {
    ASSERT_TRUE(WriteDxa(Host("T.DXA"), items));
    ASSERT_EQ(LoadArchive(&state_, "C:\\t.dxa"), 0);
  }
  // Returns the reader's result instead of asserting it, for archives that are meant to fail. A
  // fatal ASSERT_ needs a void function, hence EXPECT_ here.
  int LoadPlain(const std::string& plain) {
    EXPECT_TRUE(WriteBytes(Host("T.DXA"), Inverted(plain)));
    return LoadArchive(&state_, "C:\\T.DXA");
  }
  ArchiveState state_{};
};

TEST_F(ReaderTest, ReadInvertedReadsAllOrNothing) {
  const std::string bytes = Pattern(300000, 3);
  ASSERT_TRUE(WriteBytes(Host("raw.bin"), Inverted(bytes)));
  PlainFileRecord* file = PlainFileOpen("C:\\raw.bin", 0, 1);
  ASSERT_NE(file, nullptr);
  std::string out(bytes.size(), '\0');
  // ReadInverted is called for its effects alone, so the checks look at the file position, the end
  // flag and the buffer.
  ReadInverted(file, 0, out.data());
  EXPECT_EQ(PlainFileTell(file), 0);
  ReadInverted(file, 7, out.data());  // one word and three single bytes
  EXPECT_EQ(out.substr(0, 7), bytes.substr(0, 7));
  ReadInverted(file, bytes.size() - 7, out.data() + 7);  // the large, piecewise path
  EXPECT_EQ(out, bytes);
  // The two reads took exactly 7 + 299993 bytes, and reaching the end is not yet reading past it.
  EXPECT_EQ(PlainFileEof(file), 0);
  PlainFileSeek(file, 10, 0);
  // From position 10 only 299990 of the 300000 bytes remain.
  ReadInverted(file, bytes.size(), out.data());  // more than is left: nothing is read
  EXPECT_EQ(PlainFileTell(file), 10);
  EXPECT_EQ(PlainFileEof(file), -1);
  PlainFileClose(file);
}

TEST_F(ReaderTest, RefusesDamagedArchives) {
  DxaLayout layout;
  const std::string good = BuildDxaPlain({{"X", "abc"}}, &layout);
  // Patches one 32-bit header field of the plain archive. Offset 0 covers both the magic and the
  // version, 4 the block's size, 12 its position, 16 the file table and 20 the directory table.
  auto with = [&](size_t offset, uint32_t value) {
    std::string bytes = good;
    PutU32(bytes, offset, value);
    return bytes;
  };
  struct Case {
    const char* what;
    std::string plain;
  };
  // The good archive is 92 bytes: the block starts at 27 and its 65 bytes end exactly at the end
  // of the file, so moving it by 1 is already too far. The huge values would wrap in 32-bit sums:
  // 27 + 0xFFFFFFF0 gives 11, which looks like a place inside the file. The last case leaves 15
  // bytes for the root's 16-byte record.
  const Case cases[] = {
      {"magic", with(0, 0x00015844 ^ 0x1)},
      {"version", with(0, 0x00025844)},
      {"shorter than its header", good.substr(0, 23)},
      {"empty", ""},
      {"table block past the end", with(12, layout.tableBlockOffset + 1)},
      {"table block too large", with(4, 0xFFFFFFF0u)},
      {"table block offset huge", with(12, 0xFFFFFFF0u)},
      {"file table outside the block", with(16, layout.tableBlockSize + 1)},
      {"no room for the root", with(20, layout.tableBlockSize - 15)},
  };
  for (const Case& c : cases) {
    // A failed load must leave the state empty, because the next case loads into the same one.
    EXPECT_EQ(LoadPlain(c.plain), -1) << c.what;
    EXPECT_EQ(state_.archiveFile, nullptr) << c.what;
    EXPECT_EQ(state_.tableBlock, nullptr) << c.what;
  }
  EXPECT_EQ(LoadArchive(&state_, "C:\\MISSING.DXA"), -1);
  // The on-disk start of a good archive: "DX" and version 1, inverted.
  EXPECT_EQ(Inverted(good).substr(0, 4), "\xBB\xA7\xFE\xFF");
  ASSERT_EQ(LoadPlain(good), 0);
  EXPECT_EQ(LoadArchive(&state_, "C:\\T.DXA"), -1);  // already loaded
  EXPECT_EQ(CloseArchive(&state_), 0);
  EXPECT_EQ(CloseArchive(&state_), 0);  // a second close does nothing
  EXPECT_EQ(state_.archiveFile, nullptr);
}

TEST_F(ReaderTest, FindsFilesThroughDirectories) {
  // Names are stored in mixed case and asked for in upper case. Dup is both a directory and a
  // file, with the directory first, so the search has to go on past an entry of the right name but
  // the wrong kind.
  Load({{"card\\dry.bmp", Pattern(100, 1)},
        {"A\\B", "file named B"},
        {"A\\C\\", ""},
        {"X", "root x"},
        {"\x95\x5C\x8E\xA6\\y", "sjis"},
        {"Dup\\", ""},
        {"dup", "the file, after a directory of the same name"}});
  struct Case {
    const char* path;
    const char* expected;  // null: not found
  };
  const Case cases[] = {
      {"CARD\\DRY.BMP", nullptr},  // content checked below
      {"A\\B", "file named B"},
      {"\\X", "root x"},
      {"X", "root x"},
      {"\x95\x5C\x8E\xA6\\Y", "sjis"},
      {"DUP", "the file, after a directory of the same name"},
      {"A\\B\\C.BMP", nullptr},  // B is a file
      {"A\\D\\C.BMP", nullptr},  // no directory D
      {"A\\C", nullptr},         // C is a directory
      {"CARD", nullptr},
      {"CARD\\", nullptr},  // empty file name
      {"CARD\\MISSING.BMP", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    ArchiveFileEntry entry{};
    const bool found = FindArchiveEntry(&state_, c.path, &entry);
    EXPECT_EQ(state_.currentDirectory, 0u) << c.path;  // always back at the root
    // Its 100 bytes do not fit the 64-byte buffer used for the others, so only the size is
    // compared.
    if (std::strcmp(c.path, "CARD\\DRY.BMP") == 0) {
      ASSERT_TRUE(found);
      EXPECT_EQ(entry.dataSize, 100u);
      continue;
    }
    // Fatal, because the code below uses the entry and the expected text only when both are there.
    ASSERT_EQ(found, c.expected != nullptr) << c.path;
    if (!found) continue;
    ArchiveEntryCursor cursor = MakeArchiveEntryCursor(&state_, entry);
    char buffer[64] = {};
    const uint32_t n = ReadArchiveEntry(&cursor, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, n), c.expected) << c.path;
  }
}

TEST_F(ReaderTest, ChangesDirectories) {
  Load({{"A\\C\\F", "f"}, {"A\\G", "g"}, {"B\\", ""}});
  EXPECT_EQ(ChangeArchiveDirectory(&state_, ".."), -1);  // at the root
  EXPECT_EQ(state_.currentDirectory, 0u);
  // A trailing separator is accepted, and both levels are entered in one call.
  EXPECT_EQ(ChangeArchiveDirectory(&state_, "A\\C\\"), 0);
  const uint32_t c = state_.currentDirectory;
  EXPECT_NE(c, 0u);
  ArchiveFileEntry entry;
  EXPECT_TRUE(FindArchiveEntry(&state_, "F", &entry));  // relative to the current directory
  EXPECT_EQ(state_.currentDirectory, c);
  EXPECT_EQ(ChangeArchiveDirectory(&state_, "."), 0);
  EXPECT_EQ(state_.currentDirectory, c);
  EXPECT_EQ(ChangeArchiveDirectory(&state_, ".."), 0);
  // The current directory is now A, which does hold G.
  EXPECT_EQ(ChangeArchiveDirectory(&state_, "G"), -1);  // a file, not a directory
  EXPECT_EQ(ChangeArchiveDirectory(&state_, "\\"), 0);
  EXPECT_EQ(state_.currentDirectory, 0u);
  EXPECT_EQ(ChangeArchiveDirectory(&state_, "a\\missing\\c"), -1);
  // The failed call had already entered A and does not go back, unlike a file lookup, which
  // restores the directory it started from.
  EXPECT_NE(state_.currentDirectory, 0u);  // stays at the last directory entered
  EXPECT_EQ(ChangeArchiveDirectory(&state_, "\\B"), 0);
  const uint32_t b = state_.currentDirectory;
  // A holds only C and G, so this succeeds only because the empty component leads back to the
  // root, where B is.
  EXPECT_EQ(ChangeArchiveDirectory(&state_, "\\A\\\\B"), 0);  // two in a row: back to the root
  EXPECT_EQ(state_.currentDirectory, b);
}

TEST_F(ReaderTest, ReadsAndSeeksWithinAnEntry) {
  const std::string data = Pattern(100, 5);
  // The 8 bytes of pad come first in the data area, so the data of E start at address 8 and a
  // reader that ignored the address would deliver the wrong bytes.
  Load({{"pad", "xxxxxxxx"}, {"E", data}});
  ArchiveFileEntry entry;
  ASSERT_TRUE(FindArchiveEntry(&state_, "E", &entry));
  ArchiveEntryCursor cursor = MakeArchiveEntryCursor(&state_, entry);
  char buffer[200];

  EXPECT_EQ(ReadArchiveEntry(&cursor, buffer, 90), 90u);
  EXPECT_EQ(ReadArchiveEntry(&cursor, buffer, 0), 0u);  // nothing read, nowhere moved
  EXPECT_EQ(cursor.position, 90);
  EXPECT_EQ(cursor.atEnd, 0);
  // The request is cut to what the entry has left. The end flag waits for a read that starts at
  // the end, as the next one does.
  EXPECT_EQ(ReadArchiveEntry(&cursor, buffer, 100), 10u);  // 10 left
  EXPECT_EQ(std::string(buffer, 10), data.substr(90));
  EXPECT_EQ(cursor.atEnd, 0);  // ended exactly at the end
  EXPECT_EQ(ReadArchiveEntry(&cursor, buffer, 100), 0u);
  EXPECT_EQ(cursor.atEnd, 1);
  const int64_t filePosition = PlainFileTell(state_.archiveFile);
  EXPECT_EQ(ReadArchiveEntry(&cursor, buffer, 100), 0u);
  EXPECT_EQ(PlainFileTell(state_.archiveFile), filePosition);  // the file was not touched

  struct Seek {
    int64_t offset;
    int origin;
    int64_t position;
  };
  // Each seek starts where the one before it ended, so the order matters. Results are held within
  // 0 and 100: -500 from 100 gives 0. The unknown origin 5 counts from the start. The low 32 bits
  // of 1LL << 40 are zero, so an offset cut to 32 bits would stay at 0 instead of reaching 100.
  const Seek seeks[] = {{-26, 2, 74}, {5, 1, 79}, {500, 0, 100},       {-500, 1, 0},
                        {30, 5, 30},  {-1, 0, 0}, {1LL << 40, 1, 100}, {-(1LL << 40), 2, 0}};
  for (const Seek& s : seeks) {
    // Set by hand so that each seek has to clear it.
    cursor.atEnd = 1;
    EXPECT_EQ(SeekArchiveEntry(&cursor, s.offset, s.origin), 0);
    EXPECT_EQ(cursor.position, s.position) << s.offset << " from " << s.origin;
    EXPECT_EQ(cursor.atEnd, 0);
  }
  SeekArchiveEntry(&cursor, 40, 0);
  EXPECT_EQ(ReadArchiveEntry(&cursor, buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), data.substr(40, 3));
}

// Both cursors read through the one open archive file, so each read has to go to its own cursor's
// place and not continue where the other stopped.
TEST_F(ReaderTest, CursorsOnOneArchiveReadAlternately) {
  const std::string a = Pattern(5000, 11), b = Pattern(7000, 99);
  Load({{"A", a}, {"B", b}});
  ArchiveFileEntry ea, eb;
  ASSERT_TRUE(FindArchiveEntry(&state_, "A", &ea));
  ASSERT_TRUE(FindArchiveEntry(&state_, "B", &eb));
  ArchiveEntryCursor ca = MakeArchiveEntryCursor(&state_, ea);
  ArchiveEntryCursor cb = MakeArchiveEntryCursor(&state_, eb);
  std::string ra, rb;
  char buffer[333];
  for (;;) {
    const uint32_t na = ReadArchiveEntry(&ca, buffer, sizeof buffer);
    ra.append(buffer, na);
    const uint32_t nb = ReadArchiveEntry(&cb, buffer, sizeof buffer);
    rb.append(buffer, nb);
    // A is used up on its 16th read (15 * 333 = 4995, then 5 bytes) and B on its 22nd. A goes on
    // returning 0 until B is done as well.
    if (na == 0 && nb == 0) break;
  }
  EXPECT_EQ(ra, a);
  EXPECT_EQ(rb, b);
}

// Offsets and counts inside the tables that point outside them: lookups find
// nothing and reads deliver only what the file holds.
TEST_F(ReaderTest, DamagedTablesFindNothing) {
  DxaLayout layout;
  const std::string good = BuildDxaPlain({{"D\\F", "in d"}, {"X", "0123456789"}}, &layout);
  const size_t block = layout.tableBlockOffset;
  // The root's record is the first in the directory table, and D's follows 16 bytes later.
  const size_t root = block + layout.directoryTableOffset;
  const size_t firstEntry = block + layout.fileTableOffset;  // the root's entry D
  const size_t secondEntry = firstEntry + 40;                // the root's entry X
  auto with = [&](size_t offset, uint32_t value) {
    std::string bytes = good;
    PutU32(bytes, offset, value);
    return bytes;
  };
  struct Case {
    const char* what;
    std::string plain;
    const char* path;
  };
  // X itself is intact in the first two cases, yet a directory whose entries do not fit the table
  // yields nothing at all. With the name offset at the block's size minus 4, the name's 4-byte
  // header still fits but its key would begin past the block.
  const Case cases[] = {
      {"entry count past the table", with(root + 8, 0x0FFFFFFF), "X"},
      {"first entry past the table", with(root + 12, 0xFFFFFFF0u), "X"},
      {"name offset past the block", with(secondEntry, 0xFFFFFFF0u), "X"},
      {"name key past the block", with(secondEntry, layout.tableBlockSize - 4), "X"},
      {"directory record past the table", with(firstEntry + 32, 0xFFFFFFF0u), "D\\F"},
  };
  for (const Case& c : cases) {
    // These archives do load: the header is sound, and the bad values are met only when a lookup
    // follows them.
    ASSERT_EQ(LoadPlain(c.plain), 0) << c.what;
    ArchiveFileEntry entry;
    EXPECT_FALSE(FindArchiveEntry(&state_, c.path, &entry)) << c.what;
    CloseArchive(&state_);
  }

  // ".." through a parent record outside the table.
  std::string badParent = good;
  PutU32(badParent, root + 16 + 4, 0xFFFFFF00u);  // D's parent
  ASSERT_EQ(LoadPlain(badParent), 0);
  // Entering D does not need its parent field; only the way back up does.
  ASSERT_EQ(ChangeArchiveDirectory(&state_, "D"), 0);
  EXPECT_EQ(ChangeArchiveDirectory(&state_, ".."), -1);
  CloseArchive(&state_);

  // Data that run past the end of the file: only the bytes that are there.
  struct Run {
    const char* what;
    std::string plain;
    bool deliversRest;  // everything from the entry's data to the end of the file
  };
  // This is 0: the root's files are written before those of D, so the data of X come first and
  // those of F follow at 10.
  const uint32_t xAddress = GetU32(good, secondEntry + 32);
  // An entry's size is not checked against the file when it is found, so the lookups succeed and
  // the limit shows only in reading. With the huge size, the bytes after X follow: those of F,
  // then the table block.
  const Run runs[] = {
      {"size past the end", with(secondEntry + 36, 0xFFFFFFFFu), true},
      {"address past the end", with(secondEntry + 32, 0xFFFFFF00u), false},
      {"data area past the end", with(8, 0xFFFFFF00u), false},
  };
  for (const Run& r : runs) {
    ASSERT_EQ(LoadPlain(r.plain), 0) << r.what;
    ArchiveFileEntry entry;
    ASSERT_TRUE(FindArchiveEntry(&state_, "X", &entry)) << r.what;
    ArchiveEntryCursor cursor = MakeArchiveEntryCursor(&state_, entry);
    std::string got;
    std::vector<char> buffer(4096);
    // Ends on the first read that delivers nothing, which is also the one that sets the end flag
    // checked below.
    while (uint32_t n = ReadArchiveEntry(&cursor, buffer.data(), 4096))
      got.append(buffer.data(), n);
    EXPECT_EQ(got, r.deliversRest ? r.plain.substr(layout.dataAreaOffset + xAddress) : "")
        << r.what;
    EXPECT_EQ(cursor.atEnd, 1) << r.what;
    CloseArchive(&state_);
  }
}

}  // namespace
