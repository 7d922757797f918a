// The Shift-JIS bytes of a UTF-8 text, as the game passes its strings: for
// the kit's tests and benchmarks, whose sources are UTF-8.
#pragma once

#include <iconv.h>

#include <string>

inline std::string Sjis(const std::string& utf8) {
  iconv_t converter = iconv_open("CP932", "UTF-8");
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  char* o = out.data();
  size_t inLeft = utf8.size(), outLeft = out.size();
  iconv(converter, &in, &inLeft, &o, &outLeft);
  iconv_close(converter);
  out.resize(out.size() - outLeft);
  return out;
}
