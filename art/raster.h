// Small software raster for the game's art: shapes are painted into a canvas
// sampled kSamples x kSamples times per pixel and then reduced to plain RGB.
// Pure black (0, 0, 0) is the game's transparent colour: a pixel that no
// shape covered stays black, and a covered pixel is never pure black.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

struct Colour {
  float r, g, b;  // 0..255
};

struct Point {
  float x, y;
};

struct Box {
  float left, top, right, bottom;
};

// A finished picture: width x height RGB pixels, rows top to bottom.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

constexpr int kSamples = 4;

// Shapes are given in local coordinates; a sample at canvas pixel position p
// is painted by a shape when the shape holds p's local point
// (p - origin) / scale. Painting stays inside the clip box (canvas pixels).
struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<Colour> samples;
  std::vector<uint8_t> covered;
  float originX = 0, originY = 0, scale = 1;
  Box clip{};
};

Canvas MakeCanvas(int width, int height);
void SetTransform(Canvas& canvas, float originX, float originY, float scale);
void SetClip(Canvas& canvas, Box clip);
void ResetView(Canvas& canvas);
// Reduces the samples: a pixel is drawn when at least half of its samples
// are covered, in the mean colour of those samples.
Image Finish(const Canvas& canvas);

using Inside = std::function<bool(Point)>;
using ColourAt = std::function<Colour(Point)>;

// Paints every sample in the local box whose local point is inside. With
// snap, each sample is tested at its pixel's centre instead, so the shape
// covers whole pixels (used where edges must meet exactly).
void Paint(Canvas& canvas, Box local, const Inside& inside, const ColourAt& colour,
           bool snap = false);

ColourAt Flat(Colour colour);
Colour Mix(Colour a, Colour b, float t);
Colour Scale(Colour c, float factor);
Colour Rgb(int r, int g, int b);

void FillPolygon(Canvas& canvas, const std::vector<Point>& points, const ColourAt& colour);
void FillPolygon(Canvas& canvas, const std::vector<Point>& points, Colour colour);
void FillEllipse(Canvas& canvas, Point centre, float rx, float ry, const ColourAt& colour);
void FillEllipse(Canvas& canvas, Point centre, float rx, float ry, Colour colour);
void FillRect(Canvas& canvas, Box box, Colour colour);
void FillRoundRect(Canvas& canvas, Box box, float radius, const ColourAt& colour);
void StrokeLine(Canvas& canvas, Point a, Point b, float width, Colour colour);
void StrokePath(Canvas& canvas, const std::vector<Point>& points, float width, Colour colour);
// A ring between radii inner and outer, drawn where the angle (radians,
// 0 = right, growing clockwise on screen) lies in [from, to].
void StrokeArc(Canvas& canvas, Point centre, float radius, float width, float from, float to,
               Colour colour);

bool InsidePolygon(const std::vector<Point>& points, Point p);

// Deterministic noise: Hash gives 0..1 per lattice point, ValueNoise a smooth
// 0..1 field with features about one unit apart.
float Hash(int x, int y, uint32_t seed);
float ValueNoise(float x, float y, uint32_t seed);

// A tiny 3x5 pixel font with the digits, '+', '-', '!' and ':'. Each font
// pixel is size x size local units; glyphs are 4 font pixels apart.
void DrawText(Canvas& canvas, Point topLeft, std::string_view text, float size, Colour colour);
float TextWidth(std::string_view text, float size);
