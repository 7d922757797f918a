// Form1, the tool's one window: the 16 slots of the two players, the dead-zone
// slider, the list of pads found, "決定" and "キャンセル", and the recovery
// timer ActiveCheck_T. Its handlers carry the names of their control and event.
#pragma once

#include <cstdint>
#include <string>

#include "dinput/dinput.h"

class QWidget;

// The window exists, hidden, from the first of these calls on.
QWidget* Form1Window();
DiWindow Form1Handle();
bool Form1Exists();
void ShowForm1();  // shows it, centred on the screen
void StopForm1();  // stops its timer and hides it: nothing more happens in it
void DestroyForm1();

// Controls the procedures write.
void SetKeyText(int slot, const std::string& text);
void SelectKeySel(int slot);
void EnableActiveCheckTimer();
void SetFoundPadText(const std::string& text);

// Procedures of the window.
void ShowFoundPads();
void ShowKeys();

// Handlers.
void Key_sel_Click(int16_t index);
void Deadzone_Change();
void OK_btn_Click();
void Chancel_btn_Click();
void Form_Unload(int16_t& cancel);
