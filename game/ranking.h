// The ranking tables, their file rank.vlt, and the ranking screen.
#pragma once

#include <cstdint>

void DefaultRanking();  // ranking := the contents of a new file
void LoadRanking();     // reads rank.vlt, first creating it when it cannot be opened
int SaveRanking();      // writes all 280 bytes; 0, or -1 when it cannot be written
// Inserts a result that beats the 10th entry of the variant's table.
void InsertRankingEntry(uint8_t variant, int32_t result, const char* name);
// The ranking of the current variant over the darkened backdrop, until
// currentPlayer presses ButtonB or the window closes; Escape ends the program.
void ShowRanking();
