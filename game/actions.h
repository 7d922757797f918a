// currentPlayer's buttons turned into moves: cursors, playing cards, chains,
// score and clock, the shop, give-up and discard.
#pragma once

#include <cstdint>

void HandlePlayerActions();

// True when the terrain card next extends a chain after the terrain card prev.
bool ChainFollowers(int16_t prevCard, int16_t nextCard);
