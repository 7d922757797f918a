// Shop item icons, the field and hand cursors, and the key-binding tool's
// icon. Each item icon shows what the item does to the opponent (or to the
// buyer's hand).

#include <cmath>
#include <string>

#include "art/pictures.h"

namespace {

constexpr float kPi = 3.14159265f;

// Shared background of the item icons. The second fill is inset by two pixels, so the rim colour
// stays visible as a border around the gradient. The corners outside the rounding are never
// painted and come out black.
void IconPanel(Canvas& canvas, Colour rim) {
  FillRoundRect(canvas, Box{0, 0, kIconSize, kIconSize}, 5, Flat(rim));
  FillRoundRect(canvas, Box{2, 2, kIconSize - 2, kIconSize - 2}, 3.5f,
                [](Point p) { return Mix(Rgb(60, 70, 100), Rgb(25, 30, 50), p.y / kIconSize); });
}

// A red "no" ring with its slash over whatever lies beneath.
void CrossOut(Canvas& canvas, Point c, float r) {
  const Colour red = Rgb(235, 35, 35);
  StrokeArc(canvas, c, r, 3, -kPi, kPi, red);
  // 0.7071 is the cosine of 45 degrees, so the slash ends on the ring's centre line: with r = 11
  // and centre (16, 16) it runs from about (8.2, 8.2) to (23.8, 23.8).
  const float d = r * 0.7071f;
  StrokeLine(canvas, {c.x - d, c.y - d}, {c.x + d, c.y + d}, 3, red);
}

// c is the centre of the round part, and the tip rises 2.1 r above it. The triangle's lower
// corners lie just inside the circle (0.93² + 0.35² is about 0.99), so the two shapes join without
// a notch.
void WaterDrop(Canvas& canvas, Point c, float r) {
  FillPolygon(canvas,
              {{c.x, c.y - r * 2.1f},
               {c.x + r * 0.93f, c.y - r * 0.35f},
               {c.x - r * 0.93f, c.y - r * 0.35f}},
              Rgb(60, 150, 240));
  FillEllipse(canvas, c, r, r, Rgb(60, 150, 240));
  FillEllipse(canvas, {c.x - r * 0.35f, c.y - r * 0.2f}, r * 0.25f, r * 0.4f, Rgb(200, 235, 255));
}

// foot is the bottom centre of the trunk and h the full height: the crown's centre at 0.68 h plus
// its radius of 0.32 h ends exactly h above the foot. The trunk reaches up to 0.45 h, past the
// crown's lower edge at 0.36 h, so no gap shows.
void SmallTree(Canvas& canvas, Point foot, float h) {
  FillRect(canvas, Box{foot.x - h * 0.08f, foot.y - h * 0.45f, foot.x + h * 0.08f, foot.y},
           Rgb(130, 85, 40));
  FillEllipse(canvas, {foot.x, foot.y - h * 0.68f}, h * 0.34f, h * 0.32f, Rgb(40, 130, 40));
  FillEllipse(canvas, {foot.x - h * 0.05f, foot.y - h * 0.72f}, h * 0.26f, h * 0.24f,
              Rgb(80, 180, 60));
}

void SmallFlame(Canvas& canvas, Point foot, float h) {
  // One outline at three sizes, all standing on the same foot. The largest must be drawn first,
  // since each later call covers the middle of the one before; with h = 19 the layers are 19, 13.3
  // and 7.6 high.
  auto shape = [&](float s, Colour c) {
    const float w = h * 0.38f * s, t = h * s;
    FillPolygon(canvas,
                {{foot.x - w, foot.y - t * 0.3f},
                 {foot.x - w * 0.5f, foot.y - t * 0.75f},
                 {foot.x, foot.y - t},
                 {foot.x + w * 0.4f, foot.y - t * 0.6f},
                 {foot.x + w, foot.y - t * 0.35f},
                 {foot.x + w * 0.6f, foot.y},
                 {foot.x - w * 0.6f, foot.y}},
                c);
  };
  shape(1, Rgb(230, 50, 20));
  shape(0.7f, Rgb(255, 150, 30));
  shape(0.4f, Rgb(255, 235, 100));
}

void Clock(Canvas& canvas, Point c, float r, Colour rim) {
  FillEllipse(canvas, c, r + 1.2f, r + 1.2f, rim);
  FillEllipse(canvas, c, r, r, Rgb(245, 245, 235));
  // Steps of three hours give four ticks, at 0, 90, 180 and 270 degrees.
  for (int i = 0; i < 12; i += 3) {
    const float a = i * kPi / 6;
    StrokeLine(canvas, {c.x + r * 0.75f * std::cos(a), c.y + r * 0.75f * std::sin(a)},
               {c.x + r * 0.95f * std::cos(a), c.y + r * 0.95f * std::sin(a)}, 1, Rgb(60, 60, 60));
  }
  // y grows downwards, so subtracting from c.y points this hand at twelve.
  StrokeLine(canvas, c, {c.x, c.y - r * 0.75f}, 1.3f, Rgb(30, 30, 40));
  StrokeLine(canvas, c, {c.x + r * 0.5f, c.y + r * 0.1f}, 1.3f, Rgb(30, 30, 40));
}

// Text with a one-pixel dark shadow so it reads on any background.
void Label(Canvas& canvas, Point topLeft, const std::string& text, float size, Colour colour) {
  DrawText(canvas, {topLeft.x + 1, topLeft.y + 1}, text, size, Rgb(15, 15, 20));
  DrawText(canvas, topLeft, text, size, colour);
}

void ClockIcon(Canvas& canvas, const std::string& change) {
  // The sign in the text picks the colours: green for time gained, red for time lost.
  const bool gain = change[0] == '+';
  IconPanel(canvas, gain ? Rgb(60, 170, 80) : Rgb(200, 60, 50));
  Clock(canvas, {16, 10.5f}, 7.5f, gain ? Rgb(60, 170, 80) : Rgb(200, 60, 50));
  // Centres the text on x = 16: "-10" at size 2 is 22 wide, so it starts at x = 5.
  const float w = TextWidth(change, 2);
  Label(canvas, {16 - w / 2, 20}, change, 2, gain ? Rgb(130, 255, 130) : Rgb(255, 110, 100));
}

void MiniCard(Canvas& canvas, Point centre, float angle, Colour face) {
  const float c = std::cos(angle), s = std::sin(angle);
  // Turns a corner given relative to the card's centre by angle and moves it into place. With y
  // pointing down, a positive angle leans the card clockwise.
  auto at = [&](float x, float y) {
    return Point{centre.x + x * c - y * s, centre.y + x * s + y * c};
  };
  FillPolygon(canvas, {at(-5.5f, -8), at(5.5f, -8), at(5.5f, 8), at(-5.5f, 8)}, Rgb(240, 240, 235));
  FillPolygon(canvas, {at(-4, -6.5f), at(4, -6.5f), at(4, 6.5f), at(-4, 6.5f)}, face);
}

// Item numbers are those passed in by the art table. A number outside 0..9 paints nothing, so the
// finished icon is entirely black.
void DrawItem(Canvas& canvas, int item) {
  switch (item) {
    case 0:  // cut_mt: the opponent is dealt no water
      IconPanel(canvas, Rgb(150, 80, 200));
      WaterDrop(canvas, {16, 19}, 6.5f);
      CrossOut(canvas, {16, 16}, 11);
      return;
    case 1:
      return ClockIcon(canvas, "-10");  // cut_wat
    case 2:
      return ClockIcon(canvas, "+10");  // time_10
    case 3:                             // hand_plus: one more card in hand
      IconPanel(canvas, Rgb(60, 170, 80));
      MiniCard(canvas, {11, 15}, -0.35f, Rgb(80, 150, 90));
      MiniCard(canvas, {16, 13}, 0, Rgb(90, 130, 200));
      MiniCard(canvas, {21, 15}, 0.35f, Rgb(200, 150, 70));
      // The plus sign is drawn twice: dark bars first, then bright ones a pixel smaller on each
      // side, which leaves an outline that separates it from the cards.
      FillRect(canvas, Box{20, 19, 30, 23}, Rgb(15, 60, 15));
      FillRect(canvas, Box{23, 16, 27, 26}, Rgb(15, 60, 15));
      FillRect(canvas, Box{21, 20, 29, 22}, Rgb(120, 255, 120));
      FillRect(canvas, Box{24, 17, 26, 25}, Rgb(120, 255, 120));
      return;
    case 4:  // hand_minus: the opponent is dealt no trees
      IconPanel(canvas, Rgb(150, 80, 200));
      SmallTree(canvas, {16, 26}, 20);
      CrossOut(canvas, {16, 16}, 11);
      return;
    case 5:
      return ClockIcon(canvas, "-20");  // cut_wod
    case 6:
      return ClockIcon(canvas, "+20");  // time_20
    case 7: {                           // panic: the opponent loses a hand slot
      IconPanel(canvas, Rgb(230, 150, 30));
      // A card torn in two along a jagged line, the halves pushed apart.
      const std::vector<Point> tear = {{16, 4},  {13.5f, 9},  {17, 13},
                                       {13, 18}, {16.5f, 23}, {14, 28}};
      // Both halves use the same tear points, so their edges match. shift moves a half sideways,
      // and lean adds a tilt that is nothing at y = 28 and grows towards the top. The first tear
      // point (16, 4) lands at x = 12.5 on the left and 19.5 on the right, while the last, (14,
      // 28), lands at 11.5 and 16.5, so the gap widens upwards.
      auto half = [&](float shift, float lean, bool leftSide) {
        std::vector<Point> outline;
        const float edge = leftSide ? 8 : 24;
        outline.push_back({edge + shift + lean, 5});
        for (const Point& t : tear) outline.push_back({t.x + shift + lean * (28 - t.y) / 23, t.y});
        outline.push_back({edge + shift, 28});
        return outline;
      };
      const std::vector<Point> left = half(-2.5f, -1, true), right = half(2.5f, 1, false);
      FillPolygon(canvas, left, Rgb(245, 245, 240));
      FillPolygon(canvas, right, Rgb(245, 245, 240));
      // pts is a copy, so the white outlines stay as they were. Pulling each point 18% towards cx
      // and 14% towards the card's middle row leaves a white border around the coloured face.
      auto inset = [](std::vector<Point> pts, float cx) {
        for (Point& p : pts) {
          p.x += (cx - p.x) * 0.18f;
          p.y += (16.5f - p.y) * 0.14f;
        }
        return pts;
      };
      FillPolygon(canvas, inset(left, 9), Rgb(90, 130, 200));
      FillPolygon(canvas, inset(right, 23), Rgb(90, 130, 200));
      // Shards flying out of the tear.
      FillPolygon(canvas, {{15, 2}, {17.5f, 3}, {16, 5}}, Rgb(245, 245, 240));
      FillPolygon(canvas, {{14.5f, 28.5f}, {17, 29}, {15.5f, 31}}, Rgb(245, 245, 240));
      Label(canvas, {19.5f, 9}, "!", 2.5f, Rgb(255, 225, 50));
      return;
    }
    case 8: {  // stop_5: the opponent cannot move for five seconds
      IconPanel(canvas, Rgb(160, 160, 170));
      std::vector<Point> octagon, inner;
      for (int i = 0; i < 8; ++i) {
        // Starting at 22.5 degrees puts flat sides at the top, bottom, left and right rather than
        // corners.
        const float a = kPi / 8 + i * kPi / 4;
        octagon.push_back({16 + 13 * std::cos(a), 16 + 13 * std::sin(a)});
        inner.push_back({16 + 11 * std::cos(a), 16 + 11 * std::sin(a)});
      }
      FillPolygon(canvas, octagon, Rgb(245, 245, 245));
      FillPolygon(canvas, inner, Rgb(215, 30, 30));
      DrawText(canvas, {12.5f, 9.5f}, "5", 2.6f, Rgb(255, 255, 255));
      return;
    }
    case 9:  // cut_des: the opponent is dealt no calamities
      IconPanel(canvas, Rgb(150, 80, 200));
      SmallFlame(canvas, {16, 26}, 19);
      CrossOut(canvas, {16, 16}, 11);
      return;
  }
}

// Clamping p to the box shrunk by r gives the nearest corner centre, or a point level with p along
// a straight side. For the 44x64 card with r = 4, (0.5, 0.5) clamps to (4, 4) and its squared
// distance of 24.5 exceeds 16, so it is outside; (0.5, 30) gives 12.25 and is inside.
bool InRoundRect(Box b, float r, Point p) {
  if (p.x < b.left || p.x >= b.right || p.y < b.top || p.y >= b.bottom) return false;
  const float cx = std::fmin(std::fmax(p.x, b.left + r), b.right - r);
  const float cy = std::fmin(std::fmax(p.y, b.top + r), b.bottom - r);
  return (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy) <= r * r;
}

Colour CursorBright(CursorColour colour) {
  return colour == CursorColour::Red ? Rgb(255, 40, 40) : Rgb(40, 120, 255);
}

// 0 at the middle of the cell's diamond, (32, 32), and 1 on its edge, which reaches 32 across and
// 16 up or down. Values below 1 are inside.
float DiamondDistance(Point p) {
  return std::fabs(p.x - 32) / 32 + std::fabs(p.y - 32) / 16;
}

}  // namespace

