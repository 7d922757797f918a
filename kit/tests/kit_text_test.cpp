// Text in the default font: Japanese glyphs, the four types, size and weight,
// the printf form, and a machine without the font.
#include <map>

#include "kit/tests/kit_fixture.h"

namespace {

constexpr uint32_t Blue = 0x0000C8, White = 0xFFFFFF, Red = 0xFF0000;

struct Census {
  int text = 0;     // pure text colour
  int edge = 0;     // pure edge colour
  int blended = 0;  // anything else but the background
  int changed() const { return text + edge + blended; }
};

Census DrawAndCount(const std::string& sjis, uint32_t edgeColour = Red) {
  DrawRectangle(0, 0, 640, 480, Blue, 1);
  DrawTextAt(20, 20, sjis.c_str(), White, edgeColour);
  Census census;
  for (uint32_t p : HeadlessBackBuffer()) {
    if (p == White)
      ++census.text;
    else if (p == edgeColour)
      ++census.edge;
    else if (p != Blue)
      ++census.blended;
  }
  return census;
}

}  // namespace

using KitText = HeadlessKit;

TEST_F(KitText, JapaneseTextDrawsInEachTypeAsItsTypeSays) {
  SetDefaultFontSize(32);
  SetDefaultFontThickness(6);
  const std::string label = Sjis("一人　ソリティア風");
  struct Case {
    int type;
    bool edge, smooth;
  } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
  for (const Case& c : cases) {
    SetDefaultFontType(c.type);
    const Census census = DrawAndCount(label);
    EXPECT_GT(census.text, 100) << c.type;
    EXPECT_EQ(census.edge > 0, c.edge) << c.type;
    EXPECT_EQ(census.blended > 0, c.smooth) << c.type;
  }
}

TEST_F(KitText, TextIsPlacedAtItsTopLeftCorner) {
  SetDefaultFontSize(16);
  SetDefaultFontType(0);
  ClearDrawTarget();
  DrawTextAt(300, 200, Sjis("得点").c_str(), White);
  const std::vector<uint32_t> screen = HeadlessBackBuffer();
  int minX = 640, minY = 480, maxX = -1, maxY = -1;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (screen[y * 640 + x] == 0) continue;
      minX = std::min(minX, x), minY = std::min(minY, y);
      maxX = std::max(maxX, x), maxY = std::max(maxY, y);
    }
  }
  EXPECT_GE(minX, 300);
  EXPECT_LE(minX, 304);
  EXPECT_GE(minY, 200);
  EXPECT_LE(maxY, 200 + 24);
  EXPECT_GT(maxX, 320);  // two full-width characters at 16
}

TEST_F(KitText, SizeAndHeavyWeightGrowTheGlyphs) {
  SetDefaultFontType(0);
  SetDefaultFontThickness(6);
  SetDefaultFontSize(16);
  const int small = DrawAndCount("Veltrane").text;
  SetDefaultFontSize(32);
  const int large = DrawAndCount("Veltrane").text;
  SetDefaultFontThickness(9);
  const int bold = DrawAndCount("Veltrane").text;
  EXPECT_GT(large, small * 3);
  EXPECT_GT(bold, large);
}

TEST_F(KitText, EdgeColourShowsOnlyWithAnEdgeTypeAndBlendsWithTheScreen) {
  SetDefaultFontSize(32);
  SetDefaultFontType(3);
  EXPECT_GT(DrawAndCount("A", 0x00FF00).edge, 10);
  SetDefaultFontType(3);
  SetBlendMode(1, 128);
  const Census half = DrawAndCount("A");
  SetBlendMode(0, 255);
  EXPECT_EQ(half.text, 0);  // nothing stays pure under half blending
  EXPECT_GT(half.blended, 10);
}

TEST_F(KitText, FormatFollowsPrintfAndStopsAt1024Bytes) {
  SetDefaultFontSize(16);
  SetDefaultFontType(0);
  ClearDrawTarget();
  DrawTextAt(0, 0, Sjis("得点 :     42").c_str(), White);
  const std::vector<uint32_t> expected = HeadlessBackBuffer();
  ClearDrawTarget();
  DrawTextFormat(0, 0, White, Sjis("得点 : %6d").c_str(), 42);
  EXPECT_EQ(HeadlessBackBuffer(), expected);
  const std::string longText(5000, 'W');
  EXPECT_EQ(DrawTextFormat(0, 0, White, "%s", longText.c_str()), 0);
  // A pair cut by the limit, or a stray byte, draws what it can.
  std::string odd(1023, 'a');
  odd += Sjis("あ");
  EXPECT_EQ(DrawTextFormat(0, 0, White, "%s\x81", odd.c_str()), 0);
  EXPECT_EQ(DrawTextAt(0, 0, "\x81", White), 0);
  EXPECT_EQ(DrawTextAt(0, 0, "", White), 0);
}

