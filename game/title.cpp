/*
 * Starts the kit, loads the key bindings and the ranking, and loops over the title until the
 * window closes or Escape is pressed. Each pass draws, then takes input from both players, then
 * presents; a whole game or the ranking runs inside the input step. The mode lives in the shared
 * twoPlayers and variant, which the drawing step also corrects. The landscape is drawn once into
 * snapshotImage, which must exist first, and each pass lays the labels over it.
 */
#include "game/title.h"

#include "game/bindings.h"
#include "game/images.h"
#include "game/loop.h"
#include "game/ranking.h"
#include "game/state.h"
#include "kit/kit.h"

namespace {

constexpr int16_t ModeCooldownPasses = 20;
constexpr int TitleWaitMs = 16;

// The title's menu selection (0 play, 1 ranking) lives in player 1's hand cursor.
int16_t& MenuSelection() {
  return players[0].handCursor;
}

void DrawTitlePass() {
  const uint32_t white = MakeColorValue(255, 255, 255);
  const uint32_t black = MakeColorValue(0, 0, 0);
  ClearDrawTarget();
  DrawImage(0, 0, snapshotImage, 0);
  if (twoPlayers == 0) {
    DrawTextAt(300, 400, variant == Solitaire ? "一人　ソリティア風" : "一人　とこぬゆ風", white,
               black);
    if (MenuSelection() == 1) DrawTextAt(400, 432, "ランキング", white, black);
  } else {
    // ModeUp enters Versus with variant still Solitaire. Without this line the next Up would take
    // its Solitaire branch again and never leave Versus.
    variant = Endless;
    MenuSelection() = 0;
    DrawTextAt(400, 400, "二人対戦", white, black);
  }
}

// Up: Solitaire -> Versus -> Endless -> Solitaire.
void ModeUp() {
  MenuSelection() = 0;
  if (variant == Solitaire) {
    twoPlayers = 1;
  } else if (twoPlayers == 1) {
    twoPlayers = 0;
  } else {
    variant = Solitaire;
  }
}

// Down: Solitaire -> Endless -> Versus -> Solitaire.
void ModeDown() {
  MenuSelection() = 0;
  if (variant == Solitaire) {
    variant = Endless;
  } else if (twoPlayers == 0) {
    twoPlayers = 1;
  } else {
    // Versus is left straight for Solitaire here, so both variables have to change.
    variant = Solitaire;
    twoPlayers = 0;
  }
}

// One player's title input. Each test needs the cooldown below 1 at that moment,
// so a mode change blocks the later tests of the same pass.
void HandleTitleInput(int16_t player) {
  currentPlayer = player;
  const int32_t bits = ReadPlayerActions(player);
  lastActions = bits;
  PlayerState& record = players[player];
  if (record.cooldown < 1 && (bits & ActionUp)) {
    ModeUp();
    record.cooldown = ModeCooldownPasses;
  }
  if (record.cooldown < 1 && (bits & ActionDown)) {
    ModeDown();
    record.cooldown = ModeCooldownPasses;
  }
  if (record.cooldown < 1 && (bits & ActionLeft) && twoPlayers == 0) MenuSelection() = 0;
  if (record.cooldown < 1 && (bits & ActionRight) && twoPlayers == 0) MenuSelection() = 1;
  if (record.cooldown < 1 && (bits & ActionButtonA)) {
    if (MenuSelection() == 0) {
      RunGameSession();
      BuildTitleBackdrop();
      // The selection shares its storage with the game's hand cursor, which may have moved during
      // play.
      MenuSelection() = 0;
    } else {
      ShowRanking();
    }
    // The game walks currentPlayer itself; the pass goes on with this player.
    currentPlayer = player;
  }
  // Stops at 0. A mode change sets 20, which is 19 after this line, so a held key changes the mode
  // again exactly 20 passes later.
  record.cooldown = record.cooldown - 1 < 0 ? 0 : record.cooldown - 1;
}

}  // namespace

void DrawTitleFrame() {
  DrawTitlePass();
}

void BuildTitleBackdrop() {
  SetDrawTarget(KitBackBuffer);
  ClearDrawTarget();
  CopyFrame();
  const int32_t firstDraw[10] = {
      tileImages[Empty],     tileImages[Mountain],       tileImages[Water],  tileImages[Tree],
      tileImages[Waterfall], tileImages[Wetland],        tileImages[Forest], tileImages[Village],
      tileImages[Town],      tileImages[WoodedMountain],
  };
  const int32_t secondDraw[7] = {
      calamityImages[FireCalamity],
      calamityImages[FloodCalamity],
      calamityImages[CollapseCalamity],
      calamityImages[TyphoonCalamity],
      calamityImages[DroughtCalamity],
      tileImages[City],
      tileImages[Desert],
  };
  for (int row = -3; row <= 27; ++row) {
    // Odd rows are shifted by half of the 64 pixel step: column 0 lies at x 32 in row -1, at -32
    // in row 1 and at 0 in row 2.
    const int r = row % 2;  // takes the sign of row: -1 for rows -3 and -1
    for (int column = -1; column <= 10; ++column) {
      // The bound itself can come up: 0 to 9 pick from firstDraw, and 10 leads to a second draw of
      // 0 to 6 for the seven images of secondDraw. Resizing a table means changing its bound.
      const int v = RandomUpTo(10);
      const int32_t image = v < 10 ? firstDraw[v] : secondDraw[RandomUpTo(6)];
      DrawImage(32 * (2 * column - r), 16 * row, image, 1);
    }
  }
  SetBlendMode(1, 128);
  DrawRectangle(0, 0, KitScreenWidth, KitScreenHeight, MakeColorValue(0, 0, 0), 1);
  SetBlendMode(0, 255);
  SetDefaultFontSize(96);
  SetDefaultFontThickness(9);
  SetDefaultFontType(3);
  DrawTextAt(36, 36, "Veltrane", MakeColorValue(0, 0, 255), MakeColorValue(255, 255, 255));
  // The labels of the title and the ranking table use this font.
  SetDefaultFontSize(32);
  SetDefaultFontThickness(6);
  // Comes after the darkening and the name, so that both are part of the stored picture.
  CaptureDrawTarget(0, 0, KitScreenWidth, KitScreenHeight, snapshotImage, 1);
  CopyFrame();
}

int RunTitleScreen() {
  LoadImages();
  BuildTitleBackdrop();
  BuildTitleBackdrop();
  for (;;) {
    DrawTitlePass();
    HandleTitleInput(0);
    HandleTitleInput(1);
    CopyFrame();
    WaitMilliseconds(TitleWaitMs);
    if (ProcessMessage() == -1) return -1;
    // EndProgram does not return to VeltraneMain, so the kit is ended here first.
    if (IsKeyDown(KitEscapeScanCode) == 1) {
      EndKit();
      EndProgram(0);
    }
  }
}

int VeltraneMain() {
  // These settings come before StartKit because the window is created from them.
  ChangeWindowMode(1);
  SetWindowTitle("Veltrane - Ver.2.07");
  SetRunWhileInactive(1);
  SetWindowResizable(1);
  if (StartKit() == -1) return -1;
  SetDrawTarget(KitBackBuffer);
  SetTextureSplitFlag(0);
  LoadKeyBindings("Key.ini");
  LoadRanking();
  snapshotImage = CreateBlankImage(KitScreenWidth, KitScreenHeight);
  RunTitleScreen();
  EndKit();
  return 0;
}