Image ItemIconImage(int item) {
  Canvas canvas = MakeCanvas(kIconSize, kIconSize);
  DrawItem(canvas, item);
  return Finish(canvas);
}

Image FieldFrameImage(CursorColour colour) {
  Canvas canvas = MakeCanvas(kTileWidth, kTileHeight);
  const Colour bright = CursorBright(colour);
  // Two and a half pixels of rim inside the cell's diamond, lighter outside.
  Paint(
      canvas, Box{0, kDiamondTop, kTileWidth, kTileHeight},
      [](Point p) {
        // 2.5 / 16 is two and a half pixels measured vertically. In column 31.5 the pixel centres
        // at y = 16.5 and 18.5 give 0.98 and 0.86, both above the limit of 0.84, while y = 19.5
        // gives 0.80 and stays empty.
        const float d = DiamondDistance(p);
        return d < 1 && d > 1 - 2.5f / 16;
      },
      [bright](Point p) {
        // The outer 1.2 pixels are mixed with white, so the same column is light at y = 16.5
        // (0.98) and plain at 17.5 (0.92).
        return DiamondDistance(p) > 1 - 1.2f / 16 ? Mix(bright, Rgb(255, 255, 255), 0.45f) : bright;
      },
      true);
  return Finish(canvas);
}

