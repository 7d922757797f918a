// The capture loop: reads every pad and the keyboard over and over, binds the
// first newly pressed input to the selected slot and moves to the next slot.
// A lost device stops the loop; ActiveCheck_T restarts it.
#pragma once

#include <cstdint>

void PollLoop();  // runs while Run_flag is true
void DetectInput();
void NextSlot();
void AssignPad(int16_t pad, int16_t bit);
void AssignKey(int16_t scanCode);
void DeviceLost();
void ActiveCheck_T_Timer();

// The highest pad number and pad bit a binding can hold.
constexpr int HighestBindablePad = 127;
constexpr int HighestBindablePadBit = 20;
