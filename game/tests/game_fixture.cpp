/*
 * Gives each test a throwaway run folder and plays the program in it through scripted keys. SetUp
 * enters the folder, writes key.ini, clears the game tables and selects the headless backend, and
 * TearDown undoes this. The bot hangs on the present callback: at each presented frame it first
 * records what changed in the shared game tables, then presses at most one key per player. Its
 * decisions come from reading those tables directly, with the game's own placement check as judge
 * of a move. StartBot, the callback and the report readers share one file-wide record, which
 * StartBot replaces.
 */
#include "game/tests/game_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "game/bindings.h"
#include "game/field.h"
#include "game/title.h"
#include "game/ranking.h"
#include "game/state.h"
#include "kit/kit.h"

namespace fs = std::filesystem;

// WriteKeyIni stores these same numbers, so the keys the bot presses and the bindings the game
// loads cannot drift apart.
const PlayerKeys PlayerOneKeys = {KeyUp, KeyDown, KeyLeft, KeyRight, KeyZ, KeyX, KeyC, KeyV};
const PlayerKeys PlayerTwoKeys = {23, 37, 36, 38, 2, 3, 4, 5};

void PressKey(uint32_t atMs, int scanCode, uint32_t holdMs) {
  HeadlessKey(atMs, scanCode, true);
  HeadlessKey(atMs + holdMs, scanCode, false);
}

// The mask drops the top byte so that results compare directly with 0xRRGGBB constants.
// Coordinates are not checked; they must lie on the screen.
uint32_t PixelAt(const std::vector<uint32_t>& pixels, int x, int y) {
  return pixels[static_cast<size_t>(y) * KitScreenWidth + static_cast<size_t>(x)] & 0xFFFFFF;
}
uint32_t PixelAt(const HeadlessFrame& frame, int x, int y) {
  return PixelAt(frame.pixels, x, y);
}

int CountWhite(const HeadlessFrame& frame, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) count += PixelAt(frame, x, y) == 0xFFFFFF;
  return count;
}

int RightmostWhite(const HeadlessFrame& frame, int x0, int y0, int x1, int y1) {
  int rightmost = -1;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (PixelAt(frame, x, y) == 0xFFFFFF && x > rightmost) rightmost = x;
  return rightmost;
}

void SaveShot(const HeadlessFrame& frame, const std::string& name) {
  // This folder lies outside the test's own run folder, so the pictures outlast TearDown.
  fs::create_directories("/tmp/veltrane-shots");
  SaveFramePng(frame, ("/tmp/veltrane-shots/" + name).c_str());
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The layout is ten 4-byte scores at 0, ten 2-byte times at 40, then ten pairs of 11-byte name
// slots from 60. The last slot starts at 71 + 22 * 9 = 269 and ends exactly at 280. The zero fill
// supplies the byte that ends each name.
void WriteEarlierRanking() {
  std::vector<uint8_t> bytes(RankingFileSize, 0);
  for (int i = 0; i < RankingEntries; ++i) {
    const uint32_t score = static_cast<uint32_t>(100 - 10 * i);
    const uint32_t time = static_cast<uint32_t>(90 + 30 * i);
    for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<uint8_t>(score >> (8 * b));
    // Low byte first whatever the host's order; the last time, 360, becomes 0x68, 0x01.
    for (int b = 0; b < 2; ++b) bytes[40 + 2 * i + b] = static_cast<uint8_t>(time >> (8 * b));
    std::memcpy(&bytes[60 + 22 * i], "OLD", 3);
    std::memcpy(&bytes[71 + 22 * i], "OLD", 3);
  }
  std::ofstream("rank.vlt", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), RankingFileSize);
}

