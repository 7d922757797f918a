// A new game's set-up, and the images it draws with.
#include <filesystem>

#include "game/images.h"
#include "game/loop.h"
#include "game/state.h"
#include "game/tests/game_fixture.h"
#include "kit/kit.h"

namespace {

// Index 0 is left out. A negative count can hide in the sum, as -1 and 32 also make 31, so the
// Solitaire test checks each count as well.
int DeckTotal() {
  int total = 0;
  for (int type = 1; type < DeckTypeCount; ++type) total += deckCounts[type];
  return total;
}

class SetUpTest : public GameFolderTest {};

TEST_F(SetUpTest, NewGameDealsEqualHandsAndClearsBoardsQueuesAndRecords) {
  ASSERT_EQ(StartKit(), 0);
  struct Case {
    uint8_t twoPlayers, variant;
    int deckLeft;
    int16_t seconds;
  };
  // Endless leaves 45 cards with one player or two, as the second hand only repeats the first. The
  // leftovers are planted anew in each round, since the round before has cleared them.
  for (const Case& c :
       {Case{0, Solitaire, 30, 0}, Case{0, Endless, 45, 30}, Case{1, Endless, 45, 30}}) {
    SCOPED_TRACE(testing::Message()
                 << "twoPlayers " << int(c.twoPlayers) << " variant " << int(c.variant));
    twoPlayers = c.twoPlayers;
    variant = c.variant;
    // Leftovers of a previous game.
    for (auto& board : boards)
      for (auto& row : board)
        for (FieldCell& cell : row) cell = {3, 107, 1, 1};
    itemQueues[1][4] = {1, 3, 40};
    players[1] = PlayerState{};
    players[1].score = 99;
    players[1].handLast = 2;
    players[0].placing = 1;

    SetUpNewGame();

    EXPECT_EQ(DeckTotal(), c.deckLeft);
    EXPECT_EQ(hands[0][0], Mountain);
    for (int slot = 0; slot < HandSlots; ++slot) {
      EXPECT_NE(hands[0][slot], Empty);
      EXPECT_EQ(hands[1][slot], hands[0][slot]);
    }
    for (int p = 0; p < PlayerCount; ++p) {
      for (int row = 0; row < BoardSize; ++row) {
        for (int col = 0; col < BoardSize; ++col) {
          const FieldCell& cell = boards[p][row][col];
          EXPECT_EQ(cell.type, Empty);
          EXPECT_EQ(cell.floodSource + cell.collapseSource, 0);
          // Rows and columns 1 to 5 are the field; the cells around it must be empty too, but
          // their age is not checked.
          const bool inField = row >= 1 && row <= 5 && col >= 1 && col <= 5;
          if (inField) {
            EXPECT_EQ(cell.age, IdleAge);
          }
        }
      }
      for (const ItemQueueEntry& entry : itemQueues[p])
        EXPECT_EQ(entry.used + entry.itemId + entry.delay, 0);
      const PlayerState& r = players[p];
      EXPECT_EQ(r.handLast, 6);
      // Row and column in one number: 33 is row 3, column 3, the middle of the field.
      EXPECT_EQ(r.fieldRow * 10 + r.fieldCol, 33);
      EXPECT_EQ(r.seconds, c.seconds);
      // One sum stands for five checks; the planted score of 99 or placing of 1 would show in it.
      EXPECT_EQ(r.score + r.placing + r.minutes + r.chain + r.prevCard, 0);
    }
  }
}

TEST_F(SetUpTest, SolitaireFirstHandHoldingEveryMountainKeepsTheCountAtZero) {
  ASSERT_EQ(StartKit(), 0);
  variant = Solitaire;
  twoPlayers = 0;
  // The first hand is dealt under the cut timers and cards the previous game
  // left; these leave only Mountain, Desert, Wetland, Forest, Village and Town
  // to deal (15 cards), so now and then all five Mountains come out.
  bool found = false;
  for (int attempt = 0; attempt < 200000 && !found; ++attempt) {
    // Planted before every attempt, not once, because SetUpNewGame deals a new hand over these
    // cards.
    players[0].cutWaterTimer = 1;
    players[0].cutWoodTimer = 1;
    players[0].cutDisasterTimer = 1;
    for (int slot = 1; slot < HandSlots; ++slot) hands[0][slot] = Empty;
    hands[0][6] = City;
    SetUpNewGame();
    int mountains = 0;
    // Slot 0 is skipped because its Mountain is fixed. Five more in the dealt slots mean that the
    // deck has none left to give for it.
    for (int slot = 1; slot < HandSlots; ++slot) mountains += hands[0][slot] == Mountain;
    found = mountains == 5;
  }
  ASSERT_TRUE(found) << "no first hand with all five Mountains was dealt";
  // The fixed Mountain did not come from the deck: nothing goes below 0 and
  // the counts are the 31 cards that are really left.
  EXPECT_EQ(deckCounts[Mountain], 0);
  for (int type = 1; type < DeckTypeCount; ++type)
    EXPECT_GE(deckCounts[type], 0) << "type " << type;
  // An ordinary Solitaire deal leaves 30, because the Mountain in slot 0 also comes off the deck.
  // Here that count is already 0, so one card more remains.
  EXPECT_EQ(DeckTotal(), 31);
}

TEST_F(SetUpTest, ImagesLoadOnceAndAMissingFileStaysMissing) {
  WriteFixtureArt();
  ASSERT_EQ(StartKit(), 0);
  LoadImages();
  EXPECT_GE(tileImages[Empty], 0);
  EXPECT_GE(tileImages[Mountain], 0);
  EXPECT_GE(cardImages[Empty], 0);
  EXPECT_GE(itemIcons[cut_wat], 0);
  EXPECT_EQ(cardImages[Fire], -1);
  EXPECT_EQ(cursorImages[BlueFField], -1);
  // Later calls open nothing, even when the files have come since.
  std::filesystem::copy_file("system/card/mt.bmp", "system/card/fir.bmp");
  // The file for Fire exists by now, so a second try at loading it would give a handle of 0 or
  // more.
  LoadImages();
  EXPECT_EQ(cardImages[Fire], -1);
}

TEST_F(SetUpTest, TheBuiltArtHasAFileForEveryImage) {
  if (!UseBuiltArt()) GTEST_SKIP() << "build the art target to draw the run folder's system/";
  ASSERT_EQ(StartKit(), 0);
  LoadImages();
  for (int i = 0; i < GameImageCount; ++i) {
    std::string path = GameImagePath(i);
    for (char& c : path)
      if (c == '\\') c = '/';
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
  }
  // Groups and sizes are matched by position, so a new group needs an entry in both and a higher
  // loop bound.
  const int32_t* groups[] = {cardImages, itemIcons, cursorImages};
  const int sizes[] = {DeckTypeCount, ShopItemCount, CursorImageCount};
  for (int g = 0; g < 3; ++g)
    for (int i = 0; i < sizes[g]; ++i)
      EXPECT_GE(groups[g][i], 0) << "group " << g << " index " << i;
  for (int kind = 1; kind <= 5; ++kind) EXPECT_GE(calamityImages[kind], 0);
  for (int type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16}) EXPECT_GE(tileImages[type], 0) << type;
}

}  // namespace