Image FieldFillImage(CursorColour colour) {
  Canvas canvas = MakeCanvas(kTileWidth, kTileHeight);
  // The final true makes every sample of a pixel test the same centre point, so a pixel is wholly
  // in or out and the edge has no averaged colours.
  Paint(
      canvas, Box{0, kDiamondTop, kTileWidth, kTileHeight},
      [](Point p) { return DiamondDistance(p) < 1; }, Flat(CursorBright(colour)), true);
  return Finish(canvas);
}

Image HandFrameImage(CursorColour colour) {
  Canvas canvas = MakeCanvas(kCardWidth, kCardHeight);
  const Colour bright = CursorBright(colour);
  const Box outer{0, 0, kCardWidth, kCardHeight};
  const Box inner{3, 3, kCardWidth - 3, kCardHeight - 3};
  // The frame is the outer shape minus the inner one, three pixels wide along the sides; the
  // middle stays unpainted so that the card shows through.
  Paint(
      canvas, outer,
      [outer, inner](Point p) { return InRoundRect(outer, 4, p) && !InRoundRect(inner, 2, p); },
      [bright](Point p) {
        // True from one pixel inwards, so the outermost ring takes the paler mix.
        const bool edge = InRoundRect(Box{1, 1, kCardWidth - 1, kCardHeight - 1}, 3, p);
        return edge ? bright : Mix(bright, Rgb(255, 255, 255), 0.5f);
      },
      true);
  return Finish(canvas);
}

