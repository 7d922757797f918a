// Field tiles and calamity tiles. Coordinates are tile pixels: the cell's
// diamond has its corners at (32, 16), (64, 32), (32, 48) and (0, 32).

#include <algorithm>
#include <cmath>

#include "art/pictures.h"

namespace {

constexpr float kPi = 3.14159265f;

// Ground coordinates: u runs from the top corner (-1) toward the right
// corner, v from the top corner toward the left corner; both span -1..1.
Point Iso(float u, float v) {
  // One unit of u or v is 16 pixels across and 8 down, v going left: Iso(1, -1) is the right
  // corner (64, 32) and Iso(0.5, 0.5) is (32, 40).
  return Point{32 + 16 * (u - v), 32 + 8 * (u + v)};
}

// 0 at the centre, 1 on the diamond's edge, more outside; (48, 32) gives 0.5. FillGround and
// InDiamond both measure with it, so the painted ground and the trimming in TileImage agree.
float DiamondDistance(Point p) {
  return std::fabs(p.x - 32) / 32 + std::fabs(p.y - 32) / 16;
}

// The cell's ground: the whole diamond, whole pixels only, with a slightly
// darker rim on the lower edges and a lighter one on the upper edges so
// neighbouring cells stay apart.
void FillGround(Canvas& canvas, const ColourAt& colour) {
  // Snapping tests pixel centres, just as InDiamond does, so the ground fills exactly the pixels
  // that belong to the cell. Each scene calls this first, because it would paint over whatever was
  // already there.
  Paint(
      canvas, Box{0, 16, 64, 48}, [](Point p) { return DiamondDistance(p) < 1; },
      [&colour](Point p) {
        Colour c = colour(p);
        // The rim is the outer 1.3 / 16 of the distance, about 1.3 pixels when measured straight
        // up or down.
        if (DiamondDistance(p) > 1 - 1.3f / 16) c = Scale(c, p.y > 32 ? 0.78f : 1.12f);
        return c;
      },
      true);
}

ColourAt Speckled(Colour a, Colour b, float scale, uint32_t seed) {
  // Captures by value, because the returned function outlives these parameters.
  return [=](Point p) {
    // Half the scale in y flattens the patches, in keeping with ground that is half as tall as it
    // is wide.
    const float n = ValueNoise(p.x / scale, p.y / (scale * 0.5f), seed);
    const float grain = Hash(static_cast<int>(p.x * 2), static_cast<int>(p.y * 2), seed + 7);
    // The weights add up to 1.1, so the clamp keeps the mix from running past b.
    return Mix(a, b, std::clamp(n * 0.8f + grain * 0.3f, 0.0f, 1.0f));
  };
}

// Distances to the nearest and second-nearest jittered lattice point: where
// they nearly match lies a crack between two plates.
float CrackEdge(Point p, float cell, uint32_t seed) {
  // From here on distances are in lattice units, not pixels, with cells half as tall as they are
  // wide. The thresholds callers compare the result with, such as 0.1, are in these units too.
  const float gx = p.x / cell, gy = p.y / (cell * 0.5f);
  const int ix = static_cast<int>(std::floor(gx)), iy = static_cast<int>(std::floor(gy));
  float first = 1e9f, second = 1e9f;
  // The nearest point may lie in a neighbouring cell, so the points of all nine cells around p are
  // tried.
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      // The jitter stays between 0.15 and 0.85 of a cell, so points of adjacent cells keep at
      // least 0.3 apart. The y offset needs its own seed, or the points would all sit on their
      // cells' diagonals.
      const float px = ix + dx + 0.15f + 0.7f * Hash(ix + dx, iy + dy, seed);
      const float py = iy + dy + 0.15f + 0.7f * Hash(ix + dx, iy + dy, seed + 1);
      const float d = std::hypot(gx - px, gy - py);
      if (d < first) {
        // The old nearest moves to second before it is overwritten; the other way round both would
        // hold d and the result would be 0, a false crack.
        second = first;
        first = d;
      } else if (d < second) {
        second = d;
      }
    }
  }
  return second - first;
}

// The shade is made from the colour passed in, not from what lies on the canvas, so ground should
// be close to the scene's own ground colour.
void GroundShadow(Canvas& canvas, Point centre, float rx, float ry, Colour ground) {
  FillEllipse(canvas, centre, rx, ry, Scale(ground, 0.7f));
}

// A round-crowned tree standing at foot, crown radius r.
void BroadleafTree(Canvas& canvas, Point foot, float r, Colour leaf) {
  // The trunk goes up 1.3 r while the crown painted after it hangs down to 0.65 r above the foot,
  // so the crown hides the trunk's upper end.
  FillRect(canvas, Box{foot.x - r * 0.18f, foot.y - r * 1.3f, foot.x + r * 0.18f, foot.y},
           Rgb(110, 70, 35));
  const Point crown{foot.x, foot.y - r * 1.6f};
  // Dark, main and highlight ellipses, each smaller and further up and left than the last, leave a
  // shaded edge at the lower right.
  FillEllipse(canvas, crown, r, r * 0.95f, Scale(leaf, 0.7f));
  FillEllipse(canvas, Point{crown.x - r * 0.12f, crown.y - r * 0.1f}, r * 0.85f, r * 0.8f, leaf);
  FillEllipse(canvas, Point{crown.x - r * 0.35f, crown.y - r * 0.4f}, r * 0.4f, r * 0.35f,
              Mix(leaf, Rgb(230, 255, 150), 0.45f));
}

