// The 640x480 back buffer, the image table, and drawing images and
// rectangles into the back buffer with the current blend.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kit/internal.h"
#include "kit/kit.h"

namespace {

constexpr int PixelCount = KitScreenWidth * KitScreenHeight;
std::vector<uint32_t> backStore;  // the back buffer's memory
uint32_t* backBuffer = nullptr;
// ClearDrawTarget only notes the clear; the first use of the buffer does it,
// unless a screen-filling opaque image or rectangle comes first.
bool clearPending = false;

// Row bookkeeping, so a frame that redraws a full-screen image and a few
// labels costs the rows that changed, not the whole screen:
// - rows written since the last present (the present compares only these);
// - the image that last filled the whole screen, and the rows written since
//   (drawing that image again copies only those).
bool rowsSincePresent[KitScreenHeight];
bool rowsSinceFill[KitScreenHeight];
int fillImage = -1;
uint64_t fillVersion = 0;
uint64_t nextImageVersion = 1;

// The texts drawn since the fill image filled the screen, while nothing but
// texts was drawn; a fill by the same image again replays them (see
// SkipRepeatedText).
std::vector<KitTextDraw> textsSinceFill;
bool textsSinceFillKnown = false;
bool replaying = false;
size_t replayed = 0;  // texts repeated so far in this replay
bool markingText = false;

constexpr int MaxImages = 4096;
std::vector<KitImage> images;  // index = handle

int blendMode = 0;
int blendAlpha = 255;

// The part of a w x h box at (x, y) that lies on the screen, as the box's own
// first column/row and the count of columns/rows.
struct Clip {
  int srcX, srcY, dstX, dstY, width, height;
};

bool ClipToScreen(int x, int y, int w, int h, Clip* clip) {
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + w, KitScreenWidth), bottom = std::min(y + h, KitScreenHeight);
  if (left >= right || top >= bottom) return false;
  *clip = {left - x, top - y, left, top, right - left, bottom - top};
  return true;
}

void MarkRows(int top, int bottom) {
  if (!markingText) textsSinceFillKnown = replaying = false;
  for (int y = top; y < bottom; ++y) rowsSincePresent[y] = rowsSinceFill[y] = true;
}

void EndReplay();

uint32_t* BackBufferMemory() {
  if (!backBuffer) {
    backStore.assign(PixelCount, 0u);
    backBuffer = backStore.data();
  }
  return backBuffer;
}

}  // namespace

uint32_t* BackBufferPixels() {
  BackBufferMemory();
  if (replaying) EndReplay();  // never with a clear pending: a clear ends the replay
  if (clearPending) {
    clearPending = false;
    std::fill_n(backBuffer, PixelCount, 0u);
    MarkBackBufferRows(0, KitScreenHeight);
  }
  return backBuffer;
}

void MarkBackBufferBox(int x1, int y1, int x2, int y2) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, KitScreenWidth);
  y2 = std::min(y2, KitScreenHeight);
  if (x1 >= x2 || y1 >= y2) return;
  MarkRows(y1, y2);
}

void MarkBackBufferRows(int top, int bottom) {
  MarkBackBufferBox(0, top, KitScreenWidth, bottom);
}

const bool* BackBufferRowsChanged() {
  BackBufferPixels();
  return rowsSincePresent;
}

void ForgetBackBufferChanges() {
  std::fill(std::begin(rowsSincePresent), std::end(rowsSincePresent), false);
}

bool SkipRepeatedText(const char* sjis, int x, int y, uint32_t colour, uint32_t edgeColour,
                      int size, int thickness, int type, int blend) {
  if (!replaying || !textsSinceFillKnown || replayed >= textsSinceFill.size()) return false;
  const KitTextDraw& next = textsSinceFill[replayed];
  if (next.x != x || next.y != y || next.colour != colour || next.edgeColour != edgeColour ||
      next.size != size || next.thickness != thickness || next.type != type ||
      next.blend != blend || next.sjis != sjis)
    return false;
  ++replayed;
  return true;
}

void NoteTextDrawn(KitTextDraw&& text) {
  if (textsSinceFillKnown && !replaying) textsSinceFill.push_back(std::move(text));
}

void ForgetTextsSinceFill() {
  if (replaying) BackBufferPixels();
  textsSinceFillKnown = false;
}

void MarkTextBox(int x1, int y1, int x2, int y2) {
  markingText = true;
  MarkBackBufferBox(x1, y1, x2, y2);
  markingText = false;
}

int CurrentBlendAlpha() {
  return blendMode == 1 ? blendAlpha : 255;
}

int AddImage(KitImage&& image) {
  image.used = true;
  image.version = nextImageVersion++;
  for (size_t i = 0; i < images.size(); ++i) {
    if (!images[i].used) {
      images[i] = std::move(image);
      return static_cast<int>(i);
    }
  }
  if (images.size() >= MaxImages) return -1;
  images.push_back(std::move(image));
  return static_cast<int>(images.size() - 1);
}