Image ToolIconImage() {
  Canvas canvas = MakeCanvas(kToolIconSize, kToolIconSize);
  // The whole silhouette is laid down in shade first and then again, slightly smaller, in body.
  // Finishing one part before starting the next would leave shade lines where the grips meet the
  // body.
  const Colour body = Rgb(205, 210, 220), shade = Rgb(135, 140, 158);
  // A gamepad: two grips joined by a body, a cross on the left, four
  // buttons on the right.
  FillEllipse(canvas, {8, 21}, 6.5f, 8.5f, shade);
  FillEllipse(canvas, {24, 21}, 6.5f, 8.5f, shade);
  FillRoundRect(canvas, Box{1.5f, 8, 30.5f, 23}, 6.5f, Flat(shade));
  FillRoundRect(canvas, Box{2.5f, 8.5f, 29.5f, 22}, 6, Flat(body));
  FillEllipse(canvas, {8, 20}, 5.5f, 7.5f, body);
  FillEllipse(canvas, {24, 20}, 5.5f, 7.5f, body);
  const Colour dark = Rgb(50, 55, 70);
  FillRect(canvas, Box{6.5f, 10.5f, 9.5f, 19.5f}, dark);
  FillRect(canvas, Box{3.5f, 13.5f, 12.5f, 16.5f}, dark);
  // The four buttons sit 3.4 pixels above, right of, left of and below the point (24, 15.2).
  FillEllipse(canvas, {24, 11.8f}, 1.9f, 1.9f, Rgb(60, 200, 80));
  FillEllipse(canvas, {27.4f, 15.2f}, 1.9f, 1.9f, Rgb(230, 60, 50));
  FillEllipse(canvas, {20.6f, 15.2f}, 1.9f, 1.9f, Rgb(60, 110, 230));
  FillEllipse(canvas, {24, 18.6f}, 1.9f, 1.9f, Rgb(240, 200, 40));
  FillRoundRect(canvas, Box{13, 12.5f, 15.5f, 14.5f}, 0.8f, Flat(Rgb(110, 115, 130)));
  FillRoundRect(canvas, Box{16.5f, 12.5f, 19, 14.5f}, 0.8f, Flat(Rgb(110, 115, 130)));
  return Finish(canvas);
}
