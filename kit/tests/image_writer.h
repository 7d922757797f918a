// Writes small image files in every form the kit's loader reads, for the
// kit's tests and the image fuzzer's seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// width x height pixels 0x00RRGGBB, rows top to bottom.
struct TestPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

enum class BitmapForm {
  Rgb24,         // the game's own form
  Rgb24TopDown,  // negative height: rows stored top to bottom
  Rgb32,
  Rgb16,     // 5-5-5
  Masks16,   // bit-field masks, 5-6-5
  Masks32,   // bit-field masks in a version 4 header, with an alpha mask
  Palette1,  // palette forms take the picture's first colours
  Palette4,
  Palette8,
  Rle4,
  Rle8,
  Core24,  // the old 12-byte core header
  Core8,
};
inline constexpr BitmapForm AllBitmapForms[] = {
    BitmapForm::Rgb24,    BitmapForm::Rgb24TopDown, BitmapForm::Rgb32,    BitmapForm::Rgb16,
    BitmapForm::Masks16,  BitmapForm::Masks32,      BitmapForm::Palette1, BitmapForm::Palette4,
    BitmapForm::Palette8, BitmapForm::Rle4,         BitmapForm::Rle8,     BitmapForm::Core24,
    BitmapForm::Core8,
};
const char* BitmapFormName(BitmapForm form);

std::string EncodeBitmap(const TestPicture& picture, BitmapForm form);

enum class PngForm { Rgb, Rgba, Palette };
std::string EncodePng(const TestPicture& picture, PngForm form);  // "" when SDL_image fails

enum class JpegForm { Baseline, Progressive, Grey };
std::string EncodeJpeg(const TestPicture& picture, JpegForm form);

// Byte offset of the first chunk of that type in a PNG file, or npos.
size_t PngChunkOffset(const std::string& png, const char* type);
