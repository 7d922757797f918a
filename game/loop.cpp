#include "game/loop.h"

#include <cstring>

#include "game/actions.h"
#include "game/dealing.h"
#include "game/field.h"
#include "game/images.h"
#include "game/items.h"
#include "game/phases.h"
#include "game/screen.h"
#include "game/state.h"
#include "kit/kit.h"

namespace {

// The nine terrain types that a Solitaire deck must run out of to be cleared.
constexpr int16_t TerrainDeckTypes[] = {Mountain, Desert,  Water, Tree, Wetland,
                                        Forest,   Village, Town,  City};

bool SolitaireCleared(int16_t player) {
  for (int16_t type : TerrainDeckTypes)
    if (deckCounts[type] != 0) return false;
  for (int16_t card : hands[player])
    if (card != Empty) return false;
  return true;
}

void ResetPlayerRecord(PlayerState& record) {
  record.handCursor = 0;
  record.fieldRow = 3;
  record.fieldCol = 3;
  record.handLast = HandSlots - 1;
  record.cooldown = 0;
  record.shopOpen = 0;
  record.placing = 0;
  record.itemSel = 0;
  record.minutes = 0;
  record.seconds = variant == Endless ? 30 : 0;
  record.score = 0;
  record.prevCard = 0;
  record.chain = 0;
  record.stopTimer = 0;
  record.cutMountainTimer = 0;
  record.cutWaterTimer = 0;
  record.cutWoodTimer = 0;
  record.cutDisasterTimer = 0;
}

// At most one carry of each kind per step; items and bonuses may leave more.
void CarryClock(PlayerState& record) {
  if (record.seconds < 0) {
    record.minutes = static_cast<int16_t>(record.minutes - 1);
    record.seconds = static_cast<int16_t>(record.seconds + 60);
  }
  if (record.seconds > 59) {
    record.minutes = static_cast<int16_t>(record.minutes + 1);
    record.seconds = static_cast<int16_t>(record.seconds - 60);
  }
}

enum class TurnOutcome { Continue, GaveUp, Ended };

// One player's turn of a step, in the fixed order of the rules.
TurnOutcome RunPlayerTurn(int16_t player) {
  currentPlayer = player;
  PlayerState& record = players[player];
  if (twoPlayers == 1) UpdateItemTimers();
  record.cooldown = record.cooldown - 1 < 0 ? 0 : static_cast<int16_t>(record.cooldown - 1);
  const int last = record.handLast < HandSlots ? record.handLast : HandSlots - 1;
  for (int slot = 0; slot <= last; ++slot)
    if (hands[player][slot] == Empty) hands[player][slot] = DealCard(player);
  if (stepCounter == ClockTickSteps) {
    record.seconds = static_cast<int16_t>(record.seconds + (variant == Solitaire ? 1 : -1));
    if (twoPlayers == 1) ResolveQueueHead();
  }
  UpdateFieldState();
  HandlePlayerActions();
  if (quitRequested) {
    quitRequested = 0;
    players[0].handCursor = 0;  // the title's selection: play
    return TurnOutcome::GaveUp;
  }
  CarryClock(record);
  if (stepCounter % 2 != 0) return TurnOutcome::Continue;
  if (variant == Solitaire) {
    if (!SolitaireCleared(player)) return TurnOutcome::Continue;
    RunPhaseScreen(EndScreen);
    return TurnOutcome::Ended;
  }
  if (record.minutes >= 0) return TurnOutcome::Continue;
  losingPlayer = player;
  record.minutes = 0;
  record.seconds = 0;
  DrawGameScreen();
  currentPlayer = losingPlayer;
  RunPhaseScreen(EndScreen);
  return TurnOutcome::Ended;
}

}  // namespace

void (*gameStepObserver)() = nullptr;

void SetUpNewGame() {
  std::memcpy(deckCounts, InitialDeckCounts[variant == Solitaire ? 0 : 1], sizeof deckCounts);
  // Player 1's first hand is dealt before the records are reset, so the deal
  // sees the cut timers and cards that the previous game left.
  hands[0][0] = Mountain;
  for (int slot = 1; slot < HandSlots; ++slot) hands[0][slot] = DealCard(0);
  for (auto& board : boards) {
    for (int row = 0; row < BoardSize; ++row) {
      for (int col = 0; col < BoardSize; ++col) {
        FieldCell& cell = board[row][col];
        cell.type = Empty;
        cell.floodSource = 0;
        cell.collapseSource = 0;
        const bool inField =
            row >= FieldFirst && row <= FieldLast && col >= FieldFirst && col <= FieldLast;
        if (inField) cell.age = IdleAge;
      }
    }
  }
  std::memcpy(hands[1], hands[0], sizeof hands[0]);
  for (PlayerState& record : players) ResetPlayerRecord(record);
  std::memset(itemQueues, 0, sizeof itemQueues);
  // The fixed Mountain of slot 0 leaves the Solitaire deck. When the six dealt
  // cards already took every Mountain, it did not come from the deck: the count
  // stays at 0 so that the counts still match the cards left and the clear test
  // can rely on them.
  if (variant == Solitaire && deckCounts[Mountain] > 0) --deckCounts[Mountain];
}

void RunGameSession() {
  LoadImages();
  SetDefaultFontSize(16);
  SetDefaultFontType(0);
  SetUpNewGame();
  DrawGameScreen();
  RunPhaseScreen(Countdown);
  for (;;) {
    if (gameStepObserver) gameStepObserver();
    stepCounter = static_cast<int16_t>(stepCounter + 1);
    if (stepCounter > ClockTickSteps) stepCounter = 1;
    stepStartMs = GetMilliseconds(0);
    for (int16_t player = 0; player <= twoPlayers && player < PlayerCount; ++player) {
      const TurnOutcome outcome = RunPlayerTurn(player);
      if (outcome != TurnOutcome::Continue) return;
    }
    if (stepCounter % 2 == 0) DrawGameScreen();
    // Spin on the pump until the step has lasted StepMs; a slow step is not made up.
    while (GetMilliseconds(0) - stepStartMs < StepMs)
      if (ProcessMessage() == -1) break;
    if (ProcessMessage() == -1) return;
    if (IsKeyDown(KitEscapeScanCode) == 1) {
      EndKit();
      EndProgram(0);
    }
  }
}
