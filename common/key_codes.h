// The keyboard keys that both programs know, with each key's code in the
// three numberings they meet: the Linux input key code (an X server's key
// code is this + 8, so it is what an X key event carries, in the game's
// window and in Padwright's), the USB HID keyboard usage (which window
// systems without X report), and the DirectInput scan code that key.ini
// stores and the game's keyboard state is indexed by. Padwright binds the
// keys of this table and the game reads the same ones. No toolkit header
// here: both programs include it.
#pragma once

#include <cstdint>

struct KeyCodes {
  int16_t evdev;        // Linux input key code, 1..255
  int16_t usbUsage;     // USB HID usage on the keyboard page (7); 0: the key has none there
  uint8_t directInput;  // DirectInput scan code, 1..255
};

inline constexpr KeyCodes KeyCodeTable[] = {
    {1, 41, 1},       // Esc
    {2, 30, 2},       // 1
    {3, 31, 3},       // 2
    {4, 32, 4},       // 3
    {5, 33, 5},       // 4
    {6, 34, 6},       // 5
    {7, 35, 7},       // 6
    {8, 36, 8},       // 7
    {9, 37, 9},       // 8
    {10, 38, 10},     // 9
    {11, 39, 11},     // 0
    {12, 45, 12},     // -
    {13, 46, 13},     // =
    {14, 42, 14},     // Backspace
    {15, 43, 15},     // Tab
    {16, 20, 16},     // Q
    {17, 26, 17},     // W
    {18, 8, 18},      // E
    {19, 21, 19},     // R
    {20, 23, 20},     // T
    {21, 28, 21},     // Y
    {22, 24, 22},     // U
    {23, 12, 23},     // I
    {24, 18, 24},     // O
    {25, 19, 25},     // P
    {26, 47, 26},     // [
    {27, 48, 27},     // ]
    {28, 40, 28},     // Enter
    {29, 224, 29},    // left Ctrl
    {30, 4, 30},      // A
    {31, 22, 31},     // S
    {32, 7, 32},      // D
    {33, 9, 33},      // F
    {34, 10, 34},     // G
    {35, 11, 35},     // H
    {36, 13, 36},     // J
    {37, 14, 37},     // K
    {38, 15, 38},     // L
    {39, 51, 39},     // ;
    {40, 52, 40},     // '
    {41, 53, 41},     // `
    {42, 225, 42},    // left Shift
    {43, 49, 43},     // \ (the key beside Enter)
    {44, 29, 44},     // Z
    {45, 27, 45},     // X
    {46, 6, 46},      // C
    {47, 25, 47},     // V
    {48, 5, 48},      // B
    {49, 17, 49},     // N
    {50, 16, 50},     // M
    {51, 54, 51},     // ,
    {52, 55, 52},     // .
    {53, 56, 53},     // /
    {54, 229, 54},    // right Shift
    {55, 85, 55},     // keypad *
    {56, 226, 56},    // left Alt
    {57, 44, 57},     // Space
    {58, 57, 58},     // Caps Lock
    {59, 58, 59},     // F1
    {60, 59, 60},     // F2
    {61, 60, 61},     // F3
    {62, 61, 62},     // F4
    {63, 62, 63},     // F5
    {64, 63, 64},     // F6
    {65, 64, 65},     // F7
    {66, 65, 66},     // F8
    {67, 66, 67},     // F9
    {68, 67, 68},     // F10
    {69, 83, 69},     // Num Lock
    {70, 71, 70},     // Scroll Lock
    {71, 95, 71},     // keypad 7
    {72, 96, 72},     // keypad 8
    {73, 97, 73},     // keypad 9
    {74, 86, 74},     // keypad -
    {75, 92, 75},     // keypad 4
    {76, 93, 76},     // keypad 5
    {77, 94, 77},     // keypad 6
    {78, 87, 78},     // keypad +
    {79, 89, 79},     // keypad 1
    {80, 90, 80},     // keypad 2
    {81, 91, 81},     // keypad 3
    {82, 98, 82},     // keypad 0
    {83, 99, 83},     // keypad .
    {85, 148, 148},   // Zenkaku/Hankaku: Kanji
    {86, 100, 86},    // 102nd key (< > beside left Shift)
    {87, 68, 87},     // F11
    {88, 69, 88},     // F12
    {89, 135, 115},   // Ro
    {92, 138, 121},   // Henkan: Convert
    {93, 136, 112},   // Katakana/Hiragana: Kana
    {94, 139, 123},   // Muhenkan: NoConvert
    {95, 133, 179},   // keypad Japanese comma
    {96, 88, 156},    // keypad Enter
    {97, 228, 157},   // right Ctrl
    {98, 84, 181},    // keypad /
    {99, 70, 183},    // SysRq
    {100, 230, 184},  // right Alt
    {102, 74, 199},   // Home
    {103, 82, 200},   // Up
    {104, 75, 201},   // Page Up
    {105, 80, 203},   // Left
    {106, 79, 205},   // Right
    {107, 77, 207},   // End
    {108, 81, 208},   // Down
    {109, 78, 209},   // Page Down
    {110, 73, 210},   // Insert
    {111, 76, 211},   // Delete
    {113, 127, 160},  // Mute
    {114, 129, 174},  // Volume Down
    {115, 128, 176},  // Volume Up
    {116, 102, 222},  // Power
    {117, 103, 141},  // keypad =
    {119, 72, 197},   // Pause
    {121, 133, 179},  // keypad comma
    {124, 137, 125},  // Yen
    {125, 227, 219},  // left Windows
    {126, 231, 220},  // right Windows
    {127, 101, 221},  // Menu
    {142, 0, 223},    // Sleep
    {143, 0, 227},    // Wake
    {163, 0, 153},    // next track
    {164, 0, 162},    // play/pause
    {165, 0, 144},    // previous track
    {166, 0, 164},    // stop
    {183, 104, 100},  // F13
    {184, 105, 101},  // F14
    {185, 106, 102},  // F15
};

