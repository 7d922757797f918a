/*
 * Holds the state that the rest of the game shares as globals, along with the fixed tables for
 * cards, decks and shop prices. The per-player arrays use the same index, 0 or 1, so currentPlayer
 * selects a record, board, hand and queue alike. ResetGameState zeroes the variables but does not
 * set up a playable game; SetUpNewGame does that.
 */
#include "game/state.h"

#include <cstring>

PlayerState players[PlayerCount];
FieldCell boards[PlayerCount][BoardSize][BoardSize];
int16_t hands[PlayerCount][HandSlots];
ItemQueueEntry itemQueues[PlayerCount][QueueEntries];
int16_t deckCounts[DeckTypeCount];

// Also the index of the last player: the session loop runs from 0 up to this value.
uint8_t twoPlayers;
uint8_t variant;
// Cycles from 1 to ClockTickSteps during a game; the clock moves on the last step, and the picture
// is drawn on even ones.
int16_t stepCounter;
int32_t stepStartMs;
int16_t currentPlayer;
int16_t losingPlayer;
uint8_t quitRequested;
int32_t lastActions;
int16_t placedPoints;
// Seconds after a Solitaire game, points otherwise.
int32_t endResult;
int32_t snapshotImage;

KeyTableEntry keyTable[KeyTableRecords][BindingsPerPlayer];
int32_t keyRecordCount;

int32_t tileImages[CardTypeCount];
int32_t cardImages[DeckTypeCount];
int32_t calamityImages[CalamityKindCount];
int32_t itemIcons[ShopItemCount];
int32_t cursorImages[CursorImageCount];
uint8_t imagesLoaded;

RankingTables ranking;
char nameEntry[NameEntrySize];

const int16_t CardPoints[CardTypeCount] = {0, 1, 3, 1, 1, 0, 3, 3, 2, 3, 4, 0, 0, 0, 0, 0, 0};

const char* const CardLabels[CardTypeCount] = {
    "", "山", "砂", "水", "木", "", "湿", "森", "村", "町", "都", "火", "洪", "崩", "風", "旱", "",
};

// SetUpNewGame copies one row whole into deckCounts, so both must keep the same length and type
// order.
const int16_t InitialDeckCounts[2][DeckTypeCount] = {
    // -, Mt, Des, Wat, Tre, Fal, Wet, For, Vil, Tow, Cit, Fir, Flo, Col, Typ, Dry
    {0, 5, 1, 6, 7, 0, 2, 2, 3, 2, 1, 2, 2, 2, 1, 1},  // Solitaire: 37 cards
    {0, 6, 1, 7, 9, 0, 2, 2, 3, 2, 1, 3, 3, 4, 1, 1},  // Endless and versus: 45
};

// In the order of the shop selection: itemSel 2 costs 60.
const int16_t ShopPrices[ShopItemCount] = {20, 50, 60, 70, 80, 90, 100, 120, 160, 200};

int16_t ItemPrice() {
  const int16_t sel = players[currentPlayer & 1].itemSel;
  // A selection outside the table yields -1 as its price.
  if (sel < 0 || sel >= ShopItemCount) return -1;
  return ShopPrices[sel];
}

void ResetGameState() {
  std::memset(players, 0, sizeof players);
  std::memset(boards, 0, sizeof boards);
  std::memset(hands, 0, sizeof hands);
  std::memset(itemQueues, 0, sizeof itemQueues);
  std::memset(deckCounts, 0, sizeof deckCounts);
  twoPlayers = 0;
  variant = 0;
  stepCounter = 0;
  stepStartMs = 0;
  currentPlayer = 0;
  losingPlayer = 0;
  quitRequested = 0;
  lastActions = 0;
  placedPoints = 0;
  endResult = 0;
  snapshotImage = 0;
  std::memset(keyTable, 0, sizeof keyTable);
  keyRecordCount = 0;
  std::memset(tileImages, 0, sizeof tileImages);
  std::memset(cardImages, 0, sizeof cardImages);
  std::memset(calamityImages, 0, sizeof calamityImages);
  std::memset(itemIcons, 0, sizeof itemIcons);
  std::memset(cursorImages, 0, sizeof cursorImages);
  // Cleared together with the image handles, so that the flag does not claim loaded images while
  // the tables hold zeros.
  imagesLoaded = 0;
  // This leaves zeros, not the COM entries that DefaultRanking fills in.
  std::memset(&ranking, 0, sizeof ranking);
  std::memset(nameEntry, 0, sizeof nameEntry);
}
