// Linux input key codes to DirectInput scan codes. Codes 1..83 and 86..88 are
// the same in both numberings (both come from the PC keyboard's scan codes);
// the extended keys are listed one by one.
#include "dinput.h"

namespace {

struct CodePair {
  int evdev;
  int dik;
};

constexpr CodePair ExtendedKeys[] = {
    {85, 0x94},   // Zenkaku/Hankaku: Kanji
    {89, 0x73},   // Ro
    {92, 0x79},   // Henkan: Convert
    {93, 0x70},   // Katakana/Hiragana: Kana
    {94, 0x7B},   // Muhenkan: NoConvert
    {95, 0xB3},   // keypad Japanese comma
    {96, 0x9C},   // keypad Enter
    {97, 0x9D},   // right Ctrl
    {98, 0xB5},   // keypad /
    {99, 0xB7},   // SysRq
    {100, 0xB8},  // right Alt
    {102, 0xC7},  // Home
    {103, 0xC8},  // Up
    {104, 0xC9},  // Page Up
    {105, 0xCB},  // Left
    {106, 0xCD},  // Right
    {107, 0xCF},  // End
    {108, 0xD0},  // Down
    {109, 0xD1},  // Page Down
    {110, 0xD2},  // Insert
    {111, 0xD3},  // Delete
    {113, 0xA0},  // Mute
    {114, 0xAE},  // Volume Down
    {115, 0xB0},  // Volume Up
    {116, 0xDE},  // Power
    {117, 0x8D},  // keypad =
    {119, 0xC5},  // Pause
    {121, 0xB3},  // keypad comma
    {124, 0x7D},  // Yen
    {125, 0xDB},  // left Windows
    {126, 0xDC},  // right Windows
    {127, 0xDD},  // Menu
    {142, 0xDF},  // Sleep
    {143, 0xE3},  // Wake
    {163, 0x99},  // next track
    {164, 0xA2},  // play/pause
    {165, 0x90},  // previous track
    {166, 0xA4},  // stop
    {183, 0x64},  // F13
    {184, 0x65},  // F14
    {185, 0x66},  // F15
};

}  // namespace

int DiScanCodeFromEvdev(int evdevCode) {
  if ((evdevCode >= 1 && evdevCode <= 83) || (evdevCode >= 86 && evdevCode <= 88)) return evdevCode;
  for (const CodePair& p : ExtendedKeys)
    if (p.evdev == evdevCode) return p.dik;
  return 0;
}

int DiScanCodeFromXKeycode(uint32_t xKeycode) {
  if (xKeycode < 8 || xKeycode > 8 + 255) return 0;
  return DiScanCodeFromEvdev(static_cast<int>(xKeycode) - 8);
}
