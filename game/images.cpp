/*
 * Loads the game's bitmaps once and files their handles in the shared image arrays. A fixed table
 * pairs each path with a group and an index; HandleSlot turns that pair into the address of one
 * array entry, and LoadImages stores the handle there. GameImagePath gives out the same paths by
 * load position.
 */
#include "game/images.h"

#include "game/state.h"
#include "kit/kit.h"

namespace {

// Where the handle of each file goes: a group and an index within it.
enum ImageGroup { TileGroup, CalamityGroup, CardGroup, ItemGroup, CursorGroup };

// The index is a value from the enum that belongs to the group, so one value can occur in several
// groups: Empty stands for base.bmp among the tiles and rev.bmp among the cards.
struct ImageFile {
  const char* path;
  ImageGroup group;
  int index;
};

// The 49 files in load order.
const ImageFile ImageFiles[GameImageCount] = {
    {"system\\base.bmp", TileGroup, Empty},
    {"system\\mt\\0.bmp", TileGroup, Mountain},
    {"system\\des\\0.bmp", TileGroup, Desert},
    {"system\\wat\\0.bmp", TileGroup, Water},
    {"system\\tre\\0.bmp", TileGroup, Tree},
    {"system\\fal\\0.bmp", TileGroup, Waterfall},
    {"system\\wet\\0.bmp", TileGroup, Wetland},
    {"system\\fore\\0.bmp", TileGroup, Forest},
    {"system\\vil\\0.bmp", TileGroup, Village},
    {"system\\tow\\0.bmp", TileGroup, Town},
    {"system\\cit\\0.bmp", TileGroup, City},
    {"system\\cal\\fir.bmp", CalamityGroup, FireCalamity},
    {"system\\cal\\flu.bmp", CalamityGroup, FloodCalamity},
    {"system\\cal\\bre.bmp", CalamityGroup, CollapseCalamity},
    {"system\\cal\\typ.bmp", CalamityGroup, TyphoonCalamity},
    {"system\\cal\\dry.bmp", CalamityGroup, DroughtCalamity},
    {"system\\mtw\\0.bmp", TileGroup, WoodedMountain},
    {"system\\card\\rev.bmp", CardGroup, Empty},
    {"system\\card\\mt.bmp", CardGroup, Mountain},
    {"system\\card\\des.bmp", CardGroup, Desert},
    {"system\\card\\water.bmp", CardGroup, Water},
    {"system\\card\\tre.bmp", CardGroup, Tree},
    {"system\\card\\fal.bmp", CardGroup, Waterfall},
    {"system\\card\\wet.bmp", CardGroup, Wetland},
    {"system\\card\\fore.bmp", CardGroup, Forest},
    {"system\\card\\vil.bmp", CardGroup, Village},
    {"system\\card\\tow.bmp", CardGroup, Town},
    {"system\\card\\cit.bmp", CardGroup, City},
    {"system\\card\\fir.bmp", CardGroup, Fire},
    {"system\\card\\flu.bmp", CardGroup, Flood},
    {"system\\card\\bre.bmp", CardGroup, Collapse},
    {"system\\card\\typ.bmp", CardGroup, Typhoon},
    {"system\\card\\dry.bmp", CardGroup, Drought},
    {"system\\att\\cut_mt.bmp", ItemGroup, cut_mt},
    {"system\\att\\cut_wat.bmp", ItemGroup, cut_wat},
    {"system\\att\\cut_wod.bmp", ItemGroup, cut_wod},
    {"system\\att\\cut_des.bmp", ItemGroup, cut_des},
    {"system\\att\\time_10.bmp", ItemGroup, time_10},
    {"system\\att\\time_20.bmp", ItemGroup, time_20},
    {"system\\att\\stop_5.bmp", ItemGroup, stop_5},
    {"system\\att\\hand_plus.bmp", ItemGroup, hand_plus},
    {"system\\att\\hand_minus.bmp", ItemGroup, hand_minus},
    {"system\\att\\panic.bmp", ItemGroup, panic},
    {"system\\cur\\RedFField.bmp", CursorGroup, RedFField},
    {"system\\cur\\RedBField.bmp", CursorGroup, RedBField},
    {"system\\cur\\RedFHand.bmp", CursorGroup, RedFHand},
    {"system\\cur\\BlueFField.bmp", CursorGroup, BlueFField},
    {"system\\cur\\BlueBField.bmp", CursorGroup, BlueBField},
    {"system\\cur\\BlueFHand.bmp", CursorGroup, BlueFHand},
};

// A new group needs its own case here: LoadImages writes through the result without testing it, so
// no table entry may lead to nullptr.
int32_t* HandleSlot(const ImageFile& file) {
  switch (file.group) {
    case TileGroup:
      return &tileImages[file.index];
    case CalamityGroup:
      return &calamityImages[file.index];
    case CardGroup:
      return &cardImages[file.index];
    case ItemGroup:
      return &itemIcons[file.index];
    case CursorGroup:
      return &cursorImages[file.index];
  }
  return nullptr;
}

}  // namespace

// index is the load position, not a card type: 17 gives the path of rev.bmp, because the 17 files
// before it take 0 to 16. The result points to a string literal, so the caller must not free it;
// outside 0 to 48 it is nullptr.
const char* GameImagePath(int index) {
  if (index < 0 || index >= GameImageCount) return nullptr;
  return ImageFiles[index].path;
}

void LoadImages() {
  if (imagesLoaded == 1) return;
  // Each handle is stored as it comes, failure (-1) included. The 49 loads
  // and their mask probes are one batch.
  BeginLoadBatch();
  for (const ImageFile& file : ImageFiles) *HandleSlot(file) = LoadImageFile(file.path, 1);
  EndLoadBatch();
  // Set even when some loads failed, so a handle of -1 stays and later calls do not try that file
  // again while the flag is 1.
  imagesLoaded = 1;
}
