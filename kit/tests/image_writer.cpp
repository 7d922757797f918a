/*
 * Turns an in-memory picture into the bytes of a BMP, PNG or JPEG file. BMP files are built by
 * hand from the little-endian Put helpers, while PNG goes through SDL_image and JPEG through
 * libjpeg. The palette forms of BMP and PNG share one path: a palette is gathered from the picture
 * first, then each pixel is looked up in it. The encoders keep no state between calls and index
 * the pixels without checking, so a picture must hold width times height values. A separate walker
 * finds chunks in finished PNG bytes, so that tests can damage them at a known place.
 */
#include "kit/tests/image_writer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
// libjpeg's header needs size_t and FILE first.
#include <cstdio>
#include <jpeglib.h>

#include <cstdlib>
#include <cstring>

namespace {

// Appends the low byte first, as BMP stores its numbers: 0x0102 becomes 02 01. Bits above the
// sixteenth are dropped.
void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8 & 0xFF));
}

// Low half first, so 0x11223344 becomes 44 33 22 11. A negative int passed in arrives in two's
// complement, which is how a top-down height is stored.
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

uint32_t Red(uint32_t p) {
  return p >> 16 & 0xFF;
}
uint32_t Green(uint32_t p) {
  return p >> 8 & 0xFF;
}
uint32_t Blue(uint32_t p) {
  return p & 0xFF;
}

// The picture's first distinct colours, at most `size`; a later colour maps
// to the nearest of them.
struct Palette {
  std::vector<uint32_t> colours;
  // Takes the entry with the smallest squared RGB distance. The strict comparison keeps the lower
  // index on a tie: between 0x000000 and 0x020000, the colour 0x010000 gets index 0. An exact
  // match has distance 0 and cannot be displaced.
  int IndexOf(uint32_t p) const {
    int best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < colours.size(); ++i) {
      // The channels are unsigned; widening to a 64-bit long first lets 0 - 255 give -255 instead
      // of wrapping round.
      const long dr = static_cast<long>(Red(p)) - Red(colours[i]);
      const long dg = static_cast<long>(Green(p)) - Green(colours[i]);
      const long db = static_cast<long>(Blue(p)) - Blue(colours[i]);
      const long distance = dr * dr + dg * dg + db * db;
      if (bestDistance < 0 || distance < bestDistance)
        best = static_cast<int>(i), bestDistance = distance;
    }
    return best;
  }
};

// Searches the colours found so far for each pixel, so entries keep the order of first appearance
// and hold no duplicates.
Palette MakePalette(const TestPicture& picture, size_t size) {
  Palette palette;
  for (uint32_t p : picture.pixels) {
    // Tested before the pixel is looked at, so a size of 0 takes no colour from the picture.
    if (palette.colours.size() == size) break;
    bool known = false;
    for (uint32_t c : palette.colours) known = known || c == p;
    if (!known) palette.colours.push_back(p);
  }
  // An empty picture or a size of 0 still gets one black entry, so index 0, which IndexOf falls
  // back to, exists.
  if (palette.colours.empty()) palette.colours.push_back(0);
  return palette;
}

// Row y of the file (bottom-up unless top-down) as pixel indexes or values.
uint32_t At(const TestPicture& picture, int x, int fileRow, bool topDown) {
  // With a height of 3, bottom-up file row 0 comes from picture row 2 and file row 2 from picture
  // row 0.
  const int y = topDown ? fileRow : picture.height - 1 - fileRow;
  return picture.pixels[static_cast<size_t>(y) * picture.width + x];
}

// Counts from the row's own start, not from the start of the string. Five 24-bit pixels take 15
// bytes and get one zero; a row that is already a multiple of four gets none.
void PadRow(std::string& out, size_t rowStart) {
  while ((out.size() - rowStart) % 4 != 0) out.push_back(0);
}

