// The tool's shared tables: the bindings, the selected slot, the capture flag
// and the current and previous input states. They live for the whole run.
#pragma once

#include <cstdint>
#include <vector>

#include "common/binding.h"

extern KeyBinding Key_data[BindingSlotCount];  // entry i is slot i and file entry i
extern int16_t Sel_slot;                       // 0..15
extern bool Run_flag;                          // the capture loop may run

// One PadBits mask per pad, indexed 1..n (entry 0 unused).
extern std::vector<int32_t> Pad_now;
extern std::vector<int32_t> Pad_prev;

// 0x80 for a key down, 0 for up, indexed by scan code (entry 0 unused).
extern uint8_t Key_now[256];
extern uint8_t Key_prev[256];

// Everything back to the values of a fresh start.
void ResetToolState();
