/*
 * Checks the art code from its results: the bytes of EncodeBmp are compared field by field, and
 * WriteArt fills a fresh temporary folder whose files are read back both raw and through SDL. The
 * picture tests draw in memory and look only at which pixels are black and which are not.
 * InDiamond is their measure for the shape of a tile, so one test shows separately that the
 * diamonds of neighbouring cells cover the field exactly once.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "art/bmp.h"
#include "art/catalogue.h"
#include "art/pictures.h"

namespace fs = std::filesystem;

namespace {

// Little-endian, as in a BMP header. The top byte is widened before its shift because a value such
// as 0x80 moved up 24 bits does not fit a signed int. The index is not checked, so callers first
// make sure of the length.
uint32_t Read32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Read16(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8;
}

// A file that cannot be opened gives an empty vector, which the caller's size assertion turns into
// a failure.
std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool Seen(const Image& image, int x, int y) {
  const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
  return p[0] || p[1] || p[2];
}

struct Size {
  int width, height;
};

// A kind missing from the switch ends at {0, 0}, so the size checks fail for it.
Size ExpectedSize(ArtKind kind) {
  switch (kind) {
    case ArtKind::Tile:
    case ArtKind::FieldCursor:
      return {kTileWidth, kTileHeight};
    case ArtKind::Card:
    case ArtKind::HandCursor:
      return {kCardWidth, kCardHeight};
    case ArtKind::ItemIcon:
      return {32, 32};
    case ArtKind::ToolIcon:
      return {kToolIconSize, kToolIconSize};
  }
  return {0, 0};
}

class ArtFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/art_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

}  // namespace

TEST(Bmp, RowsAreBottomUpBgrAndPaddedToFourBytes) {
  // Three pixels take 9 bytes, so each row gets 3 zero bytes to reach 12 and the file is 54 + 24 =
  // 78 bytes long. Eighteen different values make a swapped row or channel show up.
  Image image{3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}};
  const std::vector<uint8_t> bytes = EncodeBmp(image);
  ASSERT_EQ(bytes.size(), 54u + 2 * 12);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(Read32(bytes, 2), bytes.size());
  EXPECT_EQ(Read32(bytes, 10), 54u);  // pixel data offset
  EXPECT_EQ(Read32(bytes, 14), 40u);  // BITMAPINFOHEADER
  EXPECT_EQ(Read32(bytes, 18), 3u);
  EXPECT_EQ(Read32(bytes, 22), 2u);  // positive: bottom-up
  EXPECT_EQ(Read16(bytes, 28), 24u);
  EXPECT_EQ(Read32(bytes, 30), 0u);  // uncompressed
  const std::vector<uint8_t> bottomRow(bytes.begin() + 54, bytes.begin() + 66);
  const std::vector<uint8_t> topRow(bytes.begin() + 66, bytes.end());
  EXPECT_EQ(bottomRow, (std::vector<uint8_t>{12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0}));
  EXPECT_EQ(topRow, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0}));
}

TEST(Bmp, WriteReportsAFolderThatIsNotThere) {
  EXPECT_FALSE(WriteBmp("/nonexistent-folder/x.bmp", Image{1, 1, {1, 2, 3}}));
}

TEST_F(ArtFolder, WritesEveryFileAsABitmapTheGameCanLoad) {
  ASSERT_EQ(WriteArt(root_.string()), 0);
  std::set<std::string> paths;
  std::set<std::vector<uint8_t>> pictures;
  int underSystem = 0;
  for (const ArtFile& file : ArtFiles()) {
    SCOPED_TRACE(file.path);
    paths.insert(file.path);
    if (std::strncmp(file.path, "system/", 7) == 0) ++underSystem;
    const std::vector<uint8_t> bytes = ReadFile(root_ / file.path);
    // Fatal, because the header reads below use fixed offsets up to byte 33.
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_TRUE(pictures.insert(bytes).second) << "same picture as another file";
    const Size size = ExpectedSize(file.kind);
    // Rounds up to a multiple of four: 32 pixels give 96 bytes and stay at 96, while 3 pixels
    // would give 9 and become 12.
    const uint32_t rowBytes = (size.width * 3 + 3) & ~3u;
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(Read32(bytes, 2), bytes.size());
    EXPECT_EQ(Read32(bytes, 14), 40u);
    EXPECT_EQ(static_cast<int>(Read32(bytes, 18)), size.width);
    EXPECT_EQ(static_cast<int>(Read32(bytes, 22)), size.height);
    EXPECT_EQ(Read16(bytes, 28), 24u);
    EXPECT_EQ(Read32(bytes, 30), 0u);
    EXPECT_EQ(bytes.size(), 54u + rowBytes * size.height);
    // The game's kit decodes with SDL's loader.
    SDL_Surface* surface = SDL_LoadBMP((root_ / file.path).c_str());
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    EXPECT_EQ(surface->w, size.width);
    EXPECT_EQ(surface->h, size.height);
    SDL_FreeSurface(surface);
    // Drawn the same on every run.
    EXPECT_EQ(EncodeBmp(file.draw()), bytes);
  }
  EXPECT_EQ(underSystem, 49);
  // A path listed twice would shrink the set, and its second picture would have overwritten the
  // first.
  EXPECT_EQ(paths.size(), ArtFiles().size());
  EXPECT_TRUE(paths.count("system/card/water.bmp"));
  EXPECT_TRUE(paths.count("system/cur/RedFField.bmp"));
}

TEST_F(ArtFolder, ReportsFilesItCannotWrite) {
  std::ofstream(root_ / "blocker") << "a file where the folder should be";
  // The root is now a regular file, so no path below it can be created and the failure count must
  // equal the whole catalogue.
  EXPECT_EQ(WriteArt((root_ / "blocker").string()), static_cast<int>(ArtFiles().size()));
}

// Every tile fills its whole diamond (so neighbouring cells join without
// gaps) and draws nothing outside it below its side corners.
TEST(Tiles, FillTheDiamondAndStayInsideItsLowerHalf) {
  for (const ArtFile& file : ArtFiles()) {
    if (file.kind != ArtKind::Tile) continue;
    SCOPED_TRACE(file.path);
    const Image image = file.draw();
    int holes = 0, spills = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        if (InDiamond(x, y) && !Seen(image, x, y)) ++holes;
        // Spills count only from the side corners down; above them roofs, trees and peaks may rise
        // out of the diamond.
        if (!InDiamond(x, y) && y >= kDiamondTop + 16 && Seen(image, x, y)) ++spills;
      }
    EXPECT_EQ(holes, 0);
    EXPECT_EQ(spills, 0);
  }
}

TEST(Tiles, DiamondsOfNeighbouringCellsNeitherOverlapNorLeaveGaps) {
  // Cells one step apart on the field sit 32 across and 16 down.
  int covered = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x) {
      int owners = 0;
      // The ranges take in each cell whose diamond can reach the 128 x 64 window, also those
      // starting above or left of it.
      for (int cy = -1; cy <= 3; ++cy)
        for (int cx = -2; cx <= 4; ++cx) {
          // A step changes column and row together, so an odd sum is not a cell.
          if ((cx + cy) % 2 != 0) continue;
          // Turns the field pixel into a pixel of this cell's picture, where the diamond starts
          // kDiamondTop rows down.
          const int lx = x - 32 * cx, ly = y - 16 * cy + kDiamondTop;
          if (lx >= 0 && lx < kTileWidth && ly >= kDiamondTop && ly < kTileHeight &&
              InDiamond(lx, ly))
            ++owners;
        }
      EXPECT_EQ(owners, 1) << x << "," << y;
      covered += owners;
    }
  EXPECT_EQ(covered, 64 * 128);
}

TEST(Cards, AreOpaqueInsideTheirRoundedCorners) {
  for (const ArtFile& file : ArtFiles()) {
    if (file.kind != ArtKind::Card) continue;
    SCOPED_TRACE(file.path);
    const Image image = file.draw();
    int holes = 0;
    // Two pixels are left out along each side, where the rounded corners may be transparent.
    for (int y = 2; y < kCardHeight - 2; ++y)
      for (int x = 2; x < kCardWidth - 2; ++x) holes += !Seen(image, x, y);
    EXPECT_EQ(holes, 0);
  }
}

TEST(Cursors, FramesLeaveTheirInsideTransparent) {
  for (CursorColour colour : {CursorColour::Red, CursorColour::Blue}) {
    const Image hand = HandFrameImage(colour);
    EXPECT_TRUE(Seen(hand, 1, kCardHeight / 2));
    EXPECT_TRUE(Seen(hand, kCardWidth / 2, kCardHeight - 2));
    for (int y = 4; y < kCardHeight - 4; ++y)
      for (int x = 4; x < kCardWidth - 4; ++x) ASSERT_FALSE(Seen(hand, x, y)) << x << "," << y;

    const Image frame = FieldFrameImage(colour);
    const Image fill = FieldFillImage(colour);
    // Column 1 and not 0: judged at pixel centres, the widest rows of the diamond start at x = 1.
    EXPECT_TRUE(Seen(frame, 1, kDiamondTop + 16));    // left corner
    EXPECT_TRUE(Seen(frame, 32, kTileHeight - 1));    // bottom corner
    EXPECT_FALSE(Seen(frame, 32, kDiamondTop + 16));  // middle
    for (int y = 0; y < kTileHeight; ++y)
      for (int x = 0; x < kTileWidth; ++x) {
        // The fill must match the diamond in both directions, while the frame only has to stay
        // within it.
        ASSERT_EQ(Seen(fill, x, y), InDiamond(x, y)) << x << "," << y;
        if (Seen(frame, x, y)) {
          ASSERT_TRUE(InDiamond(x, y)) << x << "," << y;
        }
      }
  }
}
