#include "game/title.h"

// The program takes no settings from its command line.
int main() {
  return VeltraneMain();
}
