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

// Only the ASCII letters a-z upper-case; callers apply it to single-byte
// characters only, never to either byte of a pair.
inline char UpperAsciiLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
}

// Whether the last character of the zero-terminated text of length bytes is
// '\' or '/': the second byte of a pair (0x5C in 0x95 0x5C) never is one.
inline bool SjisEndsWithSeparator(const char* text, size_t length) {
  size_t last = length;
  for (size_t i = 0; i < length; i += SjisCharLength(text, i)) last = i;
  return last < length && (text[last] == '\\' || text[last] == '/');
}
