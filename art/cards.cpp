// Hand cards: a rounded card with a frame whose colour tells the card's
// family (nature green, settlements brown, calamities red), the picture of
// the cell the card makes, and the card's points as pips.

#include <cmath>

#include "art/pictures.h"

namespace {

enum class Family { Nature, Settlement, Calamity };

Family FamilyOf(Scene scene) {
  switch (scene) {
    case Scene::Village:
    case Scene::Town:
    case Scene::City:
      return Family::Settlement;
    case Scene::Fire:
    case Scene::Flood:
    case Scene::Collapse:
    case Scene::Typhoon:
    case Scene::Drought:
      return Family::Calamity;
    default:
      return Family::Nature;
  }
}

// The points a terrain card scores; calamities and the waterfall score none.
int PointsOf(Scene scene) {
  switch (scene) {
    case Scene::Mountain:
    case Scene::Water:
    case Scene::Tree:
      return 1;
    case Scene::Village:
      return 2;
    case Scene::Desert:
    case Scene::Wetland:
    case Scene::Forest:
    case Scene::Town:
      return 3;
    case Scene::City:
      return 4;
    default:
      return 0;
  }
}

Colour FrameColour(Family family) {
  switch (family) {
    case Family::Nature:
      return Rgb(50, 135, 60);
    case Family::Settlement:
      return Rgb(150, 95, 45);
    case Family::Calamity:
      return Rgb(200, 30, 30);
  }
  return Rgb(128, 128, 128);
}

constexpr Box kCard{0, 0, kCardWidth, kCardHeight};
constexpr Box kPanel{3, 3, kCardWidth - 3, kCardHeight - 3};
constexpr float kBandTop = kCardHeight - 12;

void CardFrame(Canvas& canvas, Colour frame) {
  FillRoundRect(canvas, kCard, 4, [frame](Point p) {
    // A lighter bevel on the top-left edge, darker on the bottom-right.
    const float t = (p.x / kCardWidth + p.y / kCardHeight) / 2;
    return Mix(Mix(frame, Rgb(255, 255, 255), 0.3f), Scale(frame, 0.65f), t);
  });
}

}  // namespace

Image CardImage(Scene scene) {
  Canvas canvas = MakeCanvas(kCardWidth, kCardHeight);
  const Family family = FamilyOf(scene);
  CardFrame(canvas, FrameColour(family));
  const bool calamity = family == Family::Calamity;
  const Colour skyTop = calamity ? Rgb(90, 30, 30) : Rgb(150, 200, 240);
  const Colour skyLow = calamity ? Rgb(210, 120, 70) : Rgb(225, 240, 250);
  FillRoundRect(canvas, kPanel, 2, [=](Point p) {
    return Mix(skyTop, skyLow, (p.y - kPanel.top) / (kBandTop - kPanel.top));
  });
  // The cell's picture, enlarged so that its subject fills the panel.
  const float scale = 0.78f;
  SetClip(canvas, Box{kPanel.left, kPanel.top, kPanel.right, kBandTop});
  SetTransform(canvas, kCardWidth / 2.0f - 32 * scale, kBandTop + 1 - kTileHeight * scale, scale);
  DrawScene(canvas, scene);
  ResetView(canvas);
  // The band at the foot: one gold pip per point, or a warning sign.
  const Colour band = Scale(FrameColour(family), 0.55f);
  FillRect(canvas, Box{kPanel.left, kBandTop, kPanel.right, kPanel.bottom - 1}, band);
  if (calamity) {
    // Warning stripes.
    Paint(
        canvas, Box{kPanel.left, kBandTop, kPanel.right, kPanel.bottom - 1},
        [](Point p) { return std::fmod(p.x + p.y, 6.0f) < 3; }, Flat(Rgb(250, 200, 40)));
  } else {
    const int points = PointsOf(scene);
    for (int i = 0; i < points; ++i) {
      const float x = kCardWidth / 2.0f + (i - (points - 1) / 2.0f) * 7;
      FillEllipse(canvas, Point{x, kBandTop + 5}, 2.6f, 2.6f, Rgb(120, 80, 10));
      FillEllipse(canvas, Point{x, kBandTop + 5}, 2, 2, Rgb(250, 210, 60));
      FillEllipse(canvas, Point{x - 0.6f, kBandTop + 4.3f}, 0.8f, 0.8f, Rgb(255, 250, 200));
    }
  }
  return Finish(canvas);
}

Image CardBackImage() {
  Canvas canvas = MakeCanvas(kCardWidth, kCardHeight);
  CardFrame(canvas, Rgb(50, 70, 150));
  // A lattice of small diamonds with an emblem in the middle.
  FillRoundRect(canvas, kPanel, 2, [](Point p) {
    const float u = std::fmod(p.x + p.y * 0.5f + 100, 8.0f),
                v = std::fmod(p.x - p.y * 0.5f + 100, 8.0f);
    const bool line = u < 1.2f || v < 1.2f;
    return line ? Rgb(120, 150, 220) : Rgb(30, 45, 110);
  });
  const Point c{kCardWidth / 2.0f, kCardHeight / 2.0f};
  FillPolygon(canvas, {{c.x, c.y - 14}, {c.x + 12, c.y}, {c.x, c.y + 14}, {c.x - 12, c.y}},
              Rgb(230, 200, 90));
  FillPolygon(canvas, {{c.x, c.y - 10}, {c.x + 8.5f, c.y}, {c.x, c.y + 10}, {c.x - 8.5f, c.y}},
              Rgb(40, 60, 140));
  FillPolygon(canvas, {{c.x, c.y - 6}, {c.x + 5, c.y}, {c.x, c.y + 6}, {c.x - 5, c.y}},
              Rgb(230, 200, 90));
  return Finish(canvas);
}