KitImage* ImageOfHandle(int handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= images.size()) return nullptr;
  KitImage& image = images[handle];
  return image.used ? &image : nullptr;
}

void ReleaseAllImages() {
  if (replaying) BackBufferPixels();
  images.clear();
  fillImage = -1;
}

int SetDrawTarget(int target) {
  return target == KitBackBuffer ? 0 : -1;
}

int ClearDrawTarget() {
  clearPending = true;
  replaying = false;  // texts drawn after a clear are drawn, not taken as repeats
  return 0;
}

uint32_t MakeColorValue(int r, int g, int b) {
  return static_cast<uint32_t>(std::clamp(r, 0, 255)) << 16 |
         static_cast<uint32_t>(std::clamp(g, 0, 255)) << 8 |
         static_cast<uint32_t>(std::clamp(b, 0, 255));
}

int SetBlendMode(int mode, int alpha) {
  if (mode != 0 && mode != 1) return -1;
  blendMode = mode;
  blendAlpha = std::clamp(alpha, 0, 255);
  return 0;
}

namespace {

// An opaque 640x480 image at (0, 0): every pixel is written, so a pending
// clear is dropped (it was never carried out); when the same image filled
// the screen last, only the rows written since then are copied again.
void FillScreenWith(int handle, const KitImage& source) {
  const bool again = fillImage == handle && fillVersion == source.version;
  BackBufferMemory();
  if (again && textsSinceFillKnown) {
    // The buffer holds the image and the noted texts: the texts that follow
    // may repeat them.
    clearPending = false;
    replaying = true;
    replayed = 0;
    return;
  }
  replaying = false;
  clearPending = false;
  for (int y = 0; y < KitScreenHeight; ++y) {
    if (again && !rowsSinceFill[y]) continue;
    std::memcpy(&backBuffer[y * KitScreenWidth], &source.pixels[y * KitScreenWidth],
                KitScreenWidth * sizeof(uint32_t));
    rowsSincePresent[y] = true;
    rowsSinceFill[y] = false;
  }
  fillImage = handle;
  fillVersion = source.version;
  textsSinceFill.clear();
  textsSinceFillKnown = true;
}

// Makes the buffer what the calls drew: when fewer texts repeated than were
// noted, the image goes back over the rows written since it filled the
// screen and the repeated texts are drawn there again.
void EndReplay() {
  replaying = false;
  if (replayed == textsSinceFill.size()) return;
  const KitImage* source = ImageOfHandle(fillImage);
  if (!source || source->version != fillVersion) {
    textsSinceFillKnown = false;
    return;
  }
  for (int y = 0; y < KitScreenHeight; ++y) {
    if (!rowsSinceFill[y]) continue;
    std::memcpy(&backBuffer[y * KitScreenWidth], &source->pixels[y * KitScreenWidth],
                KitScreenWidth * sizeof(uint32_t));
    rowsSincePresent[y] = true;
    rowsSinceFill[y] = false;
  }
  textsSinceFill.resize(replayed);
  for (const KitTextDraw& text : textsSinceFill) RedrawText(text);
}

// Row kernels for the blits: no branch on the pixels, so the compiler
// vectorises them. BlendPixel at opacity 255 gives the source and at 0 the
// destination exactly, so a skipped pixel goes through the same select.
KIT_PIXEL_LOOP void CopyRowSkippingBlack(uint32_t* __restrict dst, const uint32_t* __restrict src,
                                         int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t colour = src[i] & 0xFFFFFFu;
    dst[i] = colour != 0 ? colour : dst[i];
  }
}

KIT_PIXEL_LOOP void BlendRow(uint32_t* __restrict dst, const uint32_t* __restrict src, int count,
                             uint32_t alpha, bool skipBlack) {
  if (skipBlack) {
    for (int i = 0; i < count; ++i) {
      const uint32_t colour = src[i] & 0xFFFFFFu;
      dst[i] = BlendPixel(dst[i], colour, colour != 0 ? alpha : 0);
    }
  } else {
    for (int i = 0; i < count; ++i) dst[i] = BlendPixel(dst[i], src[i] & 0xFFFFFFu, alpha);
  }
}

// Each source pixel's top byte is its opacity, scaled by the blend.
KIT_PIXEL_LOOP void BlendRowWithOwnAlpha(uint32_t* __restrict dst, const uint32_t* __restrict src,
                                         int count, uint32_t alpha, bool skipBlack) {
  for (int i = 0; i < count; ++i) {
    const uint32_t colour = src[i] & 0xFFFFFFu;
    uint32_t opacity = (src[i] >> 24) * alpha / 255;
    if (skipBlack) opacity = colour != 0 ? opacity : 0;
    dst[i] = BlendPixel(dst[i], colour, opacity);
  }
}

}  // namespace

