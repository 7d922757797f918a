/*
 * Keeps Key_data in key.ini as one 16-bit value per slot, in slot order and low byte first.
 * LoadKeys overwrites only the entries it can read, whereas SaveKeys writes all of them in one
 * block and ends the program if that fails. SetDefaultKeys supplies the bindings when ShowKeys
 * finds every entry zero.
 */
#include "key_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/filename.h"
#include "platform.h"
#include "tool_state.h"

namespace {

constexpr const char* KeyFileName = "key.ini";

void ReportSaveFailure(int error) {
  ShowMessageBox("実行時エラー '" + std::to_string(error) + "':\n\n" + std::strerror(error));
  EndProgram(1);
}

}  // namespace

void LoadKeys() {
  FILE* f = OpenFileIgnoringCase(KeyFileName, "rb");
  if (!f) {
    ShowMessageBox("ファイルがありません。");
    return;
  }
  // A file shorter than 32 bytes fills only the entries it holds whole.
  for (int i = 0; i < BindingSlotCount; ++i) {
    unsigned char bytes[2];
    const size_t got = std::fread(bytes, 1, 2, f);
    if (got != 2) {
      if (std::ferror(f)) ShowMessageBox("ファイルがありません。");
      break;
    }
    // Bytes 5 and 2 give 5 + 512 = 517, which is pad 2, bit 5.
    Key_data[i] = static_cast<KeyBinding>(bytes[0] | (bytes[1] << 8));
  }
  std::fclose(f);
}

void SaveKeys() {
  // Opened for update so that a longer file keeps its length and later bytes.
  FILE* f = OpenFileIgnoringCase(KeyFileName, "r+b");
  // Only a missing file is created; any other error is reported, since "wb" would empty an
  // existing file.
  if (!f && errno == ENOENT) f = OpenFileIgnoringCase(KeyFileName, "wb");
  if (!f) {
    ReportSaveFailure(errno);
    return;
  }
  unsigned char bytes[KeyBindingFileSize];
  for (int i = 0; i < BindingSlotCount; ++i) {
    const uint16_t v = static_cast<uint16_t>(Key_data[i]);
    bytes[2 * i] = static_cast<unsigned char>(v & 0xFF);
    bytes[2 * i + 1] = static_cast<unsigned char>(v >> 8);
  }
  errno = 0;
  const bool written = std::fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes;
  int error = errno;
  // Closing flushes buffered bytes, so a write error may show up only here.
  const bool closed = std::fclose(f) == 0;
  if (!closed && error == 0) error = errno;
  if (!written || !closed) ReportSaveFailure(error != 0 ? error : EIO);
}

void SetDefaultKeys() {
  // In slot order: up, down, left, right, then buttons A to D.
  static const KeyBinding defaults[BindingsPerPlayer] = {200, 208, 203, 205, 44, 45, 46, 47};
  for (int i = 0; i < BindingsPerPlayer; ++i) Key_data[i] = defaults[i];
  for (int i = BindingsPerPlayer; i < BindingSlotCount; ++i) Key_data[i] = UnboundKey;
}
