// AppLog.txt in the start directory: one line per AppLogAdd, Shift-JIS bytes
// as given. A new run starts a new log.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "kit/internal.h"
#include "kit/kit.h"

namespace {

std::string logPath = "AppLog.txt";

}  // namespace

void StartLog(const std::string& hostDirectory) {
  logPath = hostDirectory + "/AppLog.txt";
  if (FILE* file = std::fopen(logPath.c_str(), "wb")) std::fclose(file);
}

int AppLogAdd(const char* format, ...) {
  char line[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  FILE* file = std::fopen(logPath.c_str(), "ab");
  if (!file) return -1;
  std::fputs(line, file);
  std::fputs("\n", file);
  std::fclose(file);
  return 0;
}
