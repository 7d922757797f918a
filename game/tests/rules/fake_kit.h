// A stand-in for the kit's random numbers and input states, so the rules run
// as pure functions over the state tables.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// RandomUpTo answers these values in order (each taken modulo n + 1), then a
// seeded generator.
void ScriptRandom(std::initializer_list<int> values);
// The arguments RandomUpTo was called with since the last ResetFakeKit.
const std::vector<int>& RandomCalls();

void SetKeyDown(int scanCode, bool down);
void SetPad(int pad, uint32_t bits);
int KeyStateReads();
int PadReads(int pad);

void ResetFakeKit();

// A fresh empty folder that is the current directory until the object ends.
struct TemporaryFolder {
  TemporaryFolder();
  ~TemporaryFolder();
  std::string path;
  std::string previous;
};

// Whole-file helpers for the tests' fixtures.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);
