// Every file the art program writes, relative to the run folder: the game's
// 49 bitmaps under system/ (in the order the game loads them) and the
// key-binding tool's icon.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "art/raster.h"

enum class ArtKind { Tile, Card, ItemIcon, FieldCursor, HandCursor, ToolIcon };

struct ArtFile {
  const char* path;
  ArtKind kind;
  Image (*draw)();
};

std::span<const ArtFile> ArtFiles();

// Draws every file into runFolder, making the folders it needs. Returns the
// number of files that could not be written (0 on success).
int WriteArt(const std::string& runFolder);
