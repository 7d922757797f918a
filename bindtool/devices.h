// The tool's DirectInput devices: set-up and release, the pads' dead zone and
// saturation, reading, the tests for a lost device and its recovery, and the
// window's input method. Every device call is judged by the code it leaves;
// none ends an operation early unless said.
#pragma once

#include <cstdint>
#include <string>

#include "dinput/dinput.h"

// Set-up: DirectInput, the keyboard and every attached joystick on Form1's
// window. A failure before the first pad is ready shows "初期化エラー",
// releases what was made and leaves Run_flag false.
void InitDX();
void InitDirectInput();
void ReleaseDX();

void SetDeadZone(int16_t pad, int16_t percent);
DiResult SetSaturation(int16_t pad, int16_t percent);

// The pads found at set-up, numbered 1..PadCount(); 0 without a list.
int PadCount();
std::string PadListName(int pad);
int PadButtonCount(int pad);

bool IsLostCode(DiResult code);  // not acquired, input lost, invalid, other has priority
bool PadAlive(int16_t pad);
int32_t SamplePad(int16_t pad);  // PadBits mask
bool KeyboardAlive();
void SampleKeyboard(uint8_t table[256]);
void ReacquirePad(int16_t pad);
void ReacquireKeyboard();

// Keeps the input method of Form1's window closed.
void ImeOff();
