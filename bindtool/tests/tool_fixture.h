// A fresh tool per test: its own folder, virtual pads, message boxes and the
// end of the program recorded instead of shown or done, and a script player
// that acts from inside the capture loop's yields.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

struct Step {
  std::function<bool()> until;  // the step waits for this (none: at once)
  std::function<void()> then;
};
Step Do(std::function<void()> action);
Step WaitFor(std::function<bool()> condition, std::function<void()> action = {});
Step Pause(int ms);
// Acts between two passes of the capture loop, so that one pass sees all the
// inputs the action sets, and none of them is seen by a pass half read.
Step BetweenPasses(std::function<void()> action);

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A virtual pad; pads are numbered in the order they are attached.
  void AttachPad(int axes, int buttons);
  void SetButton(int pad, int button, bool down);
  void SetAxis(int pad, int axis, int16_t value);

  // Key events with the X key code that the X server would give.
  static void PressKey(uint32_t xKeycode, bool autoRepeat = false);
  static void ReleaseKey(uint32_t xKeycode, bool autoRepeat = false);

  // Runs the steps in order, from within whatever loop is running; ends the
  // program with "キャンセル" when the steps leave it running.
  void Play(std::vector<Step> steps, int timeoutMs = 30000);

  static void WriteKeyFile(const std::vector<uint8_t>& bytes);
  static bool KeyFileExists();
  static std::vector<uint8_t> ReadKeyFile();
  static std::string KeyText(int slot);
  static QWidget* Control(const char* name);
  static void Activate(QWidget* window);

  static std::vector<std::string> messages;
  static std::vector<int> endCodes;

 private:
  std::string folder_;
  std::string previousFolder_;
  std::vector<SDL_Joystick*> pads_;
  std::vector<int> padIndexes_;
};

// Bytes of a key.ini holding these values.
std::vector<uint8_t> KeyFileBytes(const std::vector<int16_t>& values);