// One RLE8 or RLE4 row: runs of one index (RLE4 repeats its nibble), then
// the end of the line.
void RleRow(std::string& out, const std::vector<int>& row, bool four) {
  size_t x = 0;
  while (x < row.size()) {
    // The count is one byte, so a run stops at 255 and a longer one goes on in the next pair. It
    // is at least 1, because a count of 0 would start an escape code.
    size_t run = 1;
    while (x + run < row.size() && row[x + run] == row[x] && run < 255) ++run;
    out.push_back(static_cast<char>(run));
    // An RLE4 count is in pixels, which take the high and low nibble in turn. With index 5 in both
    // (0x55), odd and even runs come out alike.
    out.push_back(static_cast<char>(four ? (row[x] << 4 | row[x]) : row[x]));
    x += run;
  }
  out.push_back(0);
  out.push_back(0);
}

}  // namespace

const char* BitmapFormName(BitmapForm form) {
  switch (form) {
    case BitmapForm::Rgb24:
      return "rgb24";
    case BitmapForm::Rgb24TopDown:
      return "rgb24-topdown";
    case BitmapForm::Rgb32:
      return "rgb32";
    case BitmapForm::Rgb16:
      return "rgb16";
    case BitmapForm::Masks16:
      return "masks16";
    case BitmapForm::Masks32:
      return "masks32";
    case BitmapForm::Palette1:
      return "palette1";
    case BitmapForm::Palette4:
      return "palette4";
    case BitmapForm::Palette8:
      return "palette8";
    case BitmapForm::Rle4:
      return "rle4";
    case BitmapForm::Rle8:
      return "rle8";
    case BitmapForm::Core24:
      return "core24";
    case BitmapForm::Core8:
      return "core8";
  }
  return "?";
}

