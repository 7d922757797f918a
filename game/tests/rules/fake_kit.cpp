/*
 * Replaces the kit's random and input calls with versions driven by file-level state that the
 * tests set and inspect. Setters fill the state, the kit functions read it and count or record
 * their calls, and ResetFakeKit returns everything to a known start. It also supplies the
 * temporary directory and the file helpers.
 */
#include "fake_kit.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>

#include "kit/kit.h"

namespace {

std::deque<int> scripted;
std::vector<int> calls;
std::mt19937 generator(12345);
char keyStates[256];
uint32_t padStates[10];
int keyReads;
int padReads[10];

}  // namespace

int RandomUpTo(int n) {
  calls.push_back(n);
  // The call is already recorded, so tests can see the -1 of an empty deck. Going on would divide
  // by zero at n = -1 when a script is waiting.
  if (n < 0) return 0;
  if (!scripted.empty()) {
    const int value = scripted.front();
    scripted.pop_front();
    return value % (n + 1);
  }
  return std::uniform_int_distribution<int>(0, n)(generator);
}

int GetKeyStates(char* states) {
  ++keyReads;
  std::memcpy(states, keyStates, sizeof keyStates);
  return 0;
}

uint32_t GetPadBits(int pad) {
  if (pad < 1 || pad > 9) return 0;
  ++padReads[pad];
  return padStates[pad];
}

void ScriptRandom(std::initializer_list<int> values) {
  scripted.assign(values);
}
const std::vector<int>& RandomCalls() {
  return calls;
}
void SetKeyDown(int scanCode, bool down) {
  keyStates[scanCode & 0xFF] = down ? 1 : 0;
}
void SetPad(int pad, uint32_t bits) {
  padStates[pad] = bits;
}
int KeyStateReads() {
  return keyReads;
}
int PadReads(int pad) {
  return padReads[pad];
}

void ResetFakeKit() {
  scripted.clear();
  calls.clear();
  // Reseeding makes unscripted draws repeat the same sequence after a reset.
  generator.seed(12345);
  std::memset(keyStates, 0, sizeof keyStates);
  std::memset(padStates, 0, sizeof padStates);
  keyReads = 0;
  std::memset(padReads, 0, sizeof padReads);
}

TemporaryFolder::TemporaryFolder() {
  char cwd[4096];
  previous = getcwd(cwd, sizeof cwd) ? cwd : ".";
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/rules-test-XXXXXX";
  path = mkdtemp(pattern);
  if (chdir(path.c_str()) != 0) std::abort();
}

TemporaryFolder::~TemporaryFolder() {
  // Leave the folder before deleting it, so later relative paths still resolve.
  if (chdir(previous.c_str()) != 0) return;
  std::string command = "rm -rf '" + path + "'";
  if (std::system(command.c_str()) != 0) return;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  // An int keeps EOF distinct from the byte 0xFF.
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
  std::fclose(f);
  return bytes;
}
