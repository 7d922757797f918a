// The 49 bitmaps of the game, loaded once into the image tables of the state.
#pragma once

constexpr int GameImageCount = 49;

// Path of image i (0..48) in load order, as passed to the kit.
const char* GameImagePath(int index);

void LoadImages();  // the first call loads all 49; later calls do nothing