namespace {

void PutLittle16(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}
void PutLittle32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Two records of eight 16-bit codes, 32 bytes with no header, in the member order of PlayerKeys.
void WriteKeyIni() {
  std::vector<uint8_t> bytes;
  for (const PlayerKeys& keys : {PlayerOneKeys, PlayerTwoKeys})
    for (int code : {keys.up, keys.down, keys.left, keys.right, keys.a, keys.b, keys.c, keys.d})
      PutLittle16(bytes, code);
  std::ofstream("key.ini", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A 24-bit bitmap; colourAt gives 0x00RRGGBB for each pixel (0 is transparent).
void WriteBmp(const std::string& path, int width, int height,
              const std::function<uint32_t(int, int)>& colourAt) {
  // An ofstream does not create folders, so the parent must exist before the file is opened.
  fs::create_directories(fs::path(path).parent_path());
  // Bitmap rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
  const int rowBytes = (width * 3 + 3) & ~3;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  // The pixels follow a 14-byte file header and a 40-byte info header, hence 54. A 64x32 tile
  // gives 54 + 192 * 32 = 6198 bytes.
  PutLittle32(out, static_cast<uint32_t>(54 + rowBytes * height));
  PutLittle32(out, 0);
  PutLittle32(out, 54);
  PutLittle32(out, 40);
  PutLittle32(out, static_cast<uint32_t>(width));
  PutLittle32(out, static_cast<uint32_t>(height));
  PutLittle16(out, 1);
  PutLittle16(out, 24);
  // Zero for compression (none), image size, both resolutions and the two palette counts;
  // uncompressed bitmaps may leave the size zero.
  for (int i = 0; i < 6; ++i) PutLittle32(out, 0);
  // A positive height in the header means the bottom row is stored first.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colourAt(x, y);
      // Bitmap pixels are stored blue, green, red.
      out.push_back(static_cast<uint8_t>(c));
      out.push_back(static_cast<uint8_t>(c >> 8));
      out.push_back(static_cast<uint8_t>(c >> 16));
    }
    for (int pad = width * 3; pad < rowBytes; ++pad) out.push_back(0);
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

// A 64x32 isometric diamond of one colour.
void WriteTile(const std::string& path, uint32_t colour) {
  WriteBmp(path, 64, 32, [colour](int x, int y) {
    // Distances from the centre are scaled to the half width and half height, and their sum is at
    // most 1 inside the diamond. On row 15, x = 0 gives 0.984 + 0.031 and stays transparent, while
    // x = 1 gives 0.953 + 0.031 and is coloured.
    const double dx = (x - 31.5) / 32.0, dy = (y - 15.5) / 16.0;
    return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) <= 1.0 ? colour : 0u;
  });
}

void WriteSolid(const std::string& path, int width, int height, uint32_t colour) {
  WriteBmp(path, width, height, [colour](int, int) { return colour; });
}

}  // namespace

void GameFolderTest::SetUp() {
  previousFolder_ = fs::current_path().string();
  // mkdtemp writes the final name into this array, so it must be writable and not a string
  // literal.
  char pattern[] = "/tmp/veltrane-game-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  folder_ = pattern;
  // Must come before WriteKeyIni, which uses a relative name.
  fs::current_path(folder_);
  WriteKeyIni();
  ResetGameState();
  UseHeadlessBackend(true);
  // A script or callback left by an earlier test in the same process must not reach this one.
  HeadlessClearScript();
  HeadlessOnPresent(nullptr);
  HeadlessKeepFrames(64);
}

void GameFolderTest::TearDown() {
  StopBot();
  HeadlessOnPresent(nullptr);
  EndKit();
  // The saved folder is entered again before the run folder is deleted, so the process is never
  // left in a removed directory.
  fs::current_path(previousFolder_);
  std::error_code ignored;
  // remove_all deletes a symlink without following it, so art linked by UseBuiltArt survives. The
  // error code keeps a failed removal from throwing.
  fs::remove_all(folder_, ignored);
}

bool GameFolderTest::UseBuiltArt() {
  const fs::path art = fs::path(VELTRANE_RUN_DIR) / "system";
  if (!fs::exists(art / "base.bmp")) return false;
  // Throws if "system" already exists, so this cannot follow WriteFixtureArt. The reverse order
  // would write the fixture bitmaps through the link into the built art.
  fs::create_directory_symlink(art, "system");
  return true;
}

void GameFolderTest::WriteFixtureArt() {
  WriteTile("system/base.bmp", 0x646464);
  WriteTile("system/mt/0.bmp", 0xC80000);
  WriteSolid("system/card/rev.bmp", 44, 64, 0xC8C800);
  WriteSolid("system/card/mt.bmp", 44, 64, 0xC8C800);
  WriteSolid("system/att/cut_wat.bmp", 32, 32, 0x0000C8);
}

// Not const, so a test can choose other deals by setting it before StartLikeTheProgram.
uint32_t gameTestSeed = 20261218;

void GameFolderTest::StartLikeTheProgram() {
  ChangeWindowMode(1);
  ASSERT_EQ(StartKit(), 0);
  // The same deals on every run, so a game the bot plays ends the same way.
  HeadlessSetRandomSeed(gameTestSeed);
  SetDrawTarget(KitBackBuffer);
  LoadKeyBindings("Key.ini");
  // A test that wants earlier entries must call WriteEarlierRanking before this point.
  LoadRanking();
  snapshotImage = CreateBlankImage(KitScreenWidth, KitScreenHeight);
}

// --- The bot -------------------------------------------------------------------

namespace {

struct BotState {
  bool active = false;
  std::vector<BotPlan> plans;
  BotReport reports[PlayerCount];
  // Meaningful only once pressedOnce is set; otherwise a clock near zero would look like a recent
  // press.
  uint32_t lastPressMs[PlayerCount] = {0, 0};
  bool pressedOnce[PlayerCount] = {false, false};
  int stuckFrames[PlayerCount] = {0, 0};
  int queuedBefore[PlayerCount] = {0, 0};
  int16_t scoreBefore[PlayerCount] = {0, 0};
  int16_t chainBefore[PlayerCount] = {0, 0};
  bool nameTyped = false;
  std::string shotPrefix;
  int shotEvery = 0, shotsLeft = 0, presents = 0;
};
BotState bot;

constexpr uint32_t Green = 0x007F00;

// Asks the game's own rules about a card and cell. Those work on currentPlayer and its cursors, so
// both are set for the question and the whole player record is put back afterwards, including the
// neighbourhood fields the check fills in. Rows and columns must be 1 to 5.
bool ValidAt(int p, int slot, int row, int col) {
  const PlayerState saved = players[p];
  const int16_t savedCurrent = currentPlayer;
  currentPlayer = static_cast<int16_t>(p);
  players[p].handCursor = static_cast<int16_t>(slot);
  players[p].fieldRow = static_cast<int16_t>(row);
  players[p].fieldCol = static_cast<int16_t>(col);
  SummarizeNeighbourhood();
  CheckPlacement();
  // Must be read before the restore, which overwrites canPlay.
  const bool valid = players[p].canPlay == 1;
  players[p] = saved;
  currentPlayer = savedCurrent;
  return valid;
}

// Terrain before calamities, the hard cards first, so that the field keeps
// the water and wood that the hard cards need; calamities only once nothing
// else goes, where they ruin least.
int CardPriority(int16_t card, int16_t target) {
  switch (card) {
    case Desert:
      return 9;
    case City:
      return 8;
    case Town:
      return 7;
    case Wetland:
    case Forest:
      return 6;
    case Village:
      return 5;
    case Water:
    case Tree:
      // Water or Tree on a Mountain turns it into a Waterfall or WoodedMountain, so this ranks
      // below laying a new Mountain (3), while an empty cell ranks above it (4).
      return target == Mountain ? 2 : 4;
    case Mountain:
      return 3;
    default:
      return 1;  // Fire, Flood, Collapse, Typhoon, Drought
  }
}

// Occupied cells around (row, col): terrain likes company, a Desert and a
// calamity do not.
int CellScore(int p, int16_t card, int row, int col) {
  int occupied = 0;
  // The board's border rows and columns, 0 and 6, keep these indexes in range for field cells.
  for (int r = row - 1; r <= row + 1; ++r)
    for (int c = col - 1; c <= col + 1; ++c)
      if ((r != row || c != col) && boards[p][r][c].type != Empty) ++occupied;
  // With three occupied neighbours a Tree scores 3 and a Desert -3, so one "higher is better"
  // comparison serves both.
  if (card == Desert) return -occupied;
  if (card >= Fire) return -occupied;
  return occupied;
}

// The defaults mean "no move": callers test slot < 0, and priority -1 loses to any real candidate,
// whose priority is at least 1.
struct Move {
  int slot = -1, row = 0, col = 0;
  int priority = -1, cellScore = 0, distance = 0;
};

// Strict, so on a full tie the first candidate found stays. Each step towards the chosen cell
// shortens its distance by one and no rival's by more, so the bot does not waver while the field
// is unchanged.
bool Better(const Move& a, const Move& b) {
  if (a.priority != b.priority) return a.priority > b.priority;
  if (a.cellScore != b.cellScore) return a.cellScore > b.cellScore;
  return a.distance < b.distance;
}

// A whole-field calamity ruins every matching cell; fewer is better.
int WholeFieldDamage(int p, int16_t card) {
  int struck = 0;
  for (int row = FieldFirst; row <= FieldLast; ++row)
    for (int col = FieldFirst; col <= FieldLast; ++col) {
      // Cells already under a calamity hold 100 * kind + type and match none of these.
      const int16_t t = boards[p][row][col].type;
      if (card == Typhoon)
        struck += t == Desert || t == Tree || t == Village || t == Town || t == City;
      if (card == Drought)
        struck += t == Water || t == Tree || t == Waterfall || t == Wetland || t == Village;
    }
  return struck;
}

// An onlySlot of -1 searches the whole hand; while placing, the caller restricts the search to the
// card being held.
Move BestMove(int p, int onlySlot) {
  const PlayerState& record = players[p];
  Move best;
  for (int slot = 0; slot <= record.handLast && slot < HandSlots; ++slot) {
    if (onlySlot >= 0 && slot != onlySlot) continue;
    const int16_t card = hands[p][slot];
    if (card == Empty) continue;
    const int handDistance = std::abs(slot - record.handCursor);
    // The cell does not matter for these two cards, so there is one candidate at the current
    // cursor, scored by minus the cells it would ruin.
    if (card == Typhoon || card == Drought) {
      if (!ValidAt(p, slot, record.fieldRow, record.fieldCol)) continue;
      const Move m{slot,
                   record.fieldRow,
                   record.fieldCol,
                   CardPriority(card, 0),
                   -WholeFieldDamage(p, card),
                   handDistance};
      if (Better(m, best)) best = m;
      continue;
    }
    for (int row = FieldFirst; row <= FieldLast; ++row) {
      for (int col = FieldFirst; col <= FieldLast; ++col) {
        if (!ValidAt(p, slot, row, col)) continue;
        const Move m{
            slot,
            row,
            col,
            CardPriority(card, boards[p][row][col].type),
            CellScore(p, card, row, col),
            handDistance + std::abs(row - record.fieldRow) + std::abs(col - record.fieldCol)};
        if (Better(m, best)) best = m;
      }
    }
  }
  return best;
}

int QueuedCount(int p) {
  int count = 0;
  for (const ItemQueueEntry& entry : itemQueues[p]) count += entry.itemId != 0;
  return count;
}

// Pairs an item with the timer the bot watches for it; nullptr makes Observe skip the effect
// checks.
int16_t* EffectTimerOf(PlayerState& record, int item) {
  switch (item) {
    case cut_mt:
      return &record.cutWaterTimer;
    case hand_minus:
      return &record.cutWoodTimer;
    case stop_5:
      return &record.stopTimer;
    case cut_des:
      return &record.cutDisasterTimer;
    default:
      return nullptr;
  }
}
// Player 1's icons mirror player 0's, each pair of positions adding up to 480. Observe asks only
// for the four items that have a timer, so -1 is never used as a coordinate.
int EffectIconX(int item, int opponent) {
  switch (item) {
    case cut_mt:
      return opponent == 0 ? 64 : 416;
    case hand_minus:
      return opponent == 0 ? 96 : 384;
    case stop_5:
      return opponent == 0 ? 160 : 320;
    case cut_des:
      return opponent == 0 ? 128 : 352;
    default:
      return -1;
  }
}

void Observe(const BotPlan& plan, const HeadlessFrame& frame) {
  BotReport& report = bot.reports[plan.player];
  const int queued = QueuedCount(plan.player);
  // Only a rise counts as buying; an entry leaving the queue lowers the count.
  if (queued > bot.queuedBefore[plan.player])
    report.purchases += queued - bot.queuedBefore[plan.player];
  bot.queuedBefore[plan.player] = queued;
  // A card played shows as a change of score or chain (only a purchase lowers the score).
  const PlayerState& record = players[plan.player];
  // Both signs are needed: a first Mountain scores 1 but leaves the chain at 0, while Water on a
  // Mountain scores nothing but lengthens the chain.
  if (record.score > bot.scoreBefore[plan.player] || record.chain != bot.chainBefore[plan.player])
    ++report.moves;
  bot.scoreBefore[plan.player] = record.score;
  bot.chainBefore[plan.player] = record.chain;
  if (plan.buyItem < 0) return;
  for (const ItemQueueEntry& entry : itemQueues[plan.player])
    if (entry.itemId == plan.buyItem + 1) report.sawItemQueued = true;
  // A bought item acts on the other player, so the timer and icon are looked up there.
  const int opponent = 1 - plan.player;
  const int16_t* timer = EffectTimerOf(players[opponent], plan.buyItem);
  if (timer && *timer > 0) {
    report.sawEffectRunning = true;
    const int x = EffectIconX(plan.buyItem, opponent);
    for (int y = 0; y < 16; ++y)
      for (int dx = 0; dx < 32; ++dx)
        if (PixelAt(frame, x + dx, y) != Green) report.sawEffectIcon = true;
  }
}

void Press(int p, int code) {
  const uint32_t now = HeadlessNow();
  PressKey(now, code);
  bot.lastPressMs[p] = now;
  bot.pressedOnce[p] = true;
}

void Act(const BotPlan& plan) {
  const int p = plan.player;
  const PlayerKeys& keys = p == 0 ? PlayerOneKeys : PlayerTwoKeys;
  PlayerState& record = players[p];
  BotReport& report = bot.reports[p];
  // A value of 1 is let through because the game loop counts the cooldown down before it reads the
  // keys.
  if (record.cooldown > 1 || record.stopTimer > 1) return;
  // PressKey holds a key for 100 ms, so a gap of 120 ms has it released before the next press.
  if (bot.pressedOnce[p] && HeadlessNow() - bot.lastPressMs[p] < 120) return;

  if (plan.buyItem >= 0 && report.purchases < plan.buyCount) {
    // The same conditions the game sets for a purchase; if either failed, ButtonA would act on the
    // hand card instead.
    const bool affordable =
        QueuedCount(p) < QueueEntries && record.score >= ShopPrices[plan.buyItem];
    if (affordable) {
      // Placing takes precedence over the shop in the game, so it has to be left before the item
      // keys work.
      if (record.placing) return Press(p, keys.b);
      if (!record.shopOpen) return Press(p, keys.c);
      if (record.itemSel != plan.buyItem)
        return Press(p, record.itemSel < plan.buyItem ? keys.down : keys.up);
      return Press(p, keys.a);
    }
    if (record.shopOpen) return Press(p, keys.b);
  }

  if (record.placing) {
    if (hands[p][record.handCursor] == Empty) return;
    // Chosen afresh at each press, since the field may have changed since the card was picked; if
    // it now fits nowhere, placing is cancelled.
    const Move move = BestMove(p, record.handCursor);
    if (move.slot < 0) return Press(p, keys.b);
    if (move.row == record.fieldRow && move.col == record.fieldCol) return Press(p, keys.a);
    if (move.row != record.fieldRow)
      return Press(p, move.row < record.fieldRow ? keys.left : keys.right);
    return Press(p, move.col < record.fieldCol ? keys.up : keys.down);
  }

  // Tested only outside placing, so a card already picked up is still finished.
  if (plan.maxMoves >= 0 && report.moves >= plan.maxMoves) return;
  const Move move = BestMove(p, -1);
  if (move.slot < 0) {
    ++bot.stuckFrames[p];
    // The empty-slot test matters because a discard costs seconds even when there is no card to
    // remove.
    if (plan.discardWhenStuck && hands[p][record.handCursor] != Empty) return Press(p, keys.d);
    if (plan.giveUpAfterStuckFrames > 0 && bot.stuckFrames[p] >= plan.giveUpAfterStuckFrames) {
      // Restarting the count spaces repeated give-up presses by the full number of frames.
      bot.stuckFrames[p] = 0;
      if (std::getenv("BOT_DEBUG")) {
        std::fprintf(stderr, "stuck: hand");
        for (int16_t card : hands[p]) std::fprintf(stderr, " %d", card);
        std::fprintf(stderr, "\n deck");
        for (int t = 1; t < DeckTypeCount; ++t) std::fprintf(stderr, " %d", deckCounts[t]);
        for (int row = 1; row <= 5; ++row) {
          std::fprintf(stderr, "\n ");
          for (int col = 1; col <= 5; ++col) std::fprintf(stderr, " %4d", boards[p][row][col].type);
        }
        std::fprintf(stderr, "\n");
      }
      return Press(p, keys.c);
    }
    return;
  }
  bot.stuckFrames[p] = 0;
  if (move.slot != record.handCursor)
    return Press(p, move.slot < record.handCursor ? keys.left : keys.right);
  // Picks the card up for placing, or plays a Typhoon or Drought at once.
  Press(p, keys.a);
}

void BotOnPresent(const HeadlessFrame& frame) {
  if (!bot.active) return;
  ++bot.presents;
  // The shotsLeft test comes first because shotEvery is 0 until BotSaveShots is called, and the
  // remainder would divide by zero.
  if (bot.shotsLeft > 0 && bot.presents % bot.shotEvery == 0) {
    --bot.shotsLeft;
    char name[64];
    std::snprintf(name, sizeof name, "%s-%02d.png", bot.shotPrefix.c_str(),
                  bot.presents / bot.shotEvery);
    SaveShot(frame, name);
  }
  // StartBot stores the NoEndResult marker, so any other value means the game is over and no more
  // moves are made.
  if (endResult != NoEndResult) {
    // The end screen of a one-player game: type the name at the prompt.
    if (players[0].canPlay == 1 && !bot.nameTyped) {
      // The callback runs again at each frame while the prompt is up; the flag keeps the name from
      // being typed twice.
      bot.nameTyped = true;
      const uint32_t now = HeadlessNow();
      for (BotPlan& plan : bot.plans) {
        if (plan.player != 0) continue;
        bot.reports[0].namePrompted = true;
        // The text is due 30 ms before Enter, so the name is complete when it is confirmed.
        HeadlessText(now + 10, plan.nameUtf8);
        PressKey(now + 40, KeyEnter, 20);
      }
    }
    return;
  }
  for (const BotPlan& plan : bot.plans) {
    // Observing first brings the purchase and move counts up to date before Act compares them with
    // the plan's limits.
    Observe(plan, frame);
    Act(plan);
  }
}

}  // namespace

void StartBot(const std::vector<BotPlan>& plans) {
  // This also clears the picture settings, so BotSaveShots must be called after StartBot.
  bot = BotState{};
  bot.active = true;
  bot.plans = plans;
  endResult = NoEndResult;
  HeadlessOnPresent(BotOnPresent);
}

// The reports are left in place and can still be read afterwards.
void StopBot() {
  bot.active = false;
  HeadlessOnPresent(nullptr);
}

void BotSaveShots(const std::string& prefix, int everyPresents, int maxShots) {
  bot.shotPrefix = prefix;
  bot.shotEvery = everyPresents > 0 ? everyPresents : 1;
  bot.shotsLeft = maxShots;
}

// Refers to the live record, so its contents change as the bot plays and are reset by the next
// StartBot.
const BotReport& BotReportOf(int player) {
  return bot.reports[player];
}

int RunProgramExpectingEnd() {
  try {
    VeltraneMain();
  } catch (const KitProgramEnd& end) {
    return end.exitCode;
  }
  ADD_FAILURE() << "the program returned instead of ending";
  return -99;
}
