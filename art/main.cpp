// Draws the game's bitmaps and the key-binding tool's icon into the run
// folder given as the only argument.

#include <cstdio>

#include "art/catalogue.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: veltrane-art RUN_FOLDER\n");
    return 2;
  }
  return WriteArt(argv[1]) == 0 ? 0 : 1;
}
