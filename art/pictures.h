// The game's pictures: field tiles (64x48, the cell's 64x32 diamond in the
// bottom 32 rows, features rising above it), cards (44x64), shop item icons
// (32x32), the cursors and the key-binding tool's icon.
#pragma once

#include "art/raster.h"

constexpr int kTileWidth = 64;
constexpr int kTileHeight = 48;
constexpr int kDiamondTop = kTileHeight - 32;  // first row of the diamond
constexpr int kCardWidth = 44;
constexpr int kCardHeight = 64;
constexpr int kIconSize = 32;
constexpr int kToolIconSize = 32;

// What a field cell shows: the terrain types and the five calamities.
enum class Scene {
  Ground,
  Mountain,
  Desert,
  Water,
  Tree,
  Waterfall,
  Wetland,
  Forest,
  Village,
  Town,
  City,
  WoodedMountain,
  Fire,
  Flood,
  Collapse,
  Typhoon,
  Drought,
};

// True for pixel (x, y) of a tile that lies in the cell's diamond (tested at
// the pixel's centre, so neighbouring cells share no pixel and leave no gap).
bool InDiamond(int x, int y);

// Draws the scene in tile coordinates (0..64 x 0..48) under the canvas's
// transform, so cards can show the same picture.
void DrawScene(Canvas& canvas, Scene scene);

Image TileImage(Scene scene);
Image CardImage(Scene scene);
Image CardBackImage();
// The shop item icon of ShopItem index 0..9.
Image ItemIconImage(int item);

enum class CursorColour { Red, Blue };
Image FieldFrameImage(CursorColour colour);
Image FieldFillImage(CursorColour colour);
Image HandFrameImage(CursorColour colour);
Image ToolIconImage();
