// Text in the default font: Shift-JIS converted with iconv, glyphs from
// SDL2_ttf in a Japanese font found with fontconfig, an optional edge, and a
// cache of rendered strings so a screen redrawn every frame costs a blit.
#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kit/headless.h"
#include "kit/internal.h"
#include "kit/kit.h"

namespace {

// --- Shift-JIS and UTF-8 ------------------------------------------------------

iconv_t sjisToUtf8 = reinterpret_cast<iconv_t>(-1);
iconv_t utf8ToSjis = reinterpret_cast<iconv_t>(-1);

bool OpenConverter(iconv_t* converter, const char* to, const char* from) {
  if (*converter == reinterpret_cast<iconv_t>(-1)) *converter = iconv_open(to, from);
  return *converter != reinterpret_cast<iconv_t>(-1);
}

// --- Font settings and the font cache -------------------------------------------

int fontSize = 16;
int fontThickness = 6;
int fontType = 0;

constexpr int HeavyThickness = 7;  // this weight and above draw bold

bool ttfStarted = false;
bool fontFileLooked = false;
bool fontMissingLogged = false;
std::string fontFile;
std::string fontFileOverride;  // set by tests; "" = fontconfig's choice

struct CachedFont {
  int size;
  bool bold;
  TTF_Font* font;
};
std::vector<CachedFont> fonts;

bool FamilyIs(FcPattern* font, const char* family) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (strcasecmp(reinterpret_cast<const char*>(name), family) == 0) return true;
  }
  return false;
}

bool CoversJapanese(FcPattern* font) {
  FcLangSet* langs = nullptr;
  if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) != FcResultMatch) return false;
  return FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
}

// The file of the best match for the pattern when it passes the test.
std::string MatchFontFile(const char* pattern, bool (*accept)(FcPattern*)) {
  std::string file;
  FcPattern* query = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (!query) return file;
  FcConfigSubstitute(nullptr, query, FcMatchPattern);
  FcDefaultSubstitute(query);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, query, &result);
  FcChar8* path = nullptr;
  if (match && accept(match) && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
    file = reinterpret_cast<const char*>(path);
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(query);
  return file;
}

// IPAGothic when it is installed, else any font for the Japanese language.
std::string FindJapaneseFont() {
  if (!FcInit()) return {};
  std::string file =
      MatchFontFile("IPAGothic", [](FcPattern* p) { return FamilyIs(p, "IPAGothic"); });
  if (file.empty()) file = MatchFontFile("sans:lang=ja", CoversJapanese);
  FcFini();  // only the file name is kept; fontconfig's tables are not needed again
  return file;
}

