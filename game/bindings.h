// key.ini decoded into the key table, and a player's eight action bits.
#pragma once

#include <cstdint>

// Reads the binding file (plain name relative to the current directory, found
// without regard to case). 0 when the file was opened, -1 when it cannot be.
int32_t LoadKeyBindings(const char* path);

// The ActionBits of player 0 or 1 at this moment; 0 for a player without a record.
int32_t ReadPlayerActions(int32_t player);
