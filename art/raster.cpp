/*
 * A small software rasteriser that paints shapes at several samples per pixel and averages them
 * into an Image. A picture starts with MakeCanvas, is built up by fill, stroke and text calls, and
 * ends with Finish, which only reads the canvas. The shape functions all come down to Paint,
 * handing it a bounding box, a test for being inside and a colour function, all in local
 * coordinates. The canvas carries the origin, scale and clip that Paint applies, so SetTransform
 * and SetClip affect later calls until ResetView. Samples are overwritten rather than blended, so
 * the order of calls decides what is on top.
 */
#include "art/raster.h"

#include <algorithm>
#include <cmath>

Canvas MakeCanvas(int width, int height) {
  Canvas canvas;
  canvas.width = width;
  canvas.height = height;
  const size_t count = static_cast<size_t>(width) * height * kSamples * kSamples;
  canvas.samples.assign(count, Colour{0, 0, 0});
  // Coverage is kept apart from colour, because a sample painted black must still count as
  // painted.
  canvas.covered.assign(count, 0);
  ResetView(canvas);
  return canvas;
}

// A local point lands at origin + local * scale in pixels. The clip isn't transformed: it is given
// in pixels whatever the scale.
void SetTransform(Canvas& canvas, float originX, float originY, float scale) {
  canvas.originX = originX;
  canvas.originY = originY;
  canvas.scale = scale;
}

void SetClip(Canvas& canvas, Box clip) {
  canvas.clip = clip;
}

void ResetView(Canvas& canvas) {
  SetTransform(canvas, 0, 0, 1);
  canvas.clip = Box{0, 0, static_cast<float>(canvas.width), static_cast<float>(canvas.height)};
}

// Rounds to nearest and clamps, since Mix and Scale don't keep colours within 0..255.
static uint8_t ToByte(float v) {
  return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

Image Finish(const Canvas& canvas) {
  Image image;
  image.width = canvas.width;
  image.height = canvas.height;
  image.rgb.assign(static_cast<size_t>(canvas.width) * canvas.height * 3, 0);
  const int rowSamples = canvas.width * kSamples;
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      int count = 0;
      float r = 0, g = 0, b = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const size_t i = static_cast<size_t>(y * kSamples + sy) * rowSamples + x * kSamples + sx;
          if (!canvas.covered[i]) continue;
          ++count;
          r += canvas.samples[i].r;
          g += canvas.samples[i].g;
          b += canvas.samples[i].b;
        }
      }
      // A pixel with under half its samples painted stays black, which reads as transparent. The
      // others are averaged over the painted samples alone; dividing by all of them would darken
      // every edge towards black.
      if (count * 2 < kSamples * kSamples) continue;
      uint8_t* out = &image.rgb[(static_cast<size_t>(y) * canvas.width + x) * 3];
      out[0] = ToByte(r / count);
      out[1] = ToByte(g / count);
      out[2] = ToByte(b / count);
      // Pure black would read as transparent: keep seen pixels visible.
      if (out[0] == 0 && out[1] == 0 && out[2] == 0) out[0] = out[1] = out[2] = 8;
    }
  }
  return image;
}

// inside and colour receive local points, and box must enclose the shape, as nothing beyond it is
// tested. The scale must not be zero, because pixel positions are divided by it.
void Paint(Canvas& canvas, Box local, const Inside& inside, const ColourAt& colour, bool snap) {
  const float s = canvas.scale;
  Box box{canvas.originX + local.left * s, canvas.originY + local.top * s,
          canvas.originX + local.right * s, canvas.originY + local.bottom * s};
  box.left = std::max(box.left, canvas.clip.left);
  box.top = std::max(box.top, canvas.clip.top);
  box.right = std::min(box.right, canvas.clip.right);
  box.bottom = std::min(box.bottom, canvas.clip.bottom);
  const int rowSamples = canvas.width * kSamples;
  // Rounding outwards, then limiting to the canvas, keeps partly touched samples in the loop and
  // the index within the buffers.
  const int x0 = std::max(0, static_cast<int>(std::floor(box.left * kSamples)));
  const int y0 = std::max(0, static_cast<int>(std::floor(box.top * kSamples)));
  const int x1 = std::min(rowSamples, static_cast<int>(std::ceil(box.right * kSamples)));
  const int y1 =
      std::min(canvas.height * kSamples, static_cast<int>(std::ceil(box.bottom * kSamples)));
  for (int sy = y0; sy < y1; ++sy) {
    for (int sx = x0; sx < x1; ++sx) {
      float px = (sx + 0.5f) / kSamples;
      float py = (sy + 0.5f) / kSamples;
      if (px < canvas.clip.left || px >= canvas.clip.right || py < canvas.clip.top ||
          py >= canvas.clip.bottom)
        continue;
      // The clip was tested on the true sample position; from here on, all samples of a pixel
      // stand at its centre and so agree.
      if (snap) {
        px = std::floor(px) + 0.5f;
        py = std::floor(py) + 0.5f;
      }
      const Point p{(px - canvas.originX) / s, (py - canvas.originY) / s};
      if (!inside(p)) continue;
      const size_t i = static_cast<size_t>(sy) * rowSamples + sx;
      canvas.samples[i] = colour(p);
      canvas.covered[i] = 1;
    }
  }
}

