/*
 * Turns an Image, held as top-down RGB rows, into the bytes of a BMP file: EncodeBmp builds
 * headers and pixels in one buffer through the little-endian Put16 and Put32, and WriteBmp sends
 * that buffer to disk.
 */
#include "art/bmp.h"

#include <cstdio>

static void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}

static void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

std::vector<uint8_t> EncodeBmp(const Image& image) {
  // Rows are padded up to a multiple of four bytes: a 5-pixel row holds 15 bytes, and (15 + 3) &
  // ~3 gives 16.
  const uint32_t rowBytes = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
  const uint32_t pixelBytes = rowBytes * image.height;
  const uint32_t headerBytes = 14 + 40;
  std::vector<uint8_t> out;
  out.reserve(headerBytes + pixelBytes);
  // File header.
  out.push_back('B');
  out.push_back('M');
  Put32(out, headerBytes + pixelBytes);
  Put32(out, 0);
  Put32(out, headerBytes);
  // BITMAPINFOHEADER: positive height = bottom-up rows, 1 plane, 24 bits, no compression.
  Put32(out, 40);
  Put32(out, image.width);
  Put32(out, image.height);
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, pixelBytes);
  Put32(out, 2835);  // 72 dots per inch
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = image.height - 1; y >= 0; --y) {
    const uint8_t* row = &image.rgb[static_cast<size_t>(y) * image.width * 3];
    for (int x = 0; x < image.width; ++x) {
      // BMP stores a pixel as blue, green, red, the reverse of Image::rgb.
      out.push_back(row[x * 3 + 2]);
      out.push_back(row[x * 3 + 1]);
      out.push_back(row[x * 3 + 0]);
    }
    for (uint32_t pad = image.width * 3; pad < rowBytes; ++pad) out.push_back(0);
  }
  return out;
}

bool WriteBmp(const std::string& path, const Image& image) {
  const std::vector<uint8_t> bytes = EncodeBmp(image);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that it runs even after a short write; it also flushes, so its own
  // failure counts as a failed write.
  return std::fclose(file) == 0 && written;
}