// The info header with its palette and the pixel rows are built as separate strings, because the
// 14-byte file header in front of them needs both lengths.
std::string EncodeBitmap(const TestPicture& picture, BitmapForm form) {
  using F = BitmapForm;
  const bool core = form == F::Core24 || form == F::Core8;
  const bool topDown = form == F::Rgb24TopDown;
  int bits = 24;
  // The format's own numbers: 0 is uncompressed, 1 RLE8, 2 RLE4 and 3 colour masks.
  uint32_t compression = 0;
  switch (form) {
    case F::Rgb32:
      bits = 32;
      break;
    case F::Rgb16:
      bits = 16;
      break;
    case F::Masks16:
      bits = 16, compression = 3;
      break;
    case F::Masks32:
      bits = 32, compression = 3;
      break;
    case F::Palette1:
      bits = 1;
      break;
    case F::Palette4:
      bits = 4;
      break;
    case F::Palette8:
    case F::Core8:
      bits = 8;
      break;
    case F::Rle4:
      bits = 4, compression = 2;
      break;
    case F::Rle8:
      bits = 8, compression = 1;
      break;
    default:
      break;
  }
  const uint32_t infoSize = core ? 12 : form == F::Masks32 ? 108 : 40;
  const bool indexed = bits <= 8;
  // The limit is what an index can address: 2, 16 or 256 colours for 1, 4 or 8 bits. The other
  // forms get a one-entry palette that is not written.
  const Palette palette = MakePalette(picture, indexed ? size_t{1} << bits : 0);

  std::string info;
  Put32(info, infoSize);
  if (core) {
    Put16(info, picture.width);
    Put16(info, picture.height);
    Put16(info, 1);
    Put16(info, bits);
  } else {
    Put32(info, picture.width);
    // A negative height tells the reader that the first stored row is the top one; At is given the
    // same flag, and the two must agree.
    Put32(info, topDown ? -picture.height : picture.height);
    Put16(info, 1);
    Put16(info, bits);
    Put32(info, compression);
    Put32(info, 0);  // size of the pixel data: filled in below
    Put32(info, 2835);
    Put32(info, 2835);
    // Only the colours found are written, so the count must say how many; a reader would otherwise
    // expect the full 16 or 256.
    Put32(info, indexed ? static_cast<uint32_t>(palette.colours.size()) : 0);
    Put32(info, 0);
    if (form == F::Masks32) {  // red, green, blue, alpha masks in an unusual order
      Put32(info, 0x0000FF00);
      Put32(info, 0x00FF0000);
      Put32(info, 0xFF000000);
      Put32(info, 0x000000FF);
      // The 40-byte part and four masks make 56 bytes; 52 zeros complete the version 4 header.
      info.append(108 - info.size(), '\0');
    }
  }
  // These masks follow the 40-byte header and are not counted in its size, but they do count
  // towards the pixel offset, which becomes 14 + 52 = 66.
  if (form == F::Masks16) {
    Put32(info, 0xF800);
    Put32(info, 0x07E0);
    Put32(info, 0x001F);
  }
  if (indexed) {
    for (uint32_t c : palette.colours) {
      info.push_back(static_cast<char>(Blue(c)));
      info.push_back(static_cast<char>(Green(c)));
      info.push_back(static_cast<char>(Red(c)));
      if (!core) info.push_back(0);
    }
    // A core header has no colour count: its palette is always whole.
    if (core) info.append(((size_t{1} << bits) - palette.colours.size()) * 3, '\0');
  }

  std::string pixels;
  for (int row = 0; row < picture.height; ++row) {
    const size_t start = pixels.size();
    if (compression == 1 || compression == 2) {
      std::vector<int> indexes;
      for (int x = 0; x < picture.width; ++x)
        indexes.push_back(palette.IndexOf(At(picture, x, row, false)));
      RleRow(pixels, indexes, compression == 2);
      // Coded rows end with their own mark, so they skip the padding below.
      continue;
    }
    // Pixels enter from the right, so the first ends in the highest bits. For 1-bit indexes 0 1 1
    // 0 1 1 0 1 1 the first eight give 0x6D, and the ninth is shifted up to 0x80 after the loop.
    uint32_t bitBuffer = 0;
    int bitCount = 0;
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t p = At(picture, x, row, topDown);
      if (indexed) {
        bitBuffer = bitBuffer << bits | palette.IndexOf(p);
        bitCount += bits;
        if (bitCount == 8)
          pixels.push_back(static_cast<char>(bitBuffer)), bitBuffer = 0, bitCount = 0;
      } else if (bits == 16) {
        // Yellow, 0xFFFF00, becomes 0xFFE0 as 5-6-5 and 0x7FE0 as 5-5-5, where the top bit stays
        // clear.
        Put16(pixels, form == F::Masks16
                          ? (Red(p) >> 3) << 11 | (Green(p) >> 2) << 5 | Blue(p) >> 3
                          : (Red(p) >> 3) << 10 | (Green(p) >> 3) << 5 | Blue(p) >> 3);
      } else if (form == F::Masks32) {
        // Must agree with the masks in the header: 0x112233 is stored as the value 0x332211FF,
        // whose low byte is full alpha.
        Put32(pixels, Red(p) << 8 | Green(p) << 16 | Blue(p) << 24 | 0xFF);
      } else {
        pixels.push_back(static_cast<char>(Blue(p)));
        pixels.push_back(static_cast<char>(Green(p)));
        pixels.push_back(static_cast<char>(Red(p)));
        if (bits == 32) pixels.push_back(0);
      }
    }
    if (bitCount > 0) pixels.push_back(static_cast<char>(bitBuffer << (8 - bitCount)));
    PadRow(pixels, start);
  }
  if (compression == 1 || compression == 2) {
    pixels.push_back(0);
    pixels.push_back(1);  // end of the bitmap
  }

  std::string file = "BM";
  const uint32_t offset = static_cast<uint32_t>(14 + info.size());
  Put32(file, static_cast<uint32_t>(offset + pixels.size()));
  Put32(file, 0);
  Put32(file, offset);
  if (!core) {
    const uint32_t size = static_cast<uint32_t>(pixels.size());
    // Byte 20 of the info header is the pixel data size, left at zero until the rows were built.
    // Core headers have no such field.
    std::memcpy(&info[20], &size, 4);
  }
  return file + info + pixels;
}