namespace key_codes_detail {

struct Lookup {
  uint8_t ofEvdev[256];
  uint8_t ofUsbUsage[256];
  constexpr Lookup() : ofEvdev(), ofUsbUsage() {
    for (const KeyCodes& key : KeyCodeTable) {
      ofEvdev[key.evdev] = key.directInput;
      if (key.usbUsage != 0) ofUsbUsage[key.usbUsage] = key.directInput;
    }
  }
};

inline constexpr Lookup lookup;

// Each key once, in ranges: no two rows share a Linux code, and two that
// share a USB usage (the two keypad commas) share their DirectInput code.
constexpr bool WellFormed() {
  for (const KeyCodes& a : KeyCodeTable) {
    if (a.evdev < 1 || a.evdev > 255 || a.usbUsage < 0 || a.usbUsage > 255 || a.directInput == 0)
      return false;
    int sameEvdev = 0, sameUsage = 0;
    for (const KeyCodes& b : KeyCodeTable) {
      sameEvdev += a.evdev == b.evdev;
      sameUsage += a.usbUsage != 0 && a.usbUsage == b.usbUsage && a.directInput != b.directInput;
    }
    if (sameEvdev != 1 || sameUsage != 0) return false;
  }
  return true;
}
static_assert(WellFormed());

}  // namespace key_codes_detail

// The DirectInput scan code of a key, 0 for a code that names no key of the table.
constexpr int DirectInputOfEvdevKey(int evdevCode) {
  return evdevCode >= 0 && evdevCode < 256 ? key_codes_detail::lookup.ofEvdev[evdevCode] : 0;
}
constexpr int DirectInputOfUsbUsage(int usage) {
  return usage >= 0 && usage < 256 ? key_codes_detail::lookup.ofUsbUsage[usage] : 0;
}