// A conifer standing at foot, height h.
void Conifer(Canvas& canvas, Point foot, float h, Colour leaf) {
  // The tree ends up taller than h: the third tier starts 0.65 h above the foot and is 0.45 h
  // tall, so the tip is at 1.1 h. With h = 20 that is 22 pixels, which counts for trees near the
  // top of the tile.
  const float w = h * 0.36f;
  FillRect(canvas, Box{foot.x - h * 0.05f, foot.y - h * 0.2f, foot.x + h * 0.05f, foot.y},
           Rgb(90, 55, 30));
  // Painted from the bottom up: each tier starts 0.2 h below the tip of the one before and covers
  // it.
  for (int tier = 0; tier < 3; ++tier) {
    const float bottom = foot.y - h * (0.15f + 0.25f * tier);
    const float top = bottom - h * 0.45f;
    const float half = w * (1 - 0.22f * tier);
    FillPolygon(canvas, {{foot.x - half, bottom}, {foot.x, top}, {foot.x, bottom + h * 0.04f}},
                leaf);
    FillPolygon(canvas, {{foot.x, top}, {foot.x + half, bottom}, {foot.x, bottom + h * 0.04f}},
                Scale(leaf, 0.7f));
  }
}

// The four top corners of a box, where its roof sits.
struct Roof {
  Point back, right, front, left;
};

// A box standing on the ground at base: footprint half-extents a (toward the
// right corner) and b (toward the left corner), height h. Only its two front
// walls are drawn; the roof is the caller's.

Roof IsoBox(Canvas& canvas, Point base, float a, float b, float h, Colour wall) {
  // A step along a goes right and half as far down, a step along b left and half as far down. With
  // a = 6 and b = 5 the right corner is at (+11, +0.5) from base and the front corner at (+1,
  // +5.5).
  const Point back{base.x - a + b, base.y - (a + b) * 0.5f};
  const Point r{base.x + a + b, base.y + (a - b) * 0.5f};
  const Point front{base.x + a - b, base.y + (a + b) * 0.5f};
  const Point l{base.x - a - b, base.y + (b - a) * 0.5f};
  auto lift = [h](Point p) { return Point{p.x, p.y - h}; };
  FillPolygon(canvas, {l, front, lift(front), lift(l)}, wall);
  FillPolygon(canvas, {front, r, lift(r), lift(front)}, Scale(wall, 0.72f));
  // The back corner touches neither visible wall, but the roofs need it.
  return Roof{lift(back), lift(r), lift(front), lift(l)};
}

void FlatRoof(Canvas& canvas, const Roof& roof, Colour colour) {
  FillPolygon(canvas, {roof.back, roof.right, roof.front, roof.left}, colour);
}

// The rear faces go first so that the front ones can cover them. On a hut with a = b = 4.5 and
// height 7 the apex stands higher than the back corner, so the rear is hidden completely; it shows
// only under a low roof.
void PyramidRoof(Canvas& canvas, const Roof& roof, float height, Colour colour) {
  const Point apex{(roof.back.x + roof.front.x) / 2, (roof.back.y + roof.front.y) / 2 - height};
  FillPolygon(canvas, {roof.left, roof.back, roof.right, apex}, Scale(colour, 0.8f));
  FillPolygon(canvas, {roof.left, roof.front, apex}, colour);
  FillPolygon(canvas, {roof.front, roof.right, apex}, Scale(colour, 0.72f));
}

