// Dealing one card from the shared deck by weight.
#pragma once

#include <cstdint>

// The dealt CardType for player p, or Empty when the deck holds no card.
// In the Solitaire variant the dealt card leaves the deck.
int16_t DealCard(int16_t player);
