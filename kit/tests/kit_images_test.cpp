// LoadImageFile: bitmaps through the file-operation table, the "_a" mask,
// and missing, cut short or damaged files.
#include <cstring>
#include <vector>

#include "kit/files.h"
#include "kit/tests/kit_fixture.h"

namespace {

// A 24-bit bottom-up BMP of the given rows (0x00RRGGBB, top row first).
std::string Bitmap(const std::vector<std::vector<uint32_t>>& rows) {
  const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
  const int stride = (w * 3 + 3) & ~3;
  std::string file(54 + stride * h, '\0');
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&file[at], &v, 2); };
  file[0] = 'B', file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  put16(26, 1);
  put16(28, 24);
  put32(34, static_cast<uint32_t>(stride * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t p = rows[h - 1 - y][x];
      char* at = &file[54 + y * stride + x * 3];
      at[0] = static_cast<char>(p & 0xFF), at[1] = static_cast<char>(p >> 8 & 0xFF);
      at[2] = static_cast<char>(p >> 16 & 0xFF);
    }
  }
  return file;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// A table that forwards to plain files and notes every open and close.
std::vector<std::string> opened;
int openHandles = 0;
int seeksToStart = 0;
const FileFunctionTable* plain = nullptr;

FileFunctionTable RecordingTable() {
  plain = &PlainFileFunctions();
  FileFunctionTable table = *plain;
  table.open = [](const char* path, int a, int b) -> KitFileHandle {
    opened.push_back(std::string(path) + (a == 0 && b == 1 ? "" : " (odd arguments)"));
    const KitFileHandle h = plain->open(path, a, b);
    if (h) ++openHandles;
    return h;
  };
  table.close = [](KitFileHandle h) {
    --openHandles;
    return plain->close(h);
  };
  table.seek = [](KitFileHandle h, int64_t offset, int origin) {
    if (offset == 0 && origin == 0) ++seeksToStart;
    return plain->seek(h, offset, origin);
  };
  // Counts bytes whatever the item size, as an archive handle does.
  table.read = [](void* buffer, size_t size, size_t count, KitFileHandle h) -> size_t {
    return plain->read(buffer, 1, size * count, h);
  };
  return table;
}

const std::vector<std::vector<uint32_t>> Picture = {
    {0xFF0000, 0x00FF00, 0x000000},
    {0x0000FF, 0xFFFFFF, 0x808080},
};

}  // namespace

using KitImages = HeadlessKit;

TEST_F(KitImages, LoadsABitmapThroughTheTableAndClosesIt) {
  WriteFile(folder + "/system/card/dry.bmp", Bitmap(Picture));
  opened.clear();
  openHandles = seeksToStart = 0;
  BindKitFileFunctions(RecordingTable());
  const int image = LoadImageFile("system\\card\\dry.bmp", 1);
  BindKitFileFunctions(PlainFileFunctions());
  ASSERT_GE(image, 0);
  EXPECT_EQ(opened, (std::vector<std::string>{"system\\card\\dry.bmp", "system\\card\\dry_a.bmp"}));
  EXPECT_EQ(openHandles, 0);
  EXPECT_GE(seeksToStart, 1);

  DrawRectangle(0, 0, 640, 480, 0x123456, 1);
  DrawImage(10, 10, image, 1);
  const std::vector<uint32_t> screen = HeadlessBackBuffer();
  auto at = [&](int x, int y) { return screen[(10 + y) * 640 + 10 + x]; };
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      const uint32_t expected = Picture[y][x] == 0 ? 0x123456 : Picture[y][x];
      EXPECT_EQ(at(x, y), expected) << x << "," << y;
    }
  }
  EXPECT_EQ(at(3, 0), 0x123456u);
}

TEST_F(KitImages, AlphaMaskBesideTheFileGivesEachPixelItsOpacity) {
  WriteFile(folder + "/system/cal/fir.bmp", Bitmap({{0xFFFFFF, 0xFFFFFF, 0xFFFFFF}}));
  WriteFile(folder + "/system/cal/fir_a.bmp", Bitmap({{0xFFFFFF, 0x808080, 0x000000}}));
  const int image = LoadImageFile("system\\cal\\fir.bmp", 1);
  ASSERT_GE(image, 0);
  DrawRectangle(0, 0, 640, 480, 0, 1);
  DrawImage(0, 0, image, 1);
  EXPECT_EQ(Pixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(Pixel(1, 0), 0x808080u);
  EXPECT_EQ(Pixel(2, 0), 0u);
}

TEST_F(KitImages, MaskOfAnotherSizeIsLeftOut) {
  WriteFile(folder + "/a.bmp", Bitmap({{0xFFFFFF, 0xFFFFFF}}));
  WriteFile(folder + "/a_a.bmp", Bitmap({{0}}));
  const int image = LoadImageFile("a.bmp", 1);
  ASSERT_GE(image, 0);
  DrawImage(0, 0, image, 0);
  EXPECT_EQ(Pixel(1, 0), 0xFFFFFFu);
}

TEST_F(KitImages, MissingFileGivesMinusOneAndItsLogLine) {
  EXPECT_EQ(LoadImageFile("system\\card\\fir.bmp", 1), -1);
  const std::string log = ReadFile(folder + "/AppLog.txt");
  EXPECT_NE(log.find(Sjis("グラフィックファイル system\\card\\fir.bmp がありません") + "\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(LoadImageFile("", 1), -1);
  EXPECT_EQ(LoadImageFile(nullptr, 1), -1);
}

TEST_F(KitImages, CutShortOrDamagedFilesGiveMinusOne) {
  const std::string good = Bitmap({{0xFFFFFF, 0xFFFFFF}, {0xFFFFFF, 0xFFFFFF}});
  auto withField = [&](size_t at, uint32_t value) {
    std::string bad = good;
    std::memcpy(&bad[at], &value, 4);
    return bad;
  };
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"magic only", "BM"},
      {"header cut", good.substr(0, 30)},
      {"pixels cut", good.substr(0, good.size() - 5)},
      {"garbage", "BM" + std::string(200, '\x7F')},
      {"huge width", withField(18, 0x7FFFFFFF)},
      {"huge height", withField(22, 0x40000000)},
      {"pixels past the end", withField(10, 0x7FFFFFF0)},
      {"bad depth", withField(28, 0x00000011)},
      {"not an image", "hello, this is text"},
  };
  for (const auto& c : cases) {
    WriteFile(folder + "/bad.bmp", c.bytes);
    EXPECT_EQ(LoadImageFile("bad.bmp", 1), -1) << c.name;
  }
  const std::string log = ReadFile(folder + "/AppLog.txt");
  EXPECT_EQ(log.find(Sjis("がありません")), std::string::npos) << "the file is there";
  EXPECT_NE(log.find("bad.bmp"), std::string::npos);
}

TEST_F(KitImages, HandlesAreSmallAndReleasedByEndKit) {
  WriteFile(folder + "/a.bmp", Bitmap({{0xFFFFFF}}));
  const int first = LoadImageFile("a.bmp", 1);
  const int second = LoadImageFile("A.BMP", 1);  // names match without regard to case
  EXPECT_GE(first, 0);
  EXPECT_EQ(second, first + 1);
  EndKit();
  ASSERT_EQ(StartKit(), 0);
  EXPECT_EQ(DrawImage(0, 0, second, 0), -1);
}
