// Key binding types shared by the game and the key-binding tool.
#pragma once

#include <cstdint>

// One binding: a keyboard scan code (high byte 0), 256 * pad + pad bit index
// (pads numbered from 1), or UnboundKey. 0 means nothing is stored.
using KeyBinding = int16_t;
constexpr KeyBinding UnboundKey = -1;

// The order of a player's eight bindings in key.ini.
enum BindingOrder : int {
  BindUp = 0,
  BindDown = 1,
  BindLeft = 2,
  BindRight = 3,
  BindButtonA = 4,
  BindButtonB = 5,
  BindButtonC = 6,
  BindButtonD = 7,
};
constexpr int BindingsPerPlayer = 8;
constexpr int BindingPlayers = 2;
constexpr int BindingSlotCount = BindingsPerPlayer * BindingPlayers;  // 16
constexpr int KeyBindingFileSize = BindingSlotCount * 2;              // 32 bytes

// One player's eight bindings in BindingOrder: 16 bytes in key.ini.
struct BindingRecord {
  KeyBinding keys[BindingsPerPlayer];
};

// Bit layout of a pad's state: stick directions, then buttons from bit 4.
enum PadBits : uint32_t {
  PadDown = 1u << 0,
  PadLeft = 1u << 1,
  PadRight = 1u << 2,
  PadUp = 1u << 3,
};
constexpr int PadFirstButtonBit = 4;  // bit 4 + n is button n

// A player's eight action bits, in PadBits order.
enum ActionBits : uint32_t {
  ActionDown = 1u << 0,
  ActionLeft = 1u << 1,
  ActionRight = 1u << 2,
  ActionUp = 1u << 3,
  ActionButtonA = 1u << 4,
  ActionButtonB = 1u << 5,
  ActionButtonC = 1u << 6,
  ActionButtonD = 1u << 7,
};