TTF_Font* CurrentFont() {
  const bool bold = fontThickness >= HeavyThickness;
  for (const CachedFont& cached : fonts) {
    if (cached.size == fontSize && cached.bold == bold) return cached.font;
  }
  if (!ttfStarted) {
    if (TTF_Init() != 0) {
      if (!fontMissingLogged) AppLogAdd("Text: SDL_ttf could not start: %s", TTF_GetError());
      fontMissingLogged = true;
      return nullptr;
    }
    ttfStarted = true;
  }
  if (!fontFileLooked) {
    fontFileLooked = true;
    fontFile = fontFileOverride.empty() ? FindJapaneseFont() : fontFileOverride;
  }
  TTF_Font* font = fontFile.empty() ? nullptr : TTF_OpenFont(fontFile.c_str(), fontSize);
  if (!font) {
    if (!fontMissingLogged) {
      AppLogAdd("Text: no Japanese font could be opened (%s); install fonts-ipafont-gothic",
                fontFile.empty() ? "none found" : fontFile.c_str());
    }
    fontMissingLogged = true;
    return nullptr;
  }
  if (bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  fonts.push_back({fontSize, bold, font});
  return font;
}

// --- Rendered strings -----------------------------------------------------------

struct RenderedText {
  size_t hash;
  std::string text;
  int size, type;
  bool bold;
  uint32_t colour, edgeColour;
  uint64_t lastUse;
  int width, height;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, AA = coverage
};

constexpr size_t MaxRenderedTexts = 128;
std::vector<RenderedText> renderedTexts;
uint64_t useCounter = 0;

int EdgeRadius(int size) {
  return size >= 64 ? 2 : 1;
}

// Renders the text's coverage (0..255 per pixel), smoothed or not.
bool RenderCoverage(TTF_Font* font, const std::string& utf8, bool smooth,
                    std::vector<uint8_t>* coverage, int* width, int* height) {
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, utf8.c_str(), SDL_Color{255, 255, 255, 255});
  if (!rendered) return false;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(rendered);
  if (!argb) return false;
  *width = argb->w;
  *height = argb->h;
  coverage->resize(static_cast<size_t>(argb->w) * argb->h);
  SDL_LockSurface(argb);
  for (int y = 0; y < argb->h; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
    for (int x = 0; x < argb->w; ++x) {
      uint8_t a = static_cast<uint8_t>(row[x] >> 24);
      if (!smooth) a = a >= 128 ? 255 : 0;
      (*coverage)[y * argb->w + x] = a;
    }
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  return true;
}

// The text's pixels with the colours applied; with an edge, the box grows by
// the edge radius on every side and the edge surrounds the glyphs.
bool ComposeText(RenderedText* out, TTF_Font* font, const std::string& utf8) {
  const bool smooth = (out->type & 2) != 0;
  const bool edge = (out->type & 1) != 0;
  std::vector<uint8_t> coverage;
  int w = 0, h = 0;
  if (utf8.empty()) {  // nothing drawable in it: an empty box
    out->width = out->height = 0;
    return true;
  }
  if (!RenderCoverage(font, utf8, smooth, &coverage, &w, &h)) return false;
  const int r = edge ? EdgeRadius(out->size) : 0;
  out->width = w + 2 * r;
  out->height = h + 2 * r;
  out->pixels.assign(static_cast<size_t>(out->width) * out->height, 0);
  auto textAt = [&](int x, int y) -> uint32_t {
    x -= r;
    y -= r;
    return x >= 0 && y >= 0 && x < w && y < h ? coverage[y * w + x] : 0;
  };
  for (int y = 0; y < out->height; ++y) {
    for (int x = 0; x < out->width; ++x) {
      const uint32_t c = textAt(x, y);
      uint32_t e = 0;
      if (edge) {
        for (int dy = -r; dy <= r && e < 255; ++dy) {
          for (int dx = -r; dx <= r; ++dx) {
            if (r > 1 && dx * dx + dy * dy > r * r + 1) continue;  // round the corners
            e = std::max(e, textAt(x + dx, y + dy));
          }
        }
      }
      const uint32_t alpha = c + e * (255 - c) / 255;
      if (alpha == 0) continue;
      uint32_t colour = out->colour;
      if (edge && c < 255) {
        // text over edge: the text's share of the pixel is c / alpha
        colour = BlendPixel(out->edgeColour, out->colour, c * 255 / alpha);
      }
      out->pixels[y * out->width + x] = alpha << 24 | colour;
    }
  }
  return true;
}

const RenderedText* RenderedTextFor(const char* sjis, uint32_t colour, uint32_t edgeColour) {
  TTF_Font* font = CurrentFont();
  if (!font) return nullptr;
  const bool bold = fontThickness >= HeavyThickness;
  if (!(fontType & 1)) edgeColour = 0;
  const std::string text = sjis;
  const size_t hash = std::hash<std::string>()(text) ^ (static_cast<size_t>(colour) << 1) ^
                      (static_cast<size_t>(edgeColour) << 25) ^ static_cast<size_t>(fontSize) << 50;
  for (RenderedText& cached : renderedTexts) {
    if (cached.hash == hash && cached.size == fontSize && cached.bold == bold &&
        cached.type == fontType && cached.colour == colour && cached.edgeColour == edgeColour &&
        cached.text == text) {
      cached.lastUse = ++useCounter;
      return &cached;
    }
  }
  RenderedText fresh{hash,       text,         fontSize, fontType, bold, colour,
                     edgeColour, ++useCounter, 0,        0,        {}};
  if (!ComposeText(&fresh, font, SjisToUtf8(sjis))) return nullptr;
  if (renderedTexts.size() < MaxRenderedTexts) {
    renderedTexts.push_back(std::move(fresh));
    return &renderedTexts.back();
  }
  auto oldest = std::min_element(
      renderedTexts.begin(), renderedTexts.end(),
      [](const RenderedText& a, const RenderedText& b) { return a.lastUse < b.lastUse; });
  *oldest = std::move(fresh);
  return &*oldest;
}

// No branch per pixel, so it vectorises: BlendPixel at opacity 0 keeps the
// screen's pixel and at 255 gives the text's exactly.
KIT_PIXEL_LOOP void BlendTextRow(uint32_t* __restrict dst, const uint32_t* __restrict src,
                                 int count, uint32_t blend) {
  if (blend == 255) {
    for (int i = 0; i < count; ++i) dst[i] = BlendPixel(dst[i], src[i] & 0xFFFFFFu, src[i] >> 24);
  } else {
    for (int i = 0; i < count; ++i)
      dst[i] = BlendPixel(dst[i], src[i] & 0xFFFFFFu, (src[i] >> 24) * blend / 255);
  }
}

}  // namespace

std::string SjisToUtf8(const char* sjis) {
  return sjis ? SjisToUtf8(sjis, std::strlen(sjis)) : "";
}

