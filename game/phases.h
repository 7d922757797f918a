// The screens that frame a game: the countdown and the end screen.
#pragma once

#include <cstdint>

constexpr uint8_t Countdown = 0;
constexpr uint8_t EndScreen = 1;

void RunPhaseScreen(uint8_t ending);