// A gable roof whose ridge runs from the middle of the back-left edge to the
// middle of the front-right edge.
void GableRoof(Canvas& canvas, const Roof& roof, float height, Colour colour) {
  // The slope facing away is painted first, then the near slope, then the triangle over the
  // front-right wall. The gable at the other end faces away and is not drawn.
  auto mid = [](Point a, Point b) { return Point{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
  Point ridgeA = mid(roof.left, roof.back), ridgeB = mid(roof.front, roof.right);
  ridgeA.y -= height;
  ridgeB.y -= height;
  FillPolygon(canvas, {roof.back, roof.right, ridgeB, ridgeA}, Scale(colour, 0.85f));
  FillPolygon(canvas, {roof.left, roof.front, ridgeB, ridgeA}, colour);
  FillPolygon(canvas, {roof.front, roof.right, ridgeB}, Scale(colour, 0.7f));
}

// Windows in a grid on the two visible walls of a box.
void Windows(Canvas& canvas, Point base, float a, float b, float h, int floors, Colour lit) {
  // Works out the wall feet again, so it needs the same base, a, b and h as the IsoBox call, and
  // it must come after that call or the walls would cover the windows.
  const Point l{base.x - a - b, base.y + (b - a) * 0.5f};
  const Point front{base.x + a - b, base.y + (a + b) * 0.5f};
  const Point r{base.x + a + b, base.y + (a - b) * 0.5f};
  auto wall = [&](Point from, Point to, Colour c) {
    // About one window per 3.2 pixels of wall, and at least one. In DrawTown the left wall is 13.4
    // pixels long and gets 4 columns, the right one 11.2 pixels and gets 3.
    const int columns =
        std::max(1, static_cast<int>(std::hypot(to.x - from.x, to.y - from.y) / 3.2f));
    for (int f = 0; f < floors; ++f) {
      for (int k = 0; k < columns; ++k) {
        const float t = (k + 0.5f) / columns;
        const Point p{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
        // Measured up from the foot of the sloping wall, so the rows run parallel to it. With h =
        // 7 and two floors the windows sit 2.1 and 5.6 pixels up.
        const float y = p.y - h * (f + 0.6f) / floors;
        FillRect(canvas, Box{p.x - 0.6f, y - 0.9f, p.x + 0.6f, y + 0.5f}, c);
      }
    }
  };
  wall(l, front, lit);
  wall(front, r, Scale(lit, 0.75f));
}

// A mountain rising from footY to its peak: a sunlit left face and a shaded
// right face of rough rock, with an optional snow cap.
void MountainBody(Canvas& canvas, Point peak, float halfWidth, float footY, Colour lit,
                  Colour shade, bool snow, uint32_t seed) {
  // Both faces use the same ridge points, from the peak through (fx + 1, 45% down) to front, so no
  // gap opens between them. The front foot is 0.3 halfWidth below footY, which gives the base its
  // corner toward the viewer.
  const float fx = peak.x + halfWidth * 0.08f;
  const Point leftFoot{peak.x - halfWidth, footY}, rightFoot{peak.x + halfWidth, footY};
  const Point front{fx, footY + halfWidth * 0.3f};
  const float h = footY - peak.y;
  std::vector<Point> left = {leftFoot,
                             {peak.x - halfWidth * 0.62f, footY - h * 0.42f},
                             {peak.x - halfWidth * 0.45f, footY - h * 0.5f},
                             {peak.x - halfWidth * 0.2f, footY - h * 0.85f},
                             peak,
                             {fx + 1, peak.y + h * 0.45f},
                             front};
  std::vector<Point> right = {peak,
                              {peak.x + halfWidth * 0.3f, footY - h * 0.7f},
                              {peak.x + halfWidth * 0.45f, footY - h * 0.62f},
                              {peak.x + halfWidth * 0.7f, footY - h * 0.3f},
                              rightFoot,
                              front,
                              {fx + 1, peak.y + h * 0.45f}};
  // The factor runs from 0.88 to 1.12 around the face's colour. Both faces share the seed, so the
  // rock pattern continues across the ridge.
  auto rocky = [seed](Colour c) {
    return [c, seed](Point p) {
      return Scale(c, 0.88f + 0.24f * ValueNoise(p.x / 2.5f, p.y / 2.5f, seed));
    };
  };
  FillPolygon(canvas, right, rocky(shade));
  FillPolygon(canvas, left, rocky(lit));
  if (snow) {
    // The snow reaches roughly 30% of the way down, 10.8 pixels on a mountain 36 high, and its two
    // halves meet on the same ridge line as the faces.
    const float s = h * 0.3f;
    FillPolygon(canvas,
                {{peak.x - halfWidth * 0.2f, peak.y + s},
                 peak,
                 {fx + 1, peak.y + s * 0.9f},
                 {peak.x - 1, peak.y + s * 0.7f},
                 {peak.x - 2.5f, peak.y + s * 1.05f}},
                Rgb(245, 248, 255));
    FillPolygon(canvas,
                {peak,
                 {peak.x + halfWidth * 0.3f * 0.9f, peak.y + s * 0.85f},
                 {peak.x + 3, peak.y + s * 0.7f},
                 {fx + 1, peak.y + s * 0.9f}},
                Rgb(185, 200, 225));
  }
}

// A flame of three nested tongues, red outside and yellow at the heart.
void Flame(Canvas& canvas, Point foot, float w, float h, float lean) {
  // The tongues share one foot and are scaled to 1, 0.72 and 0.42, painted largest first so that
  // the inner ones stay visible. The lean is in pixels and is not scaled, so all three tips move
  // sideways by the same amount.
  auto shape = [&](float scale, Colour c) {
    const float sw = w * scale, sh = h * scale;
    FillPolygon(canvas,
                {{foot.x - sw, foot.y},
                 {foot.x - sw * 0.9f, foot.y - sh * 0.45f},
                 {foot.x - sw * 0.35f + lean * 0.4f, foot.y - sh * 0.7f},
                 {foot.x + lean, foot.y - sh},
                 {foot.x + sw * 0.45f + lean * 0.4f, foot.y - sh * 0.6f},
                 {foot.x + sw, foot.y - sh * 0.3f},
                 {foot.x + sw * 0.8f, foot.y}},
                c);
  };
  shape(1.0f, Rgb(215, 40, 20));
  shape(0.72f, Rgb(250, 130, 20));
  shape(0.42f, Rgb(255, 230, 90));
}

// The upper half of a flattened ring: a ripple on still water.
void Ripple(Canvas& canvas, Point c, float rx, float width, Colour colour) {
  const float ry = rx * 0.45f;
  Paint(
      canvas, Box{c.x - rx - width, c.y - ry - width, c.x + rx + width, c.y + width},
      [=](Point p) {
        // y grows downward, so this drops the lower half of the ring.
        if (p.y > c.y) return false;
        const float d = std::hypot((p.x - c.x) / rx, (p.y - c.y) / ry);
        // d is 1 on the ellipse, and multiplying by rx turns the difference into pixels across.
        // The line is therefore width thick at its sides but only 0.45 of that at the top.
        return std::fabs(d - 1) * rx < width / 2;
      },
      Flat(colour));
}

void DrawGround(Canvas& canvas) {
  FillGround(canvas, Speckled(Rgb(120, 160, 70), Rgb(165, 150, 90), 5, 11));
  for (int i = 0; i < 9; ++i) {
    // Keeps u and v within -0.8..0.8, so each tuft is rooted inside the cell.
    const Point p = Iso(Hash(i, 0, 21) * 1.6f - 0.8f, Hash(i, 1, 21) * 1.6f - 0.8f);
    StrokeLine(canvas, p, {p.x - 0.8f, p.y - 2}, 0.7f, Rgb(80, 130, 50));
    StrokeLine(canvas, p, {p.x + 0.8f, p.y - 2}, 0.7f, Rgb(95, 145, 55));
  }
}

void DrawGrass(Canvas& canvas, uint32_t seed) {
  FillGround(canvas, Speckled(Rgb(95, 160, 60), Rgb(130, 180, 75), 4, seed));
}

void DrawMountain(Canvas& canvas) {
  FillGround(canvas, Speckled(Rgb(130, 115, 95), Rgb(105, 95, 80), 4, 31));
  // The feet at (4, 38) and (58, 38) lie outside the diamond, at distances 1.25 and about 1.19.
  // TileImage cuts off what sticks out there; DrawScene alone does not.
  MountainBody(canvas, {31, 2}, 27, 38, Rgb(160, 140, 115), Rgb(105, 90, 80), true, 32);
}

void DrawDesert(Canvas& canvas) {
  FillGround(canvas, [](Point p) {
    // The noise bends the sine's stripes into wind ripples; 0.5 + 0.5 * band then brings -1..1 to
    // the 0..1 that Mix is given.
    const float band = std::sin(p.x * 0.35f + p.y * 0.9f + 2 * ValueNoise(p.x / 6, p.y / 3, 41));
    return Mix(Rgb(235, 205, 125), Rgb(215, 170, 90), 0.5f + 0.5f * band);
  });
  // Two dunes, each with a sunlit and a shadowed slope.
  auto dune = [&](Point foot, float w, float h) {
    const int n = 12;
    std::vector<Point> litSide, shadeSide;
    litSide.push_back({foot.x - w, foot.y});
    for (int i = 0; i <= n; ++i) {
      const float t = static_cast<float>(i) / n;
      // A quarter sine climbs from the left foot to the crest at x + 0.1 w. The shaded side starts
      // at that crest and both end at the point (0.3 w, 0.15 h) in front, so the slopes share one
      // edge.
      litSide.push_back({foot.x - w + w * 1.1f * t, foot.y - h * std::sin(t * kPi / 2)});
    }
    litSide.push_back({foot.x + w * 0.3f, foot.y + h * 0.15f});
    FillPolygon(canvas, litSide, Rgb(245, 215, 140));
    shadeSide.push_back({foot.x + w * 0.1f, foot.y - h});
    for (int i = 0; i <= n; ++i) {
      const float t = static_cast<float>(i) / n;
      shadeSide.push_back({foot.x + w * 0.1f + w * 0.9f * t, foot.y - h * std::cos(t * kPi / 2)});
    }
    shadeSide.push_back({foot.x + w * 0.3f, foot.y + h * 0.15f});
    FillPolygon(canvas, shadeSide, Rgb(205, 150, 75));
  };
  // The nearer dune comes second and may overlap the one behind. The first spans x 7 to 37, with
  // its crest at (23.5, 23).
  dune({22, 32}, 15, 9);
  dune({42, 40}, 14, 7);
  // A small cactus makes it a desert at a glance.
  const Colour cactus = Rgb(70, 140, 60);
  FillRoundRect(canvas, Box{48, 20, 51, 33}, 1.4f, Flat(cactus));
  FillRoundRect(canvas, Box{45, 23, 47, 28}, 1, Flat(cactus));
  FillRect(canvas, Box{45, 27, 49, 29}, cactus);
  FillRoundRect(canvas, Box{52, 21, 54, 26}, 1, Flat(Scale(cactus, 0.8f)));
  FillRect(canvas, Box{50, 25, 54, 27}, Scale(cactus, 0.8f));
}

void DrawWater(Canvas& canvas) {
  FillGround(canvas, [](Point p) {
    const float n = ValueNoise(p.x / 6, p.y / 3, 51);
    // Light at the far corner and dark at the near one; the noise can lift the weight to 1.3,
    // hence the clamp.
    return Mix(Rgb(60, 130, 215), Rgb(30, 80, 175),
               std::clamp((p.y - 16) / 32 + n * 0.3f, 0.0f, 1.0f));
  });
  const Point ripples[] = {{20, 28}, {40, 27}, {30, 37}, {48, 36}, {15, 35}, {31, 22}};
  for (const Point& r : ripples) Ripple(canvas, r, 4.5f, 1.0f, Rgb(190, 225, 255));
  FillEllipse(canvas, {26, 24}, 2.5f, 0.8f, Rgb(230, 245, 255));
}

void DrawTree(Canvas& canvas) {
  DrawGrass(canvas, 61);
  // After the grass and before the tree, so the trunk stands on its shadow.
  GroundShadow(canvas, {34, 37}, 9, 3.5f, Rgb(100, 160, 60));
  BroadleafTree(canvas, {32, 37}, 11, Rgb(60, 150, 45));
}

void DrawWaterfall(Canvas& canvas) {
  FillGround(canvas, Speckled(Rgb(125, 115, 100), Rgb(100, 95, 85), 4, 71));
  MountainBody(canvas, {31, 2}, 27, 37, Rgb(150, 135, 115), Rgb(100, 88, 80), false, 72);
  // The pool at the foot and the cascade falling into it.
  FillEllipse(canvas, {32, 41}, 15, 5.5f, Rgb(50, 120, 210));
  // The cascade widens from 6 pixels at the top to 11 at the pool. It follows the pool so that it
  // falls into it, and the foam painted next hides its straight lower edge.
  FillPolygon(canvas, {{28, 9}, {34, 9}, {37, 41}, {26, 41}}, [](Point p) {
    // The outer sine depends mostly on x, giving upright streaks about 2.9 pixels apart; the inner
    // one makes them waver on the way down.
    const float streak = std::sin(p.x * 2.2f + std::sin(p.y * 0.5f));
    return Mix(Rgb(120, 185, 245), Rgb(240, 250, 255), 0.5f + 0.5f * streak);
  });
  FillEllipse(canvas, {31.5f, 41}, 8, 2.5f, Rgb(235, 245, 255));
  Ripple(canvas, {22, 44}, 3.5f, 0.8f, Rgb(180, 220, 255));
  Ripple(canvas, {41, 44}, 3.5f, 0.8f, Rgb(180, 220, 255));
}

void DrawWetland(Canvas& canvas) {
  FillGround(canvas, Speckled(Rgb(105, 120, 60), Rgb(120, 100, 60), 3, 81));
  const Colour pool = Rgb(70, 115, 140);
  FillEllipse(canvas, {22, 30}, 9, 3.5f, pool);
  FillEllipse(canvas, {41, 35}, 10, 4, pool);
  FillEllipse(canvas, {30, 41}, 6, 2.5f, pool);
  FillEllipse(canvas, {20, 29}, 3, 0.8f, Rgb(150, 190, 205));
  FillEllipse(canvas, {39, 34}, 3.5f, 0.9f, Rgb(150, 190, 205));
  // Reeds with brown heads.
  const Point reeds[] = {{13, 33}, {16, 34}, {31, 30}, {33, 31}, {50, 31},
                         {52, 32}, {25, 38}, {44, 41}, {47, 40}, {36, 24}};
  // The count is written out here and in the other scenes with fixed positions, so it has to
  // change together with the array.
  for (int i = 0; i < 10; ++i) {
    const Point f = reeds[i];
    const float h = 7 + 4 * Hash(i, 3, 82);
    const float lean = (Hash(i, 4, 82) - 0.5f) * 2;
    StrokeLine(canvas, f, {f.x + lean, f.y - h}, 0.8f, Rgb(90, 150, 50));
    // The head's centre is 1.2 pixels below the stem's tip, so its radius of 1.8 covers the end of
    // the stem.
    FillEllipse(canvas, {f.x + lean, f.y - h + 1.2f}, 0.8f, 1.8f, Rgb(120, 70, 35));
  }
}

void DrawForest(Canvas& canvas) {
  FillGround(canvas, Speckled(Rgb(45, 100, 40), Rgb(65, 115, 45), 3, 91));
  // Listed roughly from back to front, so nearer trees overlap farther ones. The rear tree can be
  // 1.1 * 22 = 24.2 pixels tall and tops out at y 0.8, only just inside the tile.
  const Point feet[] = {{32, 25}, {20, 30}, {44, 30}, {9, 35}, {32, 33},
                        {55, 35}, {21, 38}, {43, 38}, {32, 43}};
  for (int i = 0; i < 9; ++i) {
    const float h = 17 + 5 * Hash(i, 0, 92);
    const Colour leaf = Mix(Rgb(30, 110, 45), Rgb(55, 135, 50), Hash(i, 1, 92));
    Conifer(canvas, feet[i], h, leaf);
  }
}

void DrawVillage(Canvas& canvas) {
  DrawGrass(canvas, 101);
  // A path between the huts and a small crop field.
  FillPolygon(canvas, {Iso(-1, -0.12f), Iso(1, -0.12f), Iso(1, 0.12f), Iso(-1, 0.12f)},
              Rgb(185, 160, 110));
  FillPolygon(
      canvas, {Iso(0.25f, 0.3f), Iso(0.9f, 0.3f), Iso(0.9f, 0.9f), Iso(0.25f, 0.9f)}, [](Point p) {
        // On the ground x + 2y equals 96 + 32u, so each furrow keeps one u and runs along v. The
        // field goes from 104 to 124.8, which makes about seven furrows 3 units apart.
        return std::fmod(p.x + 2 * p.y, 3.0f) < 1.4f ? Rgb(200, 175, 70) : Rgb(150, 130, 55);
      });
  const Colour wall = Rgb(185, 130, 75), straw = Rgb(225, 190, 95);
  const Point huts[] = {Iso(-0.5f, -0.55f), Iso(0.5f, -0.5f), Iso(-0.45f, 0.45f)};
  for (const Point& h : huts) {
    const Roof roof = IsoBox(canvas, h, 4.5f, 4.5f, 5, wall);
    // A dark doorway on the front-left wall.
    const Point door{h.x - 2.2f, h.y + 2.3f};
    // Both the sill and the lintel drop 1 pixel over 2, the slope of this wall, so the door lies
    // flat on it.
    FillPolygon(canvas,
                {{door.x - 1, door.y - 0.5f},
                 {door.x + 1, door.y + 0.5f},
                 {door.x + 1, door.y - 3},
                 {door.x - 1, door.y - 4}},
                Rgb(70, 40, 25));
    PyramidRoof(canvas, roof, 7, straw);
  }
}

void DrawTown(Canvas& canvas) {
  FillGround(canvas, Speckled(Rgb(110, 160, 70), Rgb(130, 170, 80), 4, 111));
  FillPolygon(canvas, {Iso(-1, -0.12f), Iso(1, -0.12f), Iso(1, 0.12f), Iso(-1, 0.12f)},
              Rgb(170, 165, 155));
  FillPolygon(canvas, {Iso(-0.12f, -1), Iso(0.12f, -1), Iso(0.12f, 1), Iso(-0.12f, 1)},
              Rgb(170, 165, 155));
  const Colour walls[] = {Rgb(240, 230, 210), Rgb(235, 215, 180), Rgb(245, 240, 230),
                          Rgb(230, 220, 200)};
  const Colour roofs[] = {Rgb(200, 60, 45), Rgb(180, 80, 40), Rgb(70, 90, 160), Rgb(200, 60, 45)};
  const Point houses[] = {Iso(-0.55f, -0.55f), Iso(0.55f, -0.55f), Iso(-0.55f, 0.55f),
                          Iso(0.55f, 0.55f)};
  // Houses run from back to front, and each one is finished, walls, windows, then roof, before the
  // next may cover it. Wall heights alternate between 7 and 9.
  for (int i = 0; i < 4; ++i) {
    const float h = 7 + 2 * (i % 2);
    const Roof roof = IsoBox(canvas, houses[i], 6, 5, h, walls[i]);
    Windows(canvas, houses[i], 6, 5, h, 2, Rgb(90, 130, 180));
    GableRoof(canvas, roof, 5, roofs[i]);
  }
}

void DrawCity(Canvas& canvas) {
  FillGround(canvas, Speckled(Rgb(150, 150, 155), Rgb(130, 130, 140), 4, 121));
  FillPolygon(canvas, {Iso(-1, -0.1f), Iso(1, -0.1f), Iso(1, 0.1f), Iso(-1, 0.1f)},
              Rgb(85, 85, 95));
  FillPolygon(canvas, {Iso(-0.1f, -1), Iso(0.1f, -1), Iso(0.1f, 1), Iso(-0.1f, 1)},
              Rgb(85, 85, 95));
  // Slim towers, the tallest in front where the tile has room above them.
  struct Tower {
    float u, v, a, b, h;
    Colour colour;
  };
  // Ordered from back to front. The rear tower's base is at y 23.2, so 5 pixels of depth and 17 of
  // height put its back corner at 1.2; a tower 2 pixels higher would be cut by the tile's top
  // edge.
  const Tower towers[] = {{-0.55f, -0.55f, 5, 5, 17, Rgb(150, 160, 180)},
                          {0.55f, -0.5f, 4.5f, 4.5f, 24, Rgb(115, 135, 170)},
                          {-0.5f, 0.55f, 4.5f, 4.5f, 26, Rgb(170, 175, 190)},
                          {0.5f, 0.5f, 5, 5, 30, Rgb(100, 120, 160)}};
  for (const Tower& t : towers) {
    const Point base = Iso(t.u, t.v);
    const Roof roof = IsoBox(canvas, base, t.a, t.b, t.h, t.colour);
    // One floor per 2.6 pixels, rounded down: the tower of 17 gets 6, the one of 30 gets 11.
    Windows(canvas, base, t.a, t.b, t.h, static_cast<int>(t.h / 2.6f), Rgb(250, 235, 150));
    FlatRoof(canvas, roof, Mix(t.colour, Rgb(255, 255, 255), 0.4f));
    const Point top{(roof.back.x + roof.front.x) / 2, (roof.back.y + roof.front.y) / 2};
    // Only the towers of 26 and 30 get a mast. The taller one stands so far forward that its mast
    // still ends at y 6.5.
    if (t.h > 25) StrokeLine(canvas, top, {top.x, top.y - 3.5f}, 0.8f, Rgb(200, 60, 60));
  }
}

void DrawWoodedMountain(Canvas& canvas) {
  FillGround(canvas, Speckled(Rgb(90, 130, 60), Rgb(75, 110, 55), 4, 131));
  MountainBody(canvas, {31, 3}, 27, 38, Rgb(110, 140, 70), Rgb(75, 100, 55), false, 132);
  const Point feet[] = {{20, 22}, {27, 17}, {37, 20}, {14, 31}, {24, 29}, {41, 28},
                        {48, 33}, {31, 26}, {19, 38}, {34, 37}, {44, 40}, {9, 37}};
  // Small trees set over the finished mountain; at most 1.1 * 12 = 13.2 pixels tall, the highest
  // one stays below y 3.
  for (int i = 0; i < 12; ++i)
    Conifer(canvas, feet[i], 9 + 3 * Hash(i, 0, 133),
            Mix(Rgb(25, 95, 40), Rgb(45, 120, 45), Hash(i, 1, 133)));
}

void DrawFire(Canvas& canvas) {
  FillGround(canvas, [](Point p) {
    const float ember = ValueNoise(p.x / 3, p.y / 1.5f, 141);
    // Squaring pulls middling values down, 0.5 to 0.25, so most of the ground stays dark between
    // glowing spots.
    return Mix(Rgb(70, 30, 20), Rgb(200, 70, 20), ember * ember);
  });
  Flame(canvas, {20, 34}, 7, 22, -1);
  Flame(canvas, {44, 35}, 7, 20, 1.5f);
  // The tallest flame has its tip at y 1, so there is almost no room to raise it. The small one
  // after it stands nearest and overlaps its foot.
  Flame(canvas, {32, 30}, 9, 29, 0.5f);
  Flame(canvas, {30, 44}, 6, 14, -1);
}

void DrawFlood(Canvas& canvas) {
  // Brown floodwater, heaving in close rows of waves with foaming crests.
  FillGround(canvas, [](Point p) {
    const float n = ValueNoise(p.x / 4, p.y / 2, 151);
    // Doubled below, the phase grows by 1.5 radians per pixel of y, so wave rows are about 4.2
    // pixels apart. The sine in x and the noise bend them.
    const float phase = p.y * 0.75f + std::sin(p.x * 0.45f + n * 2) * 1.3f;
    const float s = std::sin(phase * 2);
    Colour c = Mix(Rgb(65, 80, 100), Rgb(150, 125, 85), 0.5f + 0.5f * s);
    if (s > 0.85f) c = Mix(c, Rgb(235, 230, 210), 0.65f);
    return c;
  });
  // A drowned house at the back: only its roof shows above the water.
  const Point house = Iso(-0.4f, -0.5f);
  const Roof roof = IsoBox(canvas, house, 5, 5, 2, Rgb(220, 210, 190));
  PyramidRoof(canvas, roof, 6, Rgb(200, 60, 45));
  // Foam painted over the foot of the walls makes the house look sunk instead of standing on the
  // water.
  FillEllipse(canvas, {house.x, house.y + 1}, 8, 1.6f, Rgb(235, 230, 210));
  // Breaking waves rising over the water, back to front.
  struct Wave {
    float x, y, w, h;
  };
  const Wave waves[] = {{44, 27, 8, 9}, {16, 32, 8, 8}, {33, 36, 10, 11}, {50, 37, 6, 6}};
  for (const Wave& v : waves) {
    std::vector<Point> body;
    for (int i = 0; i <= 12; ++i) {
      const float t = static_cast<float>(i) / 12;
      // Rises as a quarter sine to 1 at t = 0.65, then falls straight to 0 at t = 1, giving a long
      // back and a steep front. The two parts meet at the crest, so the outline has no jump.
      const float lift = t < 0.65f ? std::sin(t / 0.65f * kPi / 2) : 1 - (t - 0.65f) / 0.35f;
      body.push_back({v.x - v.w + 2 * v.w * t, v.y - v.h * lift});
    }
    body.push_back({v.x - v.w, v.y});
    FillPolygon(canvas, body, [v](Point p) {
      return Mix(Rgb(75, 90, 110), Rgb(150, 140, 115), std::clamp((v.y - p.y) / v.h, 0.0f, 1.0f));
    });
    // The foaming lip, curling over the steep front.
    const Point lip{v.x + v.w * 0.3f, v.y - v.h};
    // t = 0.65 on the outline is x + 0.3 w, the lip's position, so this stroke follows the crest;
    // changing one of the two means changing the other.
    StrokePath(canvas,
               {{v.x - v.w * 0.6f, v.y - v.h * 0.55f},
                {v.x - v.w * 0.1f, v.y - v.h * 0.92f},
                lip,
                {lip.x + v.w * 0.35f, lip.y + v.h * 0.25f}},
               1.8f, Rgb(248, 248, 245));
    FillEllipse(canvas, {lip.x + v.w * 0.4f, lip.y + v.h * 0.4f}, 1, 1, Rgb(248, 248, 245));
  }
}

void DrawCollapse(Canvas& canvas) {
  // Cracked ground caved in around a dark pit.
  const Point pit{32, 32};
  FillGround(canvas, [pit](Point p) {
    const float edge = CrackEdge(p, 8, 161);
    const Colour ground =
        Mix(Rgb(135, 115, 90), Rgb(105, 90, 75), ValueNoise(p.x / 4, p.y / 2, 162));
    // 1 on the rim of an ellipse 15 by 7.5, the same 2 to 1 shape as the cell.
    const float d = std::hypot((p.x - pit.x) / 15, (p.y - pit.y) / 7.5f);
    if (d < 1)
      return Mix(Rgb(20, 12, 8), Rgb(85, 65, 50),
                 std::clamp((p.y - pit.y) / 7.5f + 0.4f, 0.0f, 1.0f));
    // The rim blends from dark earth to ground over d = 1 to 1.25, where (d - 1) * 4 goes from 0
    // to 1. Cracks begin only outside it.
    if (d < 1.25f) return Mix(Rgb(70, 55, 40), ground, (d - 1) * 4);
    return edge < 0.1f ? Rgb(45, 30, 20) : ground;
  });
  // Broken blocks tumbling around the rim, the front ones last.
  struct Block {
    float angle, size;
  };
  const Block blocks[] = {{-2.6f, 3.5f}, {-1.9f, 4.5f}, {-1.2f, 3.8f}, {-0.5f, 4.2f}, {3.3f, 3.2f},
                          {0.3f, 3.6f},  {2.5f, 4.4f},  {1.0f, 4.8f},  {1.8f, 4}};
  for (int i = 0; i < 9; ++i) {
    const Block& b = blocks[i];
    // Angles grow clockwise, so a negative sine is the far side. The blocks sit on an ellipse of
    // 17 by 8.5, just outside the pit's 15 by 7.5.
    const Point c{pit.x + 17 * std::cos(b.angle), pit.y + 8.5f * std::sin(b.angle) + 1};
    const float s = b.size, tilt = Hash(i, 0, 163) * 0.8f - 0.4f;
    const Colour rock = Mix(Rgb(190, 180, 165), Rgb(150, 140, 125), Hash(i, 1, 163));
    const Point top[] = {{c.x - s + tilt * s, c.y - s * 1.2f},
                         {c.x + s * 0.2f, c.y - s * 1.6f - tilt * s},
                         {c.x + s, c.y - s * 1.1f},
                         {c.x, c.y - s * 0.7f}};
    // The left, right and top faces all use top[3], the near corner, so they stay joined whatever
    // the tilt.
    FillPolygon(canvas, {top[0], top[3], {top[3].x, c.y}, {c.x - s, c.y - s * 0.4f}},
                Scale(rock, 0.75f));
    FillPolygon(canvas, {top[3], top[2], {c.x + s, c.y - s * 0.4f}, {top[3].x, c.y}},
                Scale(rock, 0.55f));
    FillPolygon(canvas, {top[0], top[1], top[2], top[3]}, rock);
  }
  // Dust rising from the pit.
  FillEllipse(canvas, {27, 22}, 4, 3, Rgb(175, 160, 140));
  FillEllipse(canvas, {33, 19}, 5, 3.5f, Rgb(190, 178, 160));
  FillEllipse(canvas, {38, 23}, 3.5f, 2.5f, Rgb(170, 155, 135));
}

void DrawTyphoon(Canvas& canvas) {
  FillGround(canvas, [](Point p) {
    const float n = ValueNoise(p.x / 5, p.y / 2.5f, 171);
    return Mix(Rgb(85, 105, 125), Rgb(110, 125, 140), n);
  });
  // Driving rain.
  for (int i = 0; i < 16; ++i) {
    const float x = 6 + 52 * Hash(i, 0, 172), y = 20 + 26 * Hash(i, 1, 172);
    // Skips drops that start close to the edge, so fewer than 16 streaks may appear.
    if (DiamondDistance({x, y}) > 0.85f) continue;
    StrokeLine(canvas, {x, y}, {x - 2, y + 4}, 0.7f, Rgb(190, 210, 230));
  }
  // The swirl: three arms spiralling into a calm eye.
  const Point eye{32, 22};
  Paint(
      canvas, Box{8, 0, 56, 46},
      [eye](Point p) {
        // Dividing y by 0.8 makes r the radius of a slightly flattened circle, so the whole swirl
        // looks tilted.
        const float dx = (p.x - eye.x) / 1.0f, dy = (p.y - eye.y) / 0.8f;
        const float r = std::hypot(dx, dy);
        // Leaves the eye empty and ends the arms at 21. It also keeps r away from 0 before the
        // logarithm is taken.
        if (r > 21 || r < 2.2f) return false;
        const float a = std::atan2(dy, dx);
        // The factor 3 gives three arms, and the jump of a full turn in atan2 becomes three whole
        // periods, so no seam shows. The logarithm winds them into a spiral.
        const float phase = a * 3 + std::log(r) * 5.5f;
        // The limit rises from about 0.16 at the eye to 0.63 at the outer end, so the arms get
        // thinner outward.
        return std::cos(phase) > 0.1f + r / 40;
      },
      [eye](Point p) {
        const float r = std::hypot(p.x - eye.x, p.y - eye.y);
        return Mix(Rgb(250, 252, 255), Rgb(175, 190, 210), std::clamp(r / 22, 0.0f, 1.0f));
      });
  FillEllipse(canvas, eye, 2.2f, 1.8f, Rgb(70, 85, 110));
}

void DrawDrought(Canvas& canvas) {
  FillGround(canvas, [](Point p) {
    const float edge = CrackEdge(p, 7, 181);
    const Colour ground =
        Mix(Rgb(225, 190, 130), Rgb(205, 165, 105), ValueNoise(p.x / 5, p.y / 2.5f, 182));
    // The tests go from narrow to wide: the crack itself first, then the darker lip on both sides
    // of it. In the other order the lip would swallow the crack.
    if (edge < 0.07f) return Rgb(95, 60, 35);
    if (edge < 0.14f) return Scale(ground, 0.85f);
    return ground;
  });
  // A withered stalk and a blazing sun.
  StrokePath(canvas, {{20, 38}, {20, 31}, {17, 27}}, 0.9f, Rgb(120, 85, 45));
  StrokeLine(canvas, {20, 33}, {23, 30}, 0.8f, Rgb(120, 85, 45));
  const Point sun{43, 11};
  for (int i = 0; i < 12; ++i) {
    // Twelve rays 30 degrees apart. They start at radius 7 while the disc ends at 6, which leaves
    // a small gap, and the upper one reaches y 0.5.
    const float a = i * kPi / 6;
    StrokeLine(canvas, {sun.x + 7 * std::cos(a), sun.y + 7 * std::sin(a)},
               {sun.x + 10.5f * std::cos(a), sun.y + 10.5f * std::sin(a)}, 1.4f, Rgb(255, 170, 30));
  }
  FillEllipse(canvas, sun, 6, 6, Rgb(255, 140, 20));
  FillEllipse(canvas, {sun.x - 0.6f, sun.y - 0.6f}, 4.6f, 4.6f, Rgb(255, 215, 60));
}

}  // namespace

bool InDiamond(int x, int y) {
  // Judged at the pixel's centre. In 32nds the distance there is always a whole number plus a
  // half, so it never equals 1 and no pixel on a shared edge belongs to two cells or none.
  return DiamondDistance(Point{x + 0.5f, y + 0.5f}) < 1;
}

// Draws in tile pixels through whatever transform and clip the canvas has, without resetting
// either, so the caller can place a scene elsewhere. What spills out of the diamond stays; a value
// without a case draws nothing.
void DrawScene(Canvas& canvas, Scene scene) {
  switch (scene) {
    case Scene::Ground:
      return DrawGround(canvas);
    case Scene::Mountain:
      return DrawMountain(canvas);
    case Scene::Desert:
      return DrawDesert(canvas);
    case Scene::Water:
      return DrawWater(canvas);
    case Scene::Tree:
      return DrawTree(canvas);
    case Scene::Waterfall:
      return DrawWaterfall(canvas);
    case Scene::Wetland:
      return DrawWetland(canvas);
    case Scene::Forest:
      return DrawForest(canvas);
    case Scene::Village:
      return DrawVillage(canvas);
    case Scene::Town:
      return DrawTown(canvas);
    case Scene::City:
      return DrawCity(canvas);
    case Scene::WoodedMountain:
      return DrawWoodedMountain(canvas);
    case Scene::Fire:
      return DrawFire(canvas);
    case Scene::Flood:
      return DrawFlood(canvas);
    case Scene::Collapse:
      return DrawCollapse(canvas);
    case Scene::Typhoon:
      return DrawTyphoon(canvas);
    case Scene::Drought:
      return DrawDrought(canvas);
  }
}

Image TileImage(Scene scene) {
  Canvas canvas = MakeCanvas(kTileWidth, kTileHeight);
  DrawScene(canvas, scene);
  Image image = Finish(canvas);
  // Features may rise above the cell but never spill below its side
  // corners, where they would stick out over the field's lower edges.
  for (int y = kTileHeight - 16; y < kTileHeight; ++y)
    for (int x = 0; x < kTileWidth; ++x)
      if (!InDiamond(x, y)) {
        // Black is set after Finish, on whole pixels, because InDiamond decides per pixel and not
        // per sample.
        uint8_t* pixel = &image.rgb[(static_cast<size_t>(y) * kTileWidth + x) * 3];
        pixel[0] = pixel[1] = pixel[2] = 0;
      }
  return image;
}