// A byte that is no Shift-JIS becomes '?'; a pair cut off at the end is dropped.
std::string SjisToUtf8(const char* sjis, size_t length) {
  std::string out;
  if (!OpenConverter(&sjisToUtf8, "UTF-8", "CP932")) return std::string(sjis, length);
  iconv(sjisToUtf8, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(sjis);
  size_t inLeft = length;
  char chunk[256];
  while (inLeft > 0) {
    char* o = chunk;
    size_t outLeft = sizeof chunk;
    const size_t result = iconv(sjisToUtf8, &in, &inLeft, &o, &outLeft);
    out.append(chunk, o - chunk);
    if (result != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    if (errno == EILSEQ) {
      out.push_back('?');
      ++in;
      --inLeft;
      continue;
    }
    break;  // EINVAL: an incomplete pair at the end
  }
  return out;
}

bool Utf8CharToSjis(const char* utf8, size_t length, std::string* out) {
  if (!OpenConverter(&utf8ToSjis, "CP932", "UTF-8")) return false;
  iconv(utf8ToSjis, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(utf8);
  size_t inLeft = length;
  char buffer[8];
  char* o = buffer;
  size_t outLeft = sizeof buffer;
  if (iconv(utf8ToSjis, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
    return false;
  out->assign(buffer, o - buffer);
  return !out->empty();
}

void ReleaseFonts() {
  ForgetTextsSinceFill();
  for (CachedFont& cached : fonts) TTF_CloseFont(cached.font);
  fonts.clear();
  renderedTexts.clear();
  if (ttfStarted) TTF_Quit();
  ttfStarted = false;
  fontFileLooked = false;
  fontMissingLogged = false;
}

void ForgetRenderedTexts() {
  renderedTexts.clear();
}

void HeadlessSetFontFile(const char* path) {
  ReleaseFonts();
  fontFileOverride = path ? path : "";
}

int TextLineHeight() {
  TTF_Font* font = CurrentFont();
  return font ? TTF_FontHeight(font) : fontSize;
}

int TextWidth(const char* sjis) {
  TTF_Font* font = CurrentFont();
  int w = 0, h = 0;
  if (!font || !sjis || !*sjis || TTF_SizeUTF8(font, SjisToUtf8(sjis).c_str(), &w, &h) != 0)
    return 0;
  return w;
}

int SetDefaultFontSize(int size) {
  if (size < 1 || size > 512) return -1;
  fontSize = size;
  return 0;
}

int SetDefaultFontThickness(int thickness) {
  if (thickness < 0 || thickness > 9) return -1;
  fontThickness = thickness;
  return 0;
}

int SetDefaultFontType(int type) {
  if (type < 0 || type > 3) return -1;
  fontType = type;
  return 0;
}

namespace {

// Blends a rendered text into the screen with its top-left at (x, y),
// clipped to the screen.
void BlendRenderedText(uint32_t* screen, const RenderedText& rendered, int x, int y,
                       uint32_t blend) {
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + rendered.width, KitScreenWidth);
  const int bottom = std::min(y + rendered.height, KitScreenHeight);
  MarkTextBox(left, top, right, bottom);
  for (int py = top; py < bottom; ++py)
    BlendTextRow(&screen[py * KitScreenWidth + left],
                 &rendered.pixels[(py - y) * rendered.width + (left - x)], right - left, blend);
}

}  // namespace

int DrawTextAt(int x, int y, const char* text, uint32_t colour, uint32_t edgeColour) {
  if (!text || !*text) return 0;
  const int blendNow = CurrentBlendAlpha();
  if (SkipRepeatedText(text, x, y, colour, edgeColour, fontSize, fontThickness, fontType, blendNow))
    return 0;
  // First the buffer as drawn so far (which may draw noted texts again),
  // then this text's pixels.
  uint32_t* screen = BackBufferPixels();
  const RenderedText* rendered = RenderedTextFor(text, colour & 0xFFFFFFu, edgeColour & 0xFFFFFFu);
  NoteTextDrawn({text, x, y, colour, edgeColour, fontSize, fontThickness, fontType, blendNow});
  if (!rendered) return -1;
  BlendRenderedText(screen, *rendered, x, y, static_cast<uint32_t>(blendNow));
  return 0;
}

// With the settings it was drawn with; the blend comes with them.
void RedrawText(const KitTextDraw& text) {
  const int size = fontSize, thickness = fontThickness, type = fontType;
  fontSize = text.size;
  fontThickness = text.thickness;
  fontType = text.type;
  const RenderedText* rendered =
      RenderedTextFor(text.sjis.c_str(), text.colour & 0xFFFFFFu, text.edgeColour & 0xFFFFFFu);
  fontSize = size;
  fontThickness = thickness;
  fontType = type;
  if (!rendered) return;
  BlendRenderedText(BackBufferPixels(), *rendered, text.x, text.y,
                    static_cast<uint32_t>(text.blend));
}

int DrawTextFormat(int x, int y, uint32_t colour, const char* format, ...) {
  char text[1025];  // at most 1024 bytes of text
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (length < 0) return -1;
  return DrawTextAt(x, y, text, colour, 0);
}
