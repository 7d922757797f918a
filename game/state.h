// The game's state: every record and table that the rules and screens share.
// All of it lives for the life of the program and is zero at start; the other
// game modules read and write these tables and keep no state of their own
// beyond what their own .cpp files say.
#pragma once

#include <cstdint>

#include "common/binding.h"

// --- Card types ---------------------------------------------------------------

enum CardType : int16_t {
  Empty = 0,
  Mountain = 1,
  Desert = 2,
  Water = 3,
  Tree = 4,
  Waterfall = 5,
  Wetland = 6,
  Forest = 7,
  Village = 8,
  Town = 9,
  City = 10,
  Fire = 11,
  Flood = 12,
  Collapse = 13,
  Typhoon = 14,
  Drought = 15,
  WoodedMountain = 16,
};
constexpr int CardTypeCount = 17;  // 0..16
constexpr int DeckTypeCount = 16;  // deckCounts is indexed 1..15; index 0 unused

// A cell under calamity k holds 100 * k + its base type.
enum CalamityKind : int16_t {
  NoCalamity = 0,
  FireCalamity = 1,
  FloodCalamity = 2,
  CollapseCalamity = 3,
  TyphoonCalamity = 4,
  DroughtCalamity = 5,
};
constexpr int CalamityKindCount = 6;  // indexed 1..5

enum RulesVariant : uint8_t { Solitaire = 0, Endless = 1 };

// --- Records --------------------------------------------------------------------

struct PlayerState {
  uint8_t nearMountain;
  uint8_t nearDesert;
  int16_t waterCount;
  int16_t treeCount;
  uint8_t nearSettlement;
  uint8_t nearTown;
  int16_t handLast;
  int16_t handCursor;  // player 0's is also the title's menu selection (0 play, 1 ranking)
  int16_t fieldRow;
  int16_t fieldCol;
  int16_t itemSel;
  uint8_t placing;
  uint8_t shopOpen;
  int16_t minutes;
  int16_t seconds;
  uint8_t canPlay;  // player 0's is the end screen's new-record flag
  int16_t score;
  int16_t cooldown;
  int16_t prevCard;
  int16_t chain;
  int16_t cutMountainTimer;
  int16_t cutWaterTimer;
  int16_t cutWoodTimer;
  int16_t cutDisasterTimer;
  int16_t stopTimer;
};

struct FieldCell {
  int16_t age;
  int16_t type;
  uint8_t floodSource;
  uint8_t collapseSource;
};

struct ItemQueueEntry {
  uint8_t used;
  int16_t itemId;  // ShopItem index + 1; 0 = empty
  int16_t delay;
};

constexpr int PlayerCount = 2;
constexpr int BoardSize = 7;  // rows and columns 0..6; 1..5 is the field
constexpr int FieldFirst = 1;
constexpr int FieldLast = 5;
constexpr int HandSlots = 7;
constexpr int QueueEntries = 5;

extern PlayerState players[PlayerCount];
extern FieldCell boards[PlayerCount][BoardSize][BoardSize];
extern int16_t hands[PlayerCount][HandSlots];
extern ItemQueueEntry itemQueues[PlayerCount][QueueEntries];
extern int16_t deckCounts[DeckTypeCount];  // by CardType 1..15

// --- Game-wide values -------------------------------------------------------------

extern uint8_t twoPlayers;
extern uint8_t variant;  // RulesVariant
extern int16_t stepCounter;
extern int32_t stepStartMs;
extern int16_t currentPlayer;
extern int16_t losingPlayer;
extern uint8_t quitRequested;
extern int32_t lastActions;
extern int16_t placedPoints;
extern int32_t endResult;
extern int32_t snapshotImage;

// --- Key table (decoded key.ini) -----------------------------------------------

struct KeyTableEntry {
  int32_t device;  // 0 keyboard, n pad n, 255 unbound or past the end of the file
  int32_t code;    // scan code, or the mask of one PadBits bit
};
constexpr int KeyTableRecords = 8;
extern KeyTableEntry keyTable[KeyTableRecords][BindingsPerPlayer];  // entries in ActionBits order
extern int32_t keyRecordCount;

// --- Images -------------------------------------------------------------------------

enum CursorImage : int {
  RedFHand = 0,
  BlueFHand = 1,
  BlueFField = 2,
  RedFField = 3,
  BlueBField = 4,
  RedBField = 5,
};
constexpr int CursorImageCount = 6;
constexpr int ShopItemCount = 10;

extern int32_t tileImages[CardTypeCount];          // 0..10 and 16
extern int32_t cardImages[DeckTypeCount];          // 0..15; 0 is the card back
extern int32_t calamityImages[CalamityKindCount];  // 1..5
extern int32_t itemIcons[ShopItemCount];
extern int32_t cursorImages[CursorImageCount];
extern uint8_t imagesLoaded;

// --- Ranking ----------------------------------------------------------------------

constexpr int RankingEntries = 10;
constexpr int RankingNameSlot = 11;  // at most 10 bytes of text and a zero byte
constexpr int RankingFileSize = 280;

struct RankingTables {
  int32_t bestScores[RankingEntries];  // Endless, highest first
  int16_t bestTimes[RankingEntries];   // Solitaire, seconds, shortest first
  char scoreNames[RankingEntries][RankingNameSlot];
  char timeNames[RankingEntries][RankingNameSlot];
};
extern RankingTables ranking;

constexpr int NameEntrySize = 12;
extern char nameEntry[NameEntrySize];

// --- Card, shop and pace tables -----------------------------------------------------

enum ShopItem : int {
  cut_mt = 0,
  cut_wat = 1,
  time_10 = 2,
  hand_plus = 3,
  hand_minus = 4,
  cut_wod = 5,
  time_20 = 6,
  panic = 7,
  stop_5 = 8,
  cut_des = 9,
};

extern const int16_t CardPoints[CardTypeCount];            // terrain cards 1..10
extern const char* const CardLabels[CardTypeCount];        // "山" ...; "" where none
extern const int16_t InitialDeckCounts[2][DeckTypeCount];  // [variant][CardType]
extern const int16_t ShopPrices[ShopItemCount];

constexpr int16_t StepMs = 66;
constexpr int16_t ClockTickSteps = 15;
constexpr int16_t ItemDelaySteps = 150;
constexpr int16_t CutEffectSteps = 900;
constexpr int16_t StopEffectSteps = 75;
constexpr int16_t SpreadAge = 7;
constexpr int16_t ResolveAge = 15;
constexpr int16_t IdleAge = 30;

// The price of the ShopItem under currentPlayer's itemSel; -1 outside 0..9.
int16_t ItemPrice();

// Sets every table above back to its program-start value (zero); for tests.
void ResetGameState();
