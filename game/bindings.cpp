#include "game/bindings.h"

#include <cstdio>
#include <cstring>

#include "files/filename.h"
#include "game/state.h"
#include "kit/kit.h"

namespace {

constexpr int RecordBytes = BindingsPerPlayer * 2;
constexpr int MaxFileBytes = KeyTableRecords * RecordBytes;
constexpr int KeyboardDevice = 0;
constexpr int FirstPad = 1;
constexpr int LastPad = 9;

// File entry i (BindingOrder) goes to this table entry (ActionBits bit).
constexpr int TableEntryOfFileEntry[BindingsPerPlayer] = {3, 0, 1, 2, 4, 5, 6, 7};

KeyTableEntry DecodeBinding(uint8_t low, uint8_t high) {
  if (high != 0) return KeyTableEntry{high, int32_t(1u << (low % 32))};
  return KeyTableEntry{KeyboardDevice, low};
}

}  // namespace

int32_t LoadKeyBindings(const char* path) {
  FILE* file = OpenFileIgnoringCase(path, "rb");
  if (!file) return -1;
  // Bytes past the end of the file read as 0xFF, so a cut entry is unbound.
  uint8_t bytes[MaxFileBytes];
  std::memset(bytes, 0xFF, sizeof bytes);
  const size_t length = std::fread(bytes, 1, sizeof bytes, file);
  std::fclose(file);

  // A record counts when at least its first byte lies in the file.
  const int records = int((length + RecordBytes - 1) / RecordBytes);
  for (int r = 0; r < records; ++r) {
    const uint8_t* record = bytes + r * RecordBytes;
    for (int i = 0; i < BindingsPerPlayer; ++i) {
      keyTable[r][TableEntryOfFileEntry[i]] = DecodeBinding(record[2 * i], record[2 * i + 1]);
    }
  }
  keyRecordCount = records;
  return 0;
}

int32_t ReadPlayerActions(int32_t player) {
  if (player < 0 || player >= keyRecordCount) return 0;
  // Each device is read at most once per call; later entries reuse the reading.
  char keys[256] = {};
  bool keysRead = false;
  uint32_t pads[LastPad + 1];
  bool padRead[LastPad + 1] = {};

  int32_t result = 0;
  for (int i = 0; i < BindingsPerPlayer; ++i) {
    const KeyTableEntry& e = keyTable[player][i];
    bool down = false;
    if (e.device == KeyboardDevice) {
      if (!keysRead) {
        GetKeyStates(keys);
        keysRead = true;
      }
      down = keys[e.code & 0xFF] != 0;
    } else if (e.device >= FirstPad && e.device <= LastPad) {
      if (!padRead[e.device]) {
        pads[e.device] = GetPadBits(e.device);
        padRead[e.device] = true;
      }
      down = (pads[e.device] & uint32_t(e.code)) != 0;
    }
    if (down) result |= 1 << i;
  }
  return result;
}
