// key.ini: the 16 bindings of the two players, 32 bytes of signed 16-bit
// little-endian values, read at start-up and written on "決定".
#pragma once

// Reads key.ini into Key_data; a missing or unreadable file is reported in a
// message box and leaves the entries not yet read as they were.
void LoadKeys();

// Writes Key_data into the first 32 bytes of key.ini, creating it when missing
// and keeping any longer file's further bytes. A failure is reported with the
// system's error number and text, and the program ends.
void SaveKeys();

// Player 1: the arrow keys and Z, X, C, V. Player 2: unbound.
void SetDefaultKeys();
