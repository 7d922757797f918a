// Plain uncompressed 24-bit BMP files (BITMAPINFOHEADER, bottom-up rows
// padded to four bytes), the form the game's image loader reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "art/raster.h"

// The whole file in memory.
std::vector<uint8_t> EncodeBmp(const Image& image);
// Writes the file; false when it cannot be written completely.
bool WriteBmp(const std::string& path, const Image& image);