std::string EncodePng(const TestPicture& picture, PngForm form) {
  SDL_Surface* surface = nullptr;
  if (form == PngForm::Palette) {
    surface =
        SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 8, SDL_PIXELFORMAT_INDEX8);
    if (!surface) return "";
    const Palette palette = MakePalette(picture, 256);
    for (size_t i = 0; i < palette.colours.size(); ++i) {
      const SDL_Color c = {static_cast<Uint8>(Red(palette.colours[i])),
                           static_cast<Uint8>(Green(palette.colours[i])),
                           static_cast<Uint8>(Blue(palette.colours[i])), 255};
      // Entries past the picture's colours keep what SDL put there; no pixel refers to them.
      SDL_SetPaletteColors(surface->format->palette, &c, static_cast<int>(i), 1);
    }
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        static_cast<uint8_t*>(surface->pixels)[y * surface->pitch + x] =
            static_cast<uint8_t>(palette.IndexOf(picture.pixels[y * picture.width + x]));
  } else {
    // Both formats use four bytes per pixel, so one loop fills either. The picture's top byte is
    // 0, which would mean transparent in the alpha form, hence the 0xFF000000 set on every pixel.
    const Uint32 format = form == PngForm::Rgba ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888;
    surface = SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 32, format);
    if (!surface) return "";
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                    y * surface->pitch)[x] =
            picture.pixels[y * picture.width + x] | 0xFF000000u;
  }
  // The memory stream cannot grow, so the buffer is sized for the worst case: more than four raw
  // bytes per pixel plus 64 KiB for headers and chunks.
  std::vector<char> buffer(static_cast<size_t>(picture.width) * picture.height * 5 + 65536);
  SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
  // The 0 keeps the stream open after saving, because its position is the only record of the
  // file's length and must be read before the close.
  const bool saved = rw && IMG_SavePNG_RW(surface, rw, 0) == 0;
  const Sint64 length = rw ? SDL_RWtell(rw) : 0;
  if (rw) SDL_RWclose(rw);
  SDL_FreeSurface(surface);
  return saved && length > 0 ? std::string(buffer.data(), static_cast<size_t>(length)) : "";
}

std::string EncodeJpeg(const TestPicture& picture, JpegForm form) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  // The error handler goes in before the compressor is created, since creation may already report
  // through it. The standard handler exits the process on a fatal error, so a failure does not
  // come back as an empty string.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  // With a null pointer libjpeg allocates the buffer itself and grows it; the caller must free it.
  jpeg_mem_dest(&cinfo, &out, &outSize);
  const bool grey = form == JpegForm::Grey;
  cinfo.image_width = picture.width;
  cinfo.image_height = picture.height;
  cinfo.input_components = grey ? 1 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on the colour space set above and would overwrite quality and progression
  // if called after them.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  if (form == JpegForm::Progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(picture.width) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t p = picture.pixels[cinfo.next_scanline * picture.width + x];
      if (grey) {
        // The weights add up to 100, so white stays 255; 0x4080C0 gives 11584 / 100 = 115.
        row[x] = static_cast<JSAMPLE>((Red(p) * 30 + Green(p) * 59 + Blue(p) * 11) / 100);
      } else {
        row[x * 3] = static_cast<JSAMPLE>(Red(p));
        row[x * 3 + 1] = static_cast<JSAMPLE>(Green(p));
        row[x * 3 + 2] = static_cast<JSAMPLE>(Blue(p));
      }
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  // Finishing flushes the last bytes and sets the buffer's final address and size, so the copy has
  // to come after it.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string file(reinterpret_cast<char*>(out), outSize);
  std::free(out);
  return file;
}

// Starts behind the 8-byte signature and gives the offset of the chunk's length field, not of its
// type. A header chunk at 8 with 13 data bytes puts the next chunk at 8 + 12 + 13 = 33.
size_t PngChunkOffset(const std::string& png, const char* type) {
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const auto* p = reinterpret_cast<const uint8_t*>(png.data() + at);
    const uint32_t length = static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    if (std::memcmp(p + 4, type, 4) == 0) return at;
    at += 12 + size_t{length};
  }
  return std::string::npos;
}
