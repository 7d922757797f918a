// Writes the seed archives of the archive fuzzer into the folder given.
#include <cstdio>
#include <string>
#include <vector>

#include "files/tests/dxa_writer.h"

// Packs each list of path and content pairs into its own numbered archive, seed0.dxa to seed4.dxa,
// and exits with 2 on a wrong argument count.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  // The byte 0x5C inside the pair 95 5C equals '\\' but is no separator; the last seed has no
  // items.
  const std::vector<std::vector<DxaItem>> seeds = {
      {{"card\\dry.bmp", std::string(300, 'd')}, {"X", "root x"}},
      {{"A\\B", "file b"}, {"A\\C\\", ""}, {"X", "x"}, {"D\\F", "in d"}},
      {{"\x95\x5C\x8E\xA6\\y", "sjis"}, {"sub\\deep\\z.bin", std::string(2000, 'z')}},
      {{"D\\X", "d x"}, {"A\\C\\X", "acx"}, {"X", ""}},
      {},
  };
  int written = 0;
  for (size_t i = 0; i < seeds.size(); ++i) {
    const std::string path = folder + "/seed" + std::to_string(i) + ".dxa";
    // A failed write does not stop the loop; 4 of 5 written gives exit code 1.
    if (WriteDxa(path, seeds[i])) ++written;
  }
  std::printf("%d seeds in %s\n", written, folder.c_str());
  return written == static_cast<int>(seeds.size()) ? 0 : 1;
}