TEST_F(KitText, WithoutAFontTextDrawsNothingAndIsLogged) {
  HeadlessSetFontFile((folder + "/no-such-font.ttf").c_str());
  const Census census = DrawAndCount(Sjis("終了！"));
  HeadlessSetFontFile(nullptr);
  EXPECT_EQ(census.changed(), 0);
  EXPECT_NE(ReadFile(folder + "/AppLog.txt").find("no Japanese font"), std::string::npos);
  EXPECT_GT(DrawAndCount(Sjis("終了！")).text, 0);  // the real font again
}

// The title's passes: the same backdrop filling the screen, then texts. A
// pass that repeats the texts of the last one leaves the buffer as it is;
// every pass must end exactly as if it were drawn on a fresh screen.
TEST_F(KitText, PassesOverTheSameBackdropEndAsIfDrawnAfresh) {
  const int backdrop = CreateBlankImage(640, 480);
  for (int y = 0; y < 480; y += 12)
    DrawRectangle(0, y, 640, y + 6, MakeColorValue(y / 2, 90, 40), 1);
  CaptureDrawTarget(0, 0, 640, 480, backdrop, 1);
  const std::string mode = Sjis("一人　ソリティア風"), ranking = Sjis("ランキング");
  const uint32_t white = MakeColorValue(255, 255, 255), black = MakeColorValue(0, 0, 0);
  struct Text {
    int x, y;
    const std::string* text;
    uint32_t colour;
    int size;
    int blend;
  };
  const Text modeLabel{300, 400, &mode, white, 32, 255},
      rankingLabel{400, 432, &ranking, white, 32, 255};
  const Text moved{300, 404, &mode, white, 32, 255}, blue{300, 400, &mode, 0x0000FF, 32, 255};
  const Text smaller{300, 400, &mode, white, 16, 255}, faint{300, 400, &mode, white, 32, 100};
  // Each variant follows the pass it differs from in one thing only.
  const std::vector<std::vector<Text>> passes = {
      {modeLabel, rankingLabel},
      {modeLabel, rankingLabel},
      {modeLabel},
      {modeLabel},
      {modeLabel, rankingLabel},
      {rankingLabel, modeLabel},
      {modeLabel},
      {moved},
      {modeLabel},
      {blue},
      {modeLabel},
      {smaller},
      {modeLabel},
      {faint},
      {},
      {modeLabel, rankingLabel},
      {modeLabel, rankingLabel, moved},
  };
  auto draw = [&](const std::vector<Text>& pass, bool withRectangle) {
    ClearDrawTarget();
    DrawImage(0, 0, backdrop, 0);
    for (const Text& t : pass) {
      SetDefaultFontSize(t.size);
      SetDefaultFontThickness(6);
      SetDefaultFontType(3);
      SetBlendMode(t.blend == 255 ? 0 : 1, t.blend);
      DrawTextAt(t.x, t.y, t.text->c_str(), t.colour, black);
      SetBlendMode(0, 255);
    }
    if (withRectangle) DrawRectangle(10, 410, 20, 420, white, 1);
  };
  // Each pass drawn alone after a screen of another colour, as the reference.
  std::vector<std::vector<uint32_t>> fresh;
  for (size_t i = 0; i < passes.size(); ++i) {
    for (bool withRectangle : {false, true}) {
      DrawRectangle(0, 0, 640, 480, MakeColorValue(1, 2, 3), 1);
      draw(passes[i], withRectangle);
      fresh.push_back(HeadlessBackBuffer());
    }
  }
  // Then all passes one after another, presented as the title does, with and
  // without a rectangle drawn after the texts.
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < passes.size(); ++i) {
      const bool withRectangle = round == 1 && i % 3 == 2;
      draw(passes[i], withRectangle);
      ASSERT_EQ(HeadlessBackBuffer(), fresh[2 * i + (withRectangle ? 1 : 0)])
          << "round " << round << " pass " << i;
      CopyFrame();
      ASSERT_EQ(HeadlessLastFrame().pixels, fresh[2 * i + (withRectangle ? 1 : 0)]) << i;
    }
  }
}

// A clear during a pass over the same backdrop wipes what the buffer held:
// the texts drawn after it are drawn again, not taken as repeats.
TEST_F(KitText, TextsAfterAClearOverTheSameBackdropAreDrawn) {
  const int backdrop = CreateBlankImage(640, 480);
  DrawRectangle(0, 0, 640, 480, MakeColorValue(0, 90, 40), 1);
  CaptureDrawTarget(0, 0, 640, 480, backdrop, 1);
  const std::string label = Sjis("ランキング");
  auto pass = [&](bool clearFirst) {
    DrawImage(0, 0, backdrop, 0);
    if (clearFirst) ClearDrawTarget();
    DrawTextAt(300, 400, label.c_str(), White, Red);
    CopyFrame();
    return HeadlessLastFrame().pixels;
  };
  pass(false);
  pass(false);
  ClearDrawTarget();
  DrawTextAt(300, 400, label.c_str(), White, Red);
  const std::vector<uint32_t> textOnBlack = HeadlessBackBuffer();
  ASSERT_NE(std::count(textOnBlack.begin(), textOnBlack.end(), White), 0);
  pass(false);
  EXPECT_EQ(pass(true), textOnBlack);
}