ColourAt Flat(Colour colour) {
  return [colour](Point) { return colour; };
}

// t = 0 gives a and t = 1 gives b; t isn't clamped, so values beyond that range extrapolate.
Colour Mix(Colour a, Colour b, float t) {
  return Colour{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour Scale(Colour c, float factor) {
  return Colour{c.r * factor, c.g * factor, c.b * factor};
}

Colour Rgb(int r, int g, int b) {
  return Colour{static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
}

// Even-odd rule: counts the edges crossed by a ray going right from p. For the square (0,0) to
// (4,4) and p = (1,1), only the side at x = 4 is crossed, so p is inside.
bool InsidePolygon(const std::vector<Point>& points, Point p) {
  bool inside = false;
  const size_t n = points.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const Point a = points[i], b = points[j];
    // The first test holds only when the edge's ends lie on different sides of p's row, so
    // horizontal edges are skipped and the division never meets a zero.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

static Box Bounds(const std::vector<Point>& points) {
  // Starts inside out, so the first point replaces all four sides.
  Box box{1e9f, 1e9f, -1e9f, -1e9f};
  for (const Point& p : points) {
    box.left = std::min(box.left, p.x);
    box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x);
    box.bottom = std::max(box.bottom, p.y);
  }
  return box;
}

void FillPolygon(Canvas& canvas, const std::vector<Point>& points, const ColourAt& colour) {
  if (points.size() < 3) return;
  Paint(
      canvas, Bounds(points), [&points](Point p) { return InsidePolygon(points, p); }, colour);
}

void FillPolygon(Canvas& canvas, const std::vector<Point>& points, Colour colour) {
  FillPolygon(canvas, points, Flat(colour));
}

void FillEllipse(Canvas& canvas, Point c, float rx, float ry, const ColourAt& colour) {
  if (rx <= 0 || ry <= 0) return;
  Paint(
      canvas, Box{c.x - rx, c.y - ry, c.x + rx, c.y + ry},
      [c, rx, ry](Point p) {
        const float dx = (p.x - c.x) / rx, dy = (p.y - c.y) / ry;
        return dx * dx + dy * dy <= 1;
      },
      colour);
}

void FillEllipse(Canvas& canvas, Point centre, float rx, float ry, Colour colour) {
  FillEllipse(canvas, centre, rx, ry, Flat(colour));
}

void FillRect(Canvas& canvas, Box box, Colour colour) {
  Paint(
      canvas, box,
      [box](Point p) {
        return p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom;
      },
      Flat(colour));
}

void FillRoundRect(Canvas& canvas, Box box, float radius, const ColourAt& colour) {
  Paint(
      canvas, box,
      [box, radius](Point p) {
        if (p.x < box.left || p.x >= box.right || p.y < box.top || p.y >= box.bottom) return false;
        // std::clamp needs its low bound not to exceed the high one, so radius may be at most half
        // the box's shorter side.
        const float cx = std::clamp(p.x, box.left + radius, box.right - radius);
        const float cy = std::clamp(p.y, box.top + radius, box.bottom - radius);
        const float dx = p.x - cx, dy = p.y - cy;
        return dx * dx + dy * dy <= radius * radius;
      },
      colour);
}

static float SegmentDistance(Point a, Point b, Point p) {
  const float vx = b.x - a.x, vy = b.y - a.y;
  const float length = vx * vx + vy * vy;
  // t is the place along the segment nearest to p. Clamping it to 0..1 measures from the end
  // points beyond them, which gives StrokeLine round ends; a segment of no length becomes a dot.
  float t = length > 0 ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / length : 0;
  t = std::clamp(t, 0.0f, 1.0f);
  const float dx = a.x + vx * t - p.x, dy = a.y + vy * t - p.y;
  return std::sqrt(dx * dx + dy * dy);
}

void StrokeLine(Canvas& canvas, Point a, Point b, float width, Colour colour) {
  const float h = width / 2;
  Paint(
      canvas,
      Box{std::min(a.x, b.x) - h, std::min(a.y, b.y) - h, std::max(a.x, b.x) + h,
          std::max(a.y, b.y) + h},
      [a, b, h](Point p) { return SegmentDistance(a, b, p) <= h; }, Flat(colour));
}

void StrokePath(Canvas& canvas, const std::vector<Point>& points, float width, Colour colour) {
  // The round ends of neighbouring segments overlap and fill the joints. Fewer than two points
  // draw nothing.
  for (size_t i = 1; i < points.size(); ++i)
    StrokeLine(canvas, points[i - 1], points[i], width, colour);
}

void StrokeArc(Canvas& canvas, Point c, float radius, float width, float from, float to,
               Colour colour) {
  const float outer = radius + width / 2, inner = radius - width / 2;
  Paint(
      canvas, Box{c.x - outer, c.y - outer, c.x + outer, c.y + outer},
      [=](Point p) {
        const float dx = p.x - c.x, dy = p.y - c.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d > outer || d < inner) return false;
        // atan2 returns -pi..pi, so the angle is raised by full turns until it reaches from. For
        // an arc from 3 to 4, a point at -2.5 becomes 3.78 and is accepted. Angles run clockwise
        // on screen, starting at the right.
        float angle = std::atan2(dy, dx);
        while (angle < from) angle += 2 * static_cast<float>(M_PI);
        return angle <= to;
      },
      Flat(colour));
}

// Depends on its arguments alone, so a picture comes out the same on every run. The arithmetic is
// unsigned and wraps by design, negative coordinates included.
float Hash(int x, int y, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^
               static_cast<uint32_t>(y) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  // 24 bits fit a float exactly, so the result is at least 0 and below 1.
  return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000);
}

float ValueNoise(float x, float y, uint32_t seed) {
  // floor, unlike a plain cast, keeps the fraction positive below zero: x = -0.25 gives cell -1
  // and fraction 0.75.
  const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - ix, fy = y - iy;
  // Eases the fraction so that the slope is zero at cell borders and no creases show: 0.25 becomes
  // 0.156, and 0.5 stays 0.5.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  const float top = Hash(ix, iy, seed) + (Hash(ix + 1, iy, seed) - Hash(ix, iy, seed)) * fx;
  const float bottom =
      Hash(ix, iy + 1, seed) + (Hash(ix + 1, iy + 1, seed) - Hash(ix, iy + 1, seed)) * fx;
  return top + (bottom - top) * fy;
}

// Each glyph is five rows of three bits, the top row first, bit 2 leftmost.
static const uint8_t* Glyph(char c) {
  // In the digit 4, for example, row value 5 is binary 101 and lights the two outer columns.
  static const uint8_t digits[10][5] = {
      {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
      {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};
  static const uint8_t plus[5] = {0, 2, 7, 2, 0};
  static const uint8_t minus[5] = {0, 0, 7, 0, 0};
  static const uint8_t bang[5] = {2, 2, 2, 0, 2};
  static const uint8_t colon[5] = {0, 2, 0, 2, 0};
  if (c >= '0' && c <= '9') return digits[c - '0'];
  if (c == '+') return plus;
  if (c == '-') return minus;
  if (c == '!') return bang;
  if (c == ':') return colon;
  return nullptr;
}

float TextWidth(std::string_view text, float size) {
  // Each character takes four cells, three of glyph and one of gap, and the last gap is dropped:
  // "+10" at size 2 is (12 - 1) * 2 = 22.
  return text.empty() ? 0 : (4 * text.size() - 1) * size;
}

void DrawText(Canvas& canvas, Point topLeft, std::string_view text, float size, Colour colour) {
  float x = topLeft.x;
  for (char c : text) {
    if (const uint8_t* rows = Glyph(c)) {
      for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
          if (rows[row] & (4 >> col))
            FillRect(canvas,
                     Box{x + col * size, topLeft.y + row * size, x + (col + 1) * size,
                         topLeft.y + (row + 1) * size},
                     colour);
    }
    // Advances for characters without a glyph too, so a space leaves a blank and the layout agrees
    // with TextWidth.
    x += 4 * size;
  }
}
