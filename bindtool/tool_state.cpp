/*
 * Defines the tables the whole tool shares and zeroes them on request; the pad lists shrink to
 * their unused entry 0, leaving no pads.
 */
#include "tool_state.h"

#include <cstring>

KeyBinding Key_data[BindingSlotCount];
int16_t Sel_slot;
bool Run_flag;
std::vector<int32_t> Pad_now;
std::vector<int32_t> Pad_prev;
uint8_t Key_now[256];
uint8_t Key_prev[256];

void ResetToolState() {
  std::memset(Key_data, 0, sizeof Key_data);
  Sel_slot = 0;
  Run_flag = false;
  Pad_now.assign(1, 0);
  Pad_prev.assign(1, 0);
  std::memset(Key_now, 0, sizeof Key_now);
  std::memset(Key_prev, 0, sizeof Key_prev);
}
