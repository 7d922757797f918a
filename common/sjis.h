// The Shift-JIS scanning rule used wherever names and paths are walked.
#pragma once

#include <cstddef>

// A byte in 0x81-0x9F or 0xE0-0xFC begins a two-byte character.
inline bool IsSjisLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Length in bytes of the character that starts at text[i] of a zero-terminated
// string: 2 for a pair, 1 otherwise (a lead byte right before the terminator
// counts as a single byte).
inline size_t SjisCharLength(const char* text, size_t i) {
  return IsSjisLeadByte(static_cast<unsigned char>(text[i])) && text[i + 1] != '\0' ? 2 : 1;
}