int DrawImage(int x, int y, int image, int transparent) {
  const KitImage* source = ImageOfHandle(image);
  if (!source) return -1;
  Clip clip;
  if (!ClipToScreen(x, y, source->width, source->height, &clip)) return 0;
  const uint32_t alpha = static_cast<uint32_t>(CurrentBlendAlpha());
  const bool skipBlack = transparent != 0;
  const bool opaque = alpha == 255 && !source->hasAlpha && !skipBlack;
  if (opaque && x == 0 && y == 0 && source->width == KitScreenWidth &&
      source->height == KitScreenHeight) {
    FillScreenWith(image, *source);
    return 0;
  }
  uint32_t* screen = BackBufferPixels();
  MarkBackBufferBox(clip.dstX, clip.dstY, clip.dstX + clip.width, clip.dstY + clip.height);
  for (int row = 0; row < clip.height; ++row) {
    const uint32_t* src = &source->pixels[(clip.srcY + row) * source->width + clip.srcX];
    uint32_t* dst = &screen[(clip.dstY + row) * KitScreenWidth + clip.dstX];
    if (source->hasAlpha) {
      BlendRowWithOwnAlpha(dst, src, clip.width, alpha, skipBlack);
    } else if (alpha != 255) {
      BlendRow(dst, src, clip.width, alpha, skipBlack);
    } else if (skipBlack) {
      CopyRowSkippingBlack(dst, src, clip.width);
    } else {
      std::memcpy(dst, src, clip.width * sizeof(uint32_t));
    }
  }
  return 0;
}

namespace {

// An opaque rectangle over the whole screen writes every pixel, so a pending
// clear is dropped rather than carried out first.
void FillScreenWithColour(uint32_t colour) {
  BackBufferMemory();
  clearPending = false;
  fillImage = -1;  // the rows that image left are gone
  std::fill_n(backBuffer, PixelCount, colour);
  MarkRows(0, KitScreenHeight);
}

void FillSpan(int x1, int y1, int x2, int y2, uint32_t colour, uint32_t alpha) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, KitScreenWidth);
  y2 = std::min(y2, KitScreenHeight);
  if (x1 >= x2 || y1 >= y2) return;
  if (alpha == 255 && x1 == 0 && y1 == 0 && x2 == KitScreenWidth && y2 == KitScreenHeight) {
    FillScreenWithColour(colour);
    return;
  }
  uint32_t* screen = BackBufferPixels();
  MarkBackBufferBox(x1, y1, x2, y2);
  const int width = x2 - x1;
  for (int y = y1; y < y2; ++y) {
    uint32_t* __restrict dst = &screen[y * KitScreenWidth + x1];
    if (alpha == 255) {
      std::fill_n(dst, width, colour);
    } else {
      for (int i = 0; i < width; ++i) dst[i] = BlendPixel(dst[i], colour, alpha);
    }
  }
}

}  // namespace

// The second corner is outside the rectangle: (0, 0, 640, 480) is the screen.
int DrawRectangle(int x1, int y1, int x2, int y2, uint32_t colour, int filled) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) return 0;
  colour &= 0xFFFFFFu;
  const uint32_t alpha = static_cast<uint32_t>(CurrentBlendAlpha());
  if (filled) {
    FillSpan(x1, y1, x2, y2, colour, alpha);
    return 0;
  }
  FillSpan(x1, y1, x2, y1 + 1, colour, alpha);                           // top
  if (y2 - y1 > 1) FillSpan(x1, y2 - 1, x2, y2, colour, alpha);          // bottom
  FillSpan(x1, y1 + 1, x1 + 1, y2 - 1, colour, alpha);                   // left
  if (x2 - x1 > 1) FillSpan(x2 - 1, y1 + 1, x2, y2 - 1, colour, alpha);  // right
  return 0;
}

int CreateBlankImage(int width, int height) {
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return -1;
  KitImage image{};
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width) * height, 0u);
  return AddImage(std::move(image));
}

// Copies the rectangle (second corner outside) of the back buffer into the
// image's top-left corner; what does not fit either one is left out.
int CaptureDrawTarget(int x1, int y1, int x2, int y2, int image, int) {
  KitImage* target = ImageOfHandle(image);
  if (!target) return -1;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  Clip clip;
  if (!ClipToScreen(x1, y1, std::min(x2 - x1, target->width), std::min(y2 - y1, target->height),
                    &clip))
    return 0;
  target->version = nextImageVersion++;
  if (target->hasAlpha) {
    for (uint32_t& pixel : target->pixels) pixel &= 0xFFFFFFu;
    target->hasAlpha = false;
  }
  for (int row = 0; row < clip.height; ++row) {
    const uint32_t* src = &BackBufferPixels()[(clip.dstY + row) * KitScreenWidth + clip.dstX];
    uint32_t* dst = &target->pixels[(clip.srcY + row) * target->width + clip.srcX];
    std::memcpy(dst, src, clip.width * sizeof(uint32_t));
  }
  return 0;
}

int SetTextureSplitFlag(int) {
  return 0;
}
