/*
 * Ties each bitmap path to the function that draws it and writes the whole set to disk. WriteArt
 * walks the table in order: for each row it makes the parent folder, calls the row's draw function
 * and hands the resulting Image to WriteBmp. ArtFiles exposes the same table read-only, so a
 * caller sees exactly the paths, kinds and pictures that WriteArt uses. Nothing is drawn until a
 * row's draw is called, and no picture is kept from one row to the next, so memory holds one at a
 * time.
 */
#include "art/catalogue.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "art/bmp.h"
#include "art/pictures.h"

namespace {

using K = ArtKind;
using S = Scene;

// The lambdas capture nothing, which lets them convert to the plain function pointer in ArtFile
// and keeps the table constexpr. The item numbers don't follow the order of the rows, so they
// can't be read off a row's position: cut_wod.bmp is the third icon listed but draws item 5.
constexpr ArtFile kFiles[] = {
    {"system/base.bmp", K::Tile, [] { return TileImage(S::Ground); }},
    {"system/mt/0.bmp", K::Tile, [] { return TileImage(S::Mountain); }},
    {"system/des/0.bmp", K::Tile, [] { return TileImage(S::Desert); }},
    {"system/wat/0.bmp", K::Tile, [] { return TileImage(S::Water); }},
    {"system/tre/0.bmp", K::Tile, [] { return TileImage(S::Tree); }},
    {"system/fal/0.bmp", K::Tile, [] { return TileImage(S::Waterfall); }},
    {"system/wet/0.bmp", K::Tile, [] { return TileImage(S::Wetland); }},
    {"system/fore/0.bmp", K::Tile, [] { return TileImage(S::Forest); }},
    {"system/vil/0.bmp", K::Tile, [] { return TileImage(S::Village); }},
    {"system/tow/0.bmp", K::Tile, [] { return TileImage(S::Town); }},
    {"system/cit/0.bmp", K::Tile, [] { return TileImage(S::City); }},
    {"system/cal/fir.bmp", K::Tile, [] { return TileImage(S::Fire); }},
    {"system/cal/flu.bmp", K::Tile, [] { return TileImage(S::Flood); }},
    {"system/cal/bre.bmp", K::Tile, [] { return TileImage(S::Collapse); }},
    {"system/cal/typ.bmp", K::Tile, [] { return TileImage(S::Typhoon); }},
    {"system/cal/dry.bmp", K::Tile, [] { return TileImage(S::Drought); }},
    {"system/mtw/0.bmp", K::Tile, [] { return TileImage(S::WoodedMountain); }},
    {"system/card/rev.bmp", K::Card, [] { return CardBackImage(); }},
    {"system/card/mt.bmp", K::Card, [] { return CardImage(S::Mountain); }},
    {"system/card/des.bmp", K::Card, [] { return CardImage(S::Desert); }},
    {"system/card/water.bmp", K::Card, [] { return CardImage(S::Water); }},
    {"system/card/tre.bmp", K::Card, [] { return CardImage(S::Tree); }},
    {"system/card/fal.bmp", K::Card, [] { return CardImage(S::Waterfall); }},
    {"system/card/wet.bmp", K::Card, [] { return CardImage(S::Wetland); }},
    {"system/card/fore.bmp", K::Card, [] { return CardImage(S::Forest); }},
    {"system/card/vil.bmp", K::Card, [] { return CardImage(S::Village); }},
    {"system/card/tow.bmp", K::Card, [] { return CardImage(S::Town); }},
    {"system/card/cit.bmp", K::Card, [] { return CardImage(S::City); }},
    {"system/card/fir.bmp", K::Card, [] { return CardImage(S::Fire); }},
    {"system/card/flu.bmp", K::Card, [] { return CardImage(S::Flood); }},
    {"system/card/bre.bmp", K::Card, [] { return CardImage(S::Collapse); }},
    {"system/card/typ.bmp", K::Card, [] { return CardImage(S::Typhoon); }},
    {"system/card/dry.bmp", K::Card, [] { return CardImage(S::Drought); }},
    {"system/att/cut_mt.bmp", K::ItemIcon, [] { return ItemIconImage(0); }},
    {"system/att/cut_wat.bmp", K::ItemIcon, [] { return ItemIconImage(1); }},
    {"system/att/cut_wod.bmp", K::ItemIcon, [] { return ItemIconImage(5); }},
    {"system/att/cut_des.bmp", K::ItemIcon, [] { return ItemIconImage(9); }},
    {"system/att/time_10.bmp", K::ItemIcon, [] { return ItemIconImage(2); }},
    {"system/att/time_20.bmp", K::ItemIcon, [] { return ItemIconImage(6); }},
    {"system/att/stop_5.bmp", K::ItemIcon, [] { return ItemIconImage(8); }},
    {"system/att/hand_plus.bmp", K::ItemIcon, [] { return ItemIconImage(3); }},
    {"system/att/hand_minus.bmp", K::ItemIcon, [] { return ItemIconImage(4); }},
    {"system/att/panic.bmp", K::ItemIcon, [] { return ItemIconImage(7); }},
    {"system/cur/RedFField.bmp", K::FieldCursor, [] { return FieldFrameImage(CursorColour::Red); }},
    {"system/cur/RedBField.bmp", K::FieldCursor, [] { return FieldFillImage(CursorColour::Red); }},
    {"system/cur/RedFHand.bmp", K::HandCursor, [] { return HandFrameImage(CursorColour::Red); }},
    {"system/cur/BlueFField.bmp", K::FieldCursor,
     [] { return FieldFrameImage(CursorColour::Blue); }},
    {"system/cur/BlueBField.bmp", K::FieldCursor,
     [] { return FieldFillImage(CursorColour::Blue); }},
    {"system/cur/BlueFHand.bmp", K::HandCursor, [] { return HandFrameImage(CursorColour::Blue); }},
    {"padwright.bmp", K::ToolIcon, [] { return ToolIconImage(); }},
};

}  // namespace

// The span points at static storage, so it stays valid for the whole run.
std::span<const ArtFile> ArtFiles() {
  return kFiles;
}

int WriteArt(const std::string& runFolder) {
  namespace fs = std::filesystem;
  int failures = 0;
  // A failed file is reported and counted but doesn't stop the loop, so one run names every file
  // that can't be written.
  for (const ArtFile& file : kFiles) {
    const fs::path path = fs::path(runFolder) / file.path;
    std::error_code error;
    // This overload reports failure through error instead of throwing. A folder that already
    // exists is no error, which matters because many rows share one.
    fs::create_directories(path.parent_path(), error);
    // When the folder can't be made, || skips both the drawing and the write.
    if (error || !WriteBmp(path.string(), file.draw())) {
      std::fprintf(stderr, "veltrane-art: cannot write %s\n", path.c_str());
      ++failures;
    }
  }
  return failures;
}
