// Drawing into the back buffer: rectangles, images, transparency, blending,
// capture, and presents that keep the back buffer.
#include <algorithm>
#include <vector>

#include "kit/tests/kit_fixture.h"

namespace {

// An image from a few rows of pixels, through the kit's own operations: draw
// them on the screen and capture them.
int ImageOf(const std::vector<std::vector<uint32_t>>& rows) {
  // Needs at least one row, and the first row sets the width for the others.
  const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
  const int image = CreateBlankImage(w, h);
  // The screen is the workshop here and is wiped before and after, so a test must make its images
  // before it draws the background it wants to check.
  ClearDrawTarget();
  for (int y = 0; y < h; ++y) {
    // The second corner is excluded, so x + 1 and y + 1 give exactly one pixel.
    for (int x = 0; x < w; ++x) DrawRectangle(x, y, x + 1, y + 1, rows[y][x], 1);
  }
  CaptureDrawTarget(0, 0, w, h, image, 1);
  ClearDrawTarget();
  return image;
}

}  // namespace

using KitDraw = HeadlessKit;

// From (10, 20) to (13, 22) is three columns by two rows. The cases take the first and last pixel
// inside and one neighbour beyond each side.
TEST_F(KitDraw, FilledRectangleExcludesItsSecondCorner) {
  const uint32_t red = MakeColorValue(255, 0, 0);
  EXPECT_EQ(red, 0xFF0000u);
  DrawRectangle(10, 20, 13, 22, red, 1);
  struct Case {
    int x, y;
    uint32_t expected;
  } cases[] = {{10, 20, red}, {12, 21, red}, {13, 21, 0}, {12, 22, 0}, {9, 20, 0}, {10, 19, 0}};
  for (const Case& c : cases) EXPECT_EQ(Pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(KitDraw, FullScreenRectangleCoversEveryPixel) {
  DrawRectangle(0, 0, 640, 480, MakeColorValue(0, 127, 0), 1);
  for (uint32_t p : HeadlessBackBuffer()) ASSERT_EQ(p, 0x007F00u);
  DrawRectangle(-50, -50, 9000, 9000, 0x123456, 1);  // clipped, no crash
  EXPECT_EQ(Pixel(639, 479), 0x123456u);
}

// Filling the screen with the colour it was filled with last repaints only
// what was drawn since: every way of drawing must count.
TEST_F(KitDraw, FillingTheScreenAgainCoversEverythingDrawnSince) {
  // Each case marks the green screen in another way. The same green fill is then repeated, and a
  // mark that was not noted as drawn would survive it.
  const struct {
    const char* name;
    void (*drawOver)();
  } cases[] = {{"rectangle", [] { DrawRectangle(600, 470, 700, 500, 0xFF0000, 1); }},
               {"outline", [] { DrawRectangle(10, 10, 50, 40, 0xFF0000, 0); }},
               {"blended rectangle",
                [] {
                  SetBlendMode(1, 100);
                  DrawRectangle(-5, 100, 20, 120, 0xFF0000, 1);
                  // Blending goes back off, or the second green fill would be judged by the wrong
                  // mode.
                  SetBlendMode(0, 255);
                }},
               {"image",
                [] {
                  // ImageOf draws on the screen and clears it, so this case also puts clears and a
                  // capture between the two fills.
                  DrawImage(-3, 300, ImageOf({{0xFF, 0}, {0, 0xFF00}}), 1);
                }},
               {"text", [] { DrawTextAt(630, 200, "label", 0xFFFFFF, 0); }},
               {"more boxes than are noted",
                [] {
                  // The boxes run down the diagonal and share no row or column.
                  for (int i = 0; i < 400; ++i) DrawRectangle(i, i, i + 1, i + 1, 0xFF0000, 1);
                }},
               {"a clear carried out", [] {
                  ClearDrawTarget();
                  Pixel(0, 0);
                }}};
  const uint32_t green = MakeColorValue(0, 127, 0);
  // The second round presents the frame between the marks and the repeated fill, so the note of
  // what was drawn has to outlive a present.
  for (int present = 0; present < 2; ++present) {
    for (const auto& c : cases) {
      DrawRectangle(0, 0, 640, 480, green, 1);
      c.drawOver();
      if (present) CopyFrame();
      DrawRectangle(0, 0, 640, 480, green, 1);
      const std::vector<uint32_t> pixels = HeadlessBackBuffer();
      // All 307200 pixels must be green; a single leftover fails the count.
      EXPECT_EQ(std::count(pixels.begin(), pixels.end(), green), 640 * 480) << c.name;
    }
  }
}

TEST_F(KitDraw, OutlineIsOnePixelInsideTheBox) {
  // A box two pixels wide has no inside: its left and right edges are columns 319 and 320.
  DrawRectangle(319, 0, 321, 480, 0xFFFFFF, 0);  // the versus divider: two columns
  EXPECT_EQ(Pixel(319, 100), 0xFFFFFFu);
  EXPECT_EQ(Pixel(320, 100), 0xFFFFFFu);
  EXPECT_EQ(Pixel(321, 100), 0u);
  ClearDrawTarget();
  // The edges lie on columns 10 and 19 and rows 10 and 14, again without the second corner.
  DrawRectangle(10, 10, 20, 15, 0xFFFFFF, 0);
  EXPECT_EQ(Pixel(10, 10), 0xFFFFFFu);
  EXPECT_EQ(Pixel(19, 14), 0xFFFFFFu);
  EXPECT_EQ(Pixel(15, 10), 0xFFFFFFu);
  EXPECT_EQ(Pixel(19, 12), 0xFFFFFFu);
  EXPECT_EQ(Pixel(15, 12), 0u);  // inside stays
  EXPECT_EQ(Pixel(20, 12), 0u);
  EXPECT_EQ(Pixel(15, 15), 0u);
}

TEST_F(KitDraw, TransparentDrawSkipsOnlyPureBlack) {
  const int image = ImageOf({{0x000000, 0x010000, 0x808080}});
  // The background comes after ImageOf, which clears the screen. The colour 0x010000 checks that
  // near-black is still drawn.
  DrawRectangle(0, 0, 640, 480, 0x0000FF, 1);
  DrawImage(5, 5, image, 1);
  EXPECT_EQ(Pixel(5, 5), 0x0000FFu);
  EXPECT_EQ(Pixel(6, 5), 0x010000u);
  EXPECT_EQ(Pixel(7, 5), 0x808080u);
  DrawImage(5, 5, image, 0);
  EXPECT_EQ(Pixel(5, 5), 0u);
}

TEST_F(KitDraw, BlendModeMixesImagesAndRectanglesAtItsOpacity) {
  const int white = ImageOf({{0xFFFFFF, 0x000000}});
  struct Case {
    int alpha;
    uint32_t expected;  // white over blue (0, 0, 200)
  } cases[] = {{255, 0xFFFFFF}, {128, 0x8080E4}, {63, 0x3F3FD6}, {0, 0x0000C8}};
  // At opacity 128 the blue channel is 200 + 55 * 128 / 255 = 227.6, rounded to 228 (0xE4), while
  // red and green are 128. At 63 blue is 213.6, so 0xD6.
  for (const Case& c : cases) {
    DrawRectangle(0, 0, 640, 480, 0x0000C8, 1);
    SetBlendMode(1, c.alpha);
    DrawImage(0, 0, white, 1);
    DrawRectangle(10, 0, 11, 1, 0xFFFFFF, 1);
    // Put back before the next round, whose blue fill must be opaque.
    SetBlendMode(0, 255);
    EXPECT_EQ(Pixel(0, 0), c.expected) << c.alpha;
    EXPECT_EQ(Pixel(10, 0), c.expected) << c.alpha;
    EXPECT_EQ(Pixel(1, 0), 0x0000C8u) << "transparent black stays out under blending";
  }
  // The veil: black at 128 halves the screen.
  DrawRectangle(0, 0, 640, 480, 0xC86432, 1);
  // Each channel keeps 127/255 of its value, rounded: 200 becomes 100, 100 becomes 50 and 50
  // becomes 25, which is 0x643219.
  SetBlendMode(1, 128);
  DrawRectangle(0, 0, 640, 480, 0, 1);
  SetBlendMode(0, 255);
  EXPECT_EQ(Pixel(300, 300), 0x643219u);
}

TEST_F(KitDraw, ImagesClipAtTheScreenEdgesAndBadHandlesDrawNothing) {
  const int image = ImageOf({{0x111111, 0x222222}, {0x333333, 0x444444}});
  // At (-1, -1) only the bottom-right pixel is on the screen, and at (639, 479) only the top-left
  // one.
  DrawImage(-1, -1, image, 0);
  EXPECT_EQ(Pixel(0, 0), 0x444444u);
  DrawImage(639, 479, image, 0);
  EXPECT_EQ(Pixel(639, 479), 0x111111u);
  // Neither the bad handles nor an image wholly right of the screen may change any pixel of this
  // copy.
  const std::vector<uint32_t> before = HeadlessBackBuffer();
  for (int bad : {-1, image + 100, 99999}) EXPECT_EQ(DrawImage(0, 0, bad, 0), -1);
  DrawImage(700, 0, image, 0);
  EXPECT_EQ(HeadlessBackBuffer(), before);
}

TEST_F(KitDraw, CaptureCopiesTheRectangleIntoTheImage) {
  const int snapshot = CreateBlankImage(640, 480);
  ASSERT_GE(snapshot, 0);
  DrawRectangle(0, 0, 640, 480, 0x204060, 1);
  DrawRectangle(600, 400, 640, 480, 0xFFFF00, 1);
  EXPECT_EQ(CaptureDrawTarget(0, 0, 640, 480, snapshot, 1), 0);
  ClearDrawTarget();
  DrawImage(0, 0, snapshot, 0);
  EXPECT_EQ(Pixel(0, 0), 0x204060u);
  EXPECT_EQ(Pixel(639, 479), 0xFFFF00u);
  // A part of the screen lands in the image's top-left corner.
  const int part = CreateBlankImage(10, 10);
  // The captured square lies wholly in the yellow area, so (9, 9) is the image's last pixel and
  // (10, 10) is already outside it.
  CaptureDrawTarget(600, 400, 610, 410, part, 1);
  ClearDrawTarget();
  DrawImage(0, 0, part, 0);
  EXPECT_EQ(Pixel(9, 9), 0xFFFF00u);
  EXPECT_EQ(Pixel(10, 10), 0u);
  EXPECT_EQ(CaptureDrawTarget(0, 0, 10, 10, -1, 1), -1);
  EXPECT_EQ(CreateBlankImage(0, 480), -1);
}

TEST_F(KitDraw, PresentsKeepTheBackBufferAndRecordFrames) {
  DrawRectangle(0, 0, 10, 10, 0xABCDEF, 1);
  CopyFrame();
  EXPECT_EQ(Pixel(5, 5), 0xABCDEFu);
  // The second frame must be stamped exactly 30, so the test relies on headless time moving by the
  // wait and not by the real clock.
  WaitMilliseconds(30);
  DrawRectangle(20, 0, 30, 10, 0x00FF00, 1);
  FlipFrame();
  EXPECT_EQ(Pixel(5, 5), 0xABCDEFu);
  ASSERT_EQ(HeadlessPresentCount(), 2u);
  // Pixels are stored row by row: row 5, column 5 is 5 * 640 + 5. Frame 0 must lack the green
  // drawn after it was presented.
  EXPECT_EQ(HeadlessFrameAt(0).pixels[5 * 640 + 5], 0xABCDEFu);
  EXPECT_EQ(HeadlessFrameAt(0).pixels[5 * 640 + 25], 0u);
  EXPECT_EQ(HeadlessLastFrame().pixels[5 * 640 + 25], 0x00FF00u);
  EXPECT_EQ(HeadlessLastFrame().atMs, 30u);
  EXPECT_TRUE(SaveFramePng(HeadlessLastFrame(), (folder + "/frame.png").c_str()));
  EXPECT_GT(std::filesystem::file_size(folder + "/frame.png"), 100u);
}

TEST_F(KitDraw, OnlyTheNewestFramesAreKept) {
  HeadlessKeepFrames(3);
  for (int i = 0; i < 10; ++i) {
    DrawRectangle(0, 0, 1, 1, static_cast<uint32_t>(i), 1);
    CopyFrame();
  }
  EXPECT_EQ(HeadlessPresentCount(), 10u);
  ASSERT_EQ(HeadlessFrameCount(), 3u);
  // Ten presents with three kept leave the values 7, 8 and 9; index 0 is the oldest frame still
  // held, while the present count goes on counting all ten.
  EXPECT_EQ(HeadlessFrameAt(0).pixels[0], 7u);
  EXPECT_EQ(HeadlessLastFrame().pixels[0], 9u);
  HeadlessKeepFrames(32);  // the default
}

// However many frames are kept, and after the list is cut or cleared,
// drawing after a present starts from the picture presented, and what is
// drawn then never shows in a kept frame.
TEST_F(KitDraw, DrawingAfterPresentsStartsFromThePictureAndLeavesKeptFramesAlone) {
  for (size_t keep : {1u, 3u}) {
    HeadlessKeepFrames(keep);
    ClearDrawTarget();
    DrawRectangle(0, 0, 640, 480, 0x101010, 1);
    for (uint32_t i = 0; i < 5; ++i) {
      // Each round adds one line, on rows 0, 10, 20, 30 and 40, and presents. The last frame shows
      // all five only if every round began with the picture before it.
      DrawRectangle(0, 10 * i, 10, 10 * i + 1, 0x100 + i, 1);
      CopyFrame();
    }
    for (uint32_t i = 0; i < 5; ++i) {
      EXPECT_EQ(HeadlessLastFrame().pixels[10 * i * 640], 0x100 + i) << keep;
      EXPECT_EQ(Pixel(0, 10 * i), 0x100 + i) << keep;
    }
    // A copy, not a reference, because the kept frame is compared with it after more drawing.
    const std::vector<uint32_t> presented = HeadlessLastFrame().pixels;
    EXPECT_EQ(HeadlessBackBuffer(), presented);
    ClearDrawTarget();
    DrawRectangle(0, 0, 640, 480, 0x202020, 1);
    DrawRectangle(0, 0, 1, 1, 0x5, 1);
    EXPECT_EQ(HeadlessLastFrame().pixels, presented);
    CopyFrame();
    // The frame list is cut and emptied right after a present. The one pixel drawn next must still
    // land on the picture just presented.
    HeadlessKeepFrames(1);
    HeadlessClearFrames();
    DrawRectangle(1, 0, 2, 1, 0x6, 1);
    CopyFrame();
    const std::vector<uint32_t>& last = HeadlessLastFrame().pixels;
    // 0x5 and 0x202020 come from before the clearing, 0x6 from after it. Row 10 held 0x101 in the
    // first part and must not bring it back.
    EXPECT_EQ(last[0], 0x5u);
    EXPECT_EQ(last[1], 0x6u);
    EXPECT_EQ(last[2], 0x202020u);
    EXPECT_EQ(last[10 * 640], 0x202020u);
  }
  HeadlessKeepFrames(32);  // the default
}

TEST_F(KitDraw, RedrawingTheSameFullScreenImageRestoresEveryRowDrawnOver) {
  const int snapshot = CreateBlankImage(640, 480);
  // Stripes of two coloured and two black rows make a row restored from the wrong place show up.
  for (int y = 0; y < 480; y += 4) DrawRectangle(0, y, 640, y + 2, 0x336699, 1);
  CaptureDrawTarget(0, 0, 640, 480, snapshot, 1);
  const std::vector<uint32_t> picture = HeadlessBackBuffer();
  for (int pass = 0; pass < 3; ++pass) {
    ClearDrawTarget();
    DrawImage(0, 0, snapshot, 0);
    EXPECT_EQ(HeadlessBackBuffer(), picture) << pass;
    // The box moves to rows 50, 150 and 250 while the text stays in place. What one pass draws
    // over is checked by the comparison in the next.
    DrawRectangle(100, 50 + pass * 100, 200, 60 + pass * 100, 0xFF0000, 1);
    DrawTextAt(10, 400, "label", 0xFFFFFF);
    CopyFrame();
  }
  // The image changed by a capture is drawn as it is now.
  ClearDrawTarget();
  DrawRectangle(0, 0, 640, 480, 0x00FF00, 1);
  // Captures into a handle that has already been drawn. Row 1 was a blue stripe and row 479 was
  // black, so green in both proves that the new content is used.
  CaptureDrawTarget(0, 0, 640, 480, snapshot, 1);
  ClearDrawTarget();
  EXPECT_EQ(Pixel(10, 10), 0u);
  DrawImage(0, 0, snapshot, 0);
  EXPECT_EQ(Pixel(10, 1), 0x00FF00u);
  EXPECT_EQ(Pixel(10, 479), 0x00FF00u);
  // A clear with no image after it is black everywhere.
  ClearDrawTarget();
  CopyFrame();
  for (uint32_t p : HeadlessLastFrame().pixels) ASSERT_EQ(p, 0u);
}
