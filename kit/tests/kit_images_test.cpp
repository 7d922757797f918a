// LoadImageFile: bitmaps through the file-operation table, the "_a" mask,
// and missing, cut short or damaged files.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "kit/files.h"
#include "kit/tests/image_writer.h"
#include "kit/tests/kit_fixture.h"

namespace {

// A 24-bit bottom-up BMP of the given rows (0x00RRGGBB, top row first).
std::string Bitmap(const std::vector<std::vector<uint32_t>>& rows) {
  // Takes the width from the first row, so there must be at least one row and all of them equally
  // wide.
  const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
  // Rounds the row up to a multiple of four bytes: three pixels take 9 bytes and get 12.
  const int stride = (w * 3 + 3) & ~3;
  // 54 is the 14-byte file header plus the 40-byte info header. Zero filling leaves row padding,
  // compression and colour count at 0, so only the other fields need setting.
  std::string file(54 + stride * h, '\0');
  // Fields such as the one at offset 2 are not aligned, so they are copied in as bytes. This
  // relies on a little-endian machine.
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
      // Stored row 0 is the bottom one, so it is taken from the last row given.
      const uint32_t p = rows[h - 1 - y][x];
      char* at = &file[54 + y * stride + x * 3];
      at[0] = static_cast<char>(p & 0xFF), at[1] = static_cast<char>(p >> 8 & 0xFF);
      at[2] = static_cast<char>(p >> 16 & 0xFF);
    }
  }
  return file;
}

// Creates the folders on the way. A failed ASSERT_NE leaves only this helper; the calling test
// goes on.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// A table that forwards to plain files and notes every open and close.
std::vector<std::string> opened;
// The table's lambdas capture nothing, so what they count has to live at namespace scope. A test
// resets the counters before it binds the table.
int openHandles = 0;
int seeksToStart = 0;
const FileFunctionTable* plain = nullptr;

// Starts as a copy of the plain table, so the functions not replaced below work unchanged. The
// pointer to the plain table must be set before any of the lambdas runs, as they forward through
// it.
FileFunctionTable RecordingTable() {
  plain = &PlainFileFunctions();
  FileFunctionTable table = *plain;
  table.open = [](const char* path, int a, int b) -> KitFileHandle {
    // Noted before the open is tried, so a name that does not exist is recorded too. Unexpected
    // arguments are added to the name and make the comparison in the test fail.
    opened.push_back(std::string(path) + (a == 0 && b == 1 ? "" : " (odd arguments)"));
    const KitFileHandle h = plain->open(path, a, b);
    // Only an open that succeeded is counted, so the balance with the closes comes to zero when no
    // handle leaks.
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
    // With an item size of 1 the result is a number of bytes: one item of 54 bytes gives 54 where
    // fread would give 1. The loader must not take it for a count of items.
    return plain->read(buffer, 1, size * count, h);
  };
  return table;
}

// The black pixel is there for the transparent draw, which must leave it out.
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
  // The plain functions return before the first assertion, so a failed check cannot leave the
  // recording table bound.
  BindKitFileFunctions(PlainFileFunctions());
  ASSERT_GE(image, 0);
  // The mask's name is looked for after the image itself, although only the image was written; the
  // failed open is still in the list.
  EXPECT_EQ(opened, (std::vector<std::string>{"system\\card\\dry.bmp", "system\\card\\dry_a.bmp"}));
  EXPECT_EQ(openHandles, 0);
  EXPECT_GE(seeksToStart, 1);

  DrawRectangle(0, 0, 640, 480, 0x123456, 1);
  DrawImage(10, 10, image, 1);
  const std::vector<uint32_t> screen = HeadlessBackBuffer();
  auto at = [&](int x, int y) { return screen[(10 + y) * 640 + 10 + x]; };
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      // Black counts as transparent when drawn with 1, so the background is expected there.
      const uint32_t expected = Picture[y][x] == 0 ? 0x123456 : Picture[y][x];
      EXPECT_EQ(at(x, y), expected) << x << "," << y;
    }
  }
  // The first pixel right of the image keeps the background, so the padding bytes of the row were
  // not taken for pixels.
  EXPECT_EQ(at(3, 0), 0x123456u);
}

TEST_F(KitImages, AlphaMaskBesideTheFileGivesEachPixelItsOpacity) {
  WriteFile(folder + "/system/cal/fir.bmp", Bitmap({{0xFFFFFF, 0xFFFFFF, 0xFFFFFF}}));
  // The mask's brightness is the opacity. White at 0x80 over black gives 255 * 128 / 255 = 128, so
  // 0x808080.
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
  // The image is two pixels wide and the mask one. The pixel checked is the one for which the mask
  // has no value.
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
  // An empty or null name is refused with -1 as well.
  EXPECT_EQ(LoadImageFile("", 1), -1);
  EXPECT_EQ(LoadImageFile(nullptr, 1), -1);
}

TEST_F(KitImages, CutShortOrDamagedFilesGiveMinusOne) {
  // Two rows of 6 bytes padded to 8, behind 54 bytes of headers: 70 bytes in all.
  const std::string good = Bitmap({{0xFFFFFF, 0xFFFFFF}, {0xFFFFFF, 0xFFFFFF}});
  // Damages one header field in a copy of the sound file. Offset 10 is the start of the pixels, 18
  // the width, 22 the height and 28 the depth.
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
  // The log must name the file but must not say it is missing, since opening it worked and only
  // its content was refused.
  EXPECT_EQ(log.find(Sjis("がありません")), std::string::npos) << "the file is there";
  EXPECT_NE(log.find("bad.bmp"), std::string::npos);
}

TEST_F(KitImages, HandlesAreSmallAndReleasedByEndKit) {
  WriteFile(folder + "/a.bmp", Bitmap({{0xFFFFFF}}));
  const int first = LoadImageFile("a.bmp", 1);
  const int second = LoadImageFile("A.BMP", 1);  // names match without regard to case
  EXPECT_GE(first, 0);
  // Loading the same file again gives a new handle, one higher, and not the first one.
  EXPECT_EQ(second, first + 1);
  EndKit();
  // Started again both for the draw below and because the fixture's TearDown ends the kit once
  // more. The old handle must not reach anything in the new run.
  ASSERT_EQ(StartKit(), 0);
  EXPECT_EQ(DrawImage(0, 0, second, 0), -1);
}

namespace {

// Eight colours whose channels are 0 or 255, which every form keeps exactly.
TestPicture Primaries() {
  TestPicture picture{5, 3, {}};
  const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF,
                              0xFFFF00, 0x00FFFF, 0xFF00FF, 0x000000};
  // Steps of 3 through eight entries visit each of them once before repeating: 0, 3, 6, 1, 4, 7,
  // 2, 5. Fifteen pixels therefore hold all eight colours, and no two neighbours in the list are
  // equal.
  for (int i = 0; i < 15; ++i) picture.pixels.push_back(colours[(i * 3) % 8]);
  return picture;
}

TestPicture TwoColours() {
  // Nine pixels a row make a 1-bit row spill into a second byte, so the handling of leftover bits
  // is covered.
  TestPicture picture{9, 2, {}};
  for (int i = 0; i < 18; ++i) picture.pixels.push_back(i % 3 == 0 ? 0xFFFFFF : 0xFF0000);
  return picture;
}

// A flat picture that JPEG keeps within a few levels.
TestPicture Flat(int width, int height, uint32_t colour) {
  return TestPicture{width, height, std::vector<uint32_t>(size_t(width) * height, colour)};
}

uint32_t Channel(uint32_t p, int shift) {
  return p >> shift & 0xFF;
}

// The pixels of a loaded image (drawn opaque at 0, 0), or empty.
std::vector<uint32_t> Drawn(int image, int width, int height) {
  std::vector<uint32_t> pixels;
  // A failed load gives an empty list, which the caller's size check then reports.
  if (image < 0) return pixels;
  // A background found in no test picture makes pixels that the image did not cover stand out.
  DrawRectangle(0, 0, 640, 480, 0x123456, 1);
  DrawImage(0, 0, image, 0);
  const std::vector<uint32_t> screen = HeadlessBackBuffer();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(screen[y * 640 + x]);
  return pixels;
}

void Put32At(std::string& file, size_t at, uint32_t value) {
  std::memcpy(&file[at], &value, 4);
}

// PNG stores its numbers with the high byte first: 0x40000009 is written as 40 00 00 09.
void PutBig32At(std::string& file, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// The file with the sides its header claims changed (its bytes stay).
std::string BitmapClaiming(const std::string& bitmap, uint32_t width, uint32_t height) {
  std::string file = bitmap;
  // Offsets 18 and 22 hold 32-bit sides in the 40-byte and 108-byte headers alike. A core header
  // has 16-bit sides in other places, so this does not suit the core forms.
  Put32At(file, 18, width);
  Put32At(file, 22, height);
  return file;
}

std::string PngClaiming(const std::string& png, uint32_t width, uint32_t height) {
  std::string file = png;
  // The header chunk's data begins after 8 bytes of signature, 4 of length and 4 of type; width
  // comes first, then height.
  PutBig32At(file, 16, width);
  PutBig32At(file, 20, height);
  return file;  // the header's check sum is left wrong: the size check comes first
}

// The first frame header's sides changed.
std::string JpegClaiming(const std::string& jpeg, uint16_t width, uint16_t height) {
  std::string file = jpeg;
  // Starts behind the two-byte start marker, and the bound keeps all bytes written below inside
  // the file. The marker C0 opens a baseline frame and C2 a progressive one.
  for (size_t i = 2; i + 9 < file.size(); ++i) {
    const uint8_t marker = static_cast<uint8_t>(file[i + 1]);
    if (static_cast<uint8_t>(file[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
      // Two marker bytes, two of length and one of precision come first. Height stands before
      // width, each with its high byte first.
      file[i + 5] = static_cast<char>(height >> 8), file[i + 6] = static_cast<char>(height);
      file[i + 7] = static_cast<char>(width >> 8), file[i + 8] = static_cast<char>(width);
      break;
    }
  }
  return file;
}

// A literal's bytes, zero bytes included.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  // The array length counts the closing zero, which is left off. Building the string from a plain
  // pointer would stop at the first zero byte.
  return std::string(literal, N - 1);
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  // Moves on by a single byte after each match, so overlapping matches are counted as well.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Loads each file in a child process and gives the handles it got, or
// nothing when the child had not finished after a minute (a load that never
// ends) or died.
std::vector<int> LoadInChild(const std::string& folder, const std::vector<std::string>& files) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  // The child gets its own copy of the started kit, so its loads leave the parent's handles alone.
  // It shares the folder, and its log lines can be read by the parent afterwards.
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    for (size_t i = 0; i < files.size(); ++i) {
      WriteFile(folder + "/system/base.bmp", files[i]);
      const int image = LoadImageFile("system\\base.bmp", 1);
      // Each handle is sent as soon as its load returns, so the number received shows which file a
      // stuck child was working on.
      if (write(fds[1], &image, sizeof image) != sizeof image) _exit(1);
    }
    // Leaves without running the test framework's or the parent's exit handlers a second time.
    _exit(0);
  }
  // The parent gives up its own write end; otherwise the pipe would stay open after the child's
  // death and the wait would last the whole minute.
  close(fds[1]);
  std::vector<int> handles;
  // One deadline for all files together. Each wait gets only the time that is left, so many slow
  // loads cannot add up to more.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (handles.size() < files.size()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    int image;
    // A child that has exited closes the pipe, and the read then gives 0 bytes and ends the loop.
    if (read(fds[0], &image, sizeof image) != sizeof image) break;
    handles.push_back(image);
  }
  close(fds[0]);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return handles;
}

}  // namespace

TEST_F(KitImages, EveryFormTheKitReadsGivesItsPixels) {
  const TestPicture picture = Primaries();
  struct Case {
    std::string name;
    std::string bytes;
    const TestPicture* picture;
  };
  const TestPicture two = TwoColours();
  std::vector<Case> cases;
  for (BitmapForm form : AllBitmapForms) {
    // One bit can index only two colours, so the eight-colour picture would not come back intact
    // from this form.
    const TestPicture* p = form == BitmapForm::Palette1 ? &two : &picture;
    cases.push_back({BitmapFormName(form), EncodeBitmap(*p, form), p});
  }
  cases.push_back({"png rgb", EncodePng(picture, PngForm::Rgb), &picture});
  cases.push_back({"png rgba", EncodePng(picture, PngForm::Rgba), &picture});
  cases.push_back({"png palette", EncodePng(picture, PngForm::Palette), &picture});
  for (const Case& c : cases) {
    // An encoder that failed gives an empty string; stopping here keeps that from looking like a
    // fault of the loader.
    ASSERT_FALSE(c.bytes.empty()) << c.name;
    // The PNG bytes are stored under a .bmp name too, so the loader has to go by the content and
    // not by the extension.
    WriteFile(folder + "/i.bmp", c.bytes);
    const int image = LoadImageFile("i.bmp", 1);
    const std::vector<uint32_t> drawn = Drawn(image, c.picture->width, c.picture->height);
    ASSERT_EQ(drawn.size(), c.picture->pixels.size()) << c.name;
    for (size_t i = 0; i < drawn.size(); ++i) {
      for (int shift : {0, 8, 16}) {  // a 6-bit channel may widen to 0xFE
        EXPECT_NEAR(Channel(drawn[i], shift), Channel(c.picture->pixels[i], shift), 1)
            << c.name << " pixel " << i;
      }
    }
  }

  // 17 rows are two 8-pixel blocks and one row more, so the cut-off last block is decoded as well.
  const TestPicture flat = Flat(24, 17, 0x4080C0);
  for (JpegForm form : {JpegForm::Baseline, JpegForm::Progressive, JpegForm::Grey}) {
    WriteFile(folder + "/i.jpg", EncodeJpeg(flat, form));
    const int image = LoadImageFile("i.jpg", 1);
    const std::vector<uint32_t> drawn = Drawn(image, flat.width, flat.height);
    ASSERT_EQ(drawn.size(), flat.pixels.size()) << static_cast<int>(form);
    // The grey value is 11584 / 100 = 115, or 0x73, and multiplying by 0x010101 puts it in all
    // three channels: 0x737373.
    const uint32_t expected =
        form == JpegForm::Grey ? (0x40 * 30 + 0x80 * 59 + 0xC0 * 11) / 100 * 0x010101 : 0x4080C0;
    for (int shift : {0, 8, 16}) {
      // JPEG is lossy, so a few levels of difference are allowed against the source, but the last
      // pixel must equal the first.
      EXPECT_NEAR(Channel(drawn[0], shift), Channel(expected, shift), 6) << static_cast<int>(form);
      EXPECT_EQ(drawn.back(), drawn[0]) << static_cast<int>(form);
    }
  }
}

// A file may not cost more than a sound one of its size: sides that its bytes
// cannot fill are refused before anything is decoded.
TEST_F(KitImages, ClaimedPixelsTheBytesCannotGiveAreRefused) {
  const TestPicture picture = Primaries();
  // A 5x3 picture takes 54 + 3 * 16 = 102 bytes. Claiming 4000x4000 would need 48,000,000 bytes of
  // pixels.
  const std::string rgb24 = EncodeBitmap(picture, BitmapForm::Rgb24);
  const std::string png = EncodePng(picture, PngForm::Rgb);
  const std::string jpeg = EncodeJpeg(Flat(64, 64, 0x808080), JpegForm::Baseline);
  const std::string progressive = EncodeJpeg(Flat(64, 64, 0x808080), JpegForm::Progressive);
  std::string coreTall = EncodeBitmap(picture, BitmapForm::Core24);
  // Bytes 20 and 21 are the height: 14 bytes of file header, 4 of header size and 2 of width come
  // before it.
  coreTall[20] = coreTall[21] = '\xFF';  // 65535 rows, unsigned in the core header
  // The sides range from plainly too large to awkward: 0x80000000 as a height has no positive
  // counterpart in 32 signed bits, so turning its sign cannot work.
  const struct {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"rle8 16384x16384", BitmapClaiming(EncodeBitmap(picture, BitmapForm::Rle8), 16384, 16384)},
      {"rle8 4000x4000", BitmapClaiming(EncodeBitmap(picture, BitmapForm::Rle8), 4000, 4000)},
      {"rle4 4000x4000", BitmapClaiming(EncodeBitmap(picture, BitmapForm::Rle4), 4000, 4000)},
      {"masks16 4000x4000", BitmapClaiming(EncodeBitmap(picture, BitmapForm::Masks16), 4000, 4000)},
      {"masks32 4000x4000", BitmapClaiming(EncodeBitmap(picture, BitmapForm::Masks32), 4000, 4000)},
      {"palette8 4000x4000",
       BitmapClaiming(EncodeBitmap(picture, BitmapForm::Palette8), 4000, 4000)},
      {"rgb24 4000x4000", BitmapClaiming(rgb24, 4000, 4000)},
      {"rgb24 top-down 4000x4000", BitmapClaiming(rgb24, 4000, static_cast<uint32_t>(-4000))},
      {"rgb24 most negative height", BitmapClaiming(rgb24, 5, 0x80000000u)},
      {"core 65535 rows", coreTall},
      {"png 4000x4000", PngClaiming(png, 4000, 4000)},
      {"png 16384x16384", PngClaiming(png, 16384, 16384)},
      {"jpeg 4000x4000", JpegClaiming(jpeg, 4000, 4000)},
      {"jpeg 65535x65535", JpegClaiming(jpeg, 65535, 65535)},
      {"progressive jpeg 4000x4000", JpegClaiming(progressive, 4000, 4000)},
  };
  for (const auto& c : cases) {
    WriteFile(folder + "/big.bmp", c.bytes);
    EXPECT_EQ(LoadImageFile("big.bmp", 1), -1) << c.name;
  }
  // Every refusal must write its log line, and exactly one each.
  EXPECT_EQ(CountOf(ReadFile(folder + "/AppLog.txt"),
                    Sjis("グラフィックファイル big.bmp を読み込めません") + "\n"),
            std::size(cases));
}

// libpng trusts chunk lengths and, fed past the end of the file, never ends:
// a PNG with any one chunk length damaged is refused, and promptly.
TEST_F(KitImages, PngWithADamagedChunkLengthIsRefusedAndTheLoadEnds) {
  TestPicture picture = Primaries();
  // The palette form is used because it adds a chunk of its own, which the next line makes sure is
  // there.
  const std::string png = EncodePng(picture, PngForm::Palette);
  ASSERT_NE(PngChunkOffset(png, "PLTE"), std::string::npos);
  std::vector<std::string> damaged;
  // Walks the sound bytes and damages a fresh copy at each chunk, so every file has one wrong
  // length. Stepping through the sound file keeps the walk itself on the real chunk borders.
  for (size_t at = 8; at + 12 <= png.size();) {
    std::string file = png;
    PutBig32At(file, at, 0x40000009);
    damaged.push_back(file);
    const auto* p = reinterpret_cast<const uint8_t*>(png.data() + at);
    at += 12 + (size_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3]);
  }
  // An ancillary chunk after the header: the case that made the reader spin.
  std::string withText = png;
  // The signature is 8 bytes; the header chunk is 13 bytes of data plus 12 of length, type and
  // check sum.
  const size_t afterHeader = 8 + 25;
  // The text chunk has five data bytes, the zero in the middle among them, and a check sum of
  // zeros. Its length is sound here and is damaged only after the insertion.
  const std::string text = Bytes("\0\0\0\x05tEXtab\0cd\0\0\0\0");
  withText.insert(afterHeader, text);
  PutBig32At(withText, afterHeader, 0x40000009);
  damaged.push_back(withText);
  damaged.push_back(png);  // and the sound file loads

  std::filesystem::create_directories(folder + "/system");
  const std::vector<int> handles = LoadInChild(folder, damaged);
  // Fewer handles than files means that the child hung or died on the file after the last one
  // reported.
  ASSERT_EQ(handles.size(), damaged.size()) << "a load did not end";
  // Stops one short, because the last file is the undamaged one.
  for (size_t i = 0; i + 1 < handles.size(); ++i) EXPECT_EQ(handles[i], -1) << "chunk " << i;
  EXPECT_GE(handles.back(), 0);
  // The damaged files give one line each and the sound one gives none.
  EXPECT_EQ(CountOf(ReadFile(folder + "/AppLog.txt"),
                    Sjis("グラフィックファイル system\\base.bmp を読み込めません") + "\n"),
            damaged.size() - 1);
}

TEST_F(KitImages, DamagedJpegStreamsAreRefused) {
  const std::string jpeg = EncodeJpeg(Flat(32, 32, 0x808080), JpegForm::Progressive);
  // The cases below cut off these two bytes, the end marker, or put them back, so the file really
  // has to end with them.
  ASSERT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
  // A scan marker and an empty scan header, many times over.
  std::string manyScans = jpeg.substr(0, jpeg.size() - 2);
  const std::string emptyScan = Bytes("\xFF\xDA\x00\x08\x01\x01\x00\x00\x00\x00\x00");
  // Costs 300 * 11 = 3300 bytes, while a progressive decoder would take each scan as another pass
  // over the picture.
  for (int i = 0; i < 300; ++i) manyScans += emptyScan;
  manyScans += "\xFF\xD9";
  std::string arithmetic = jpeg;
  for (size_t i = 0; i + 1 < arithmetic.size(); ++i) {
    if (arithmetic[i] == '\xFF' && arithmetic[i + 1] == '\xC2') {
      arithmetic[i + 1] = '\xCA';  // the same frame, arithmetic-coded
      break;
    }
  }
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut before its end", jpeg.substr(0, jpeg.size() - 2)},
      {"cut in a scan", jpeg.substr(0, jpeg.size() / 2)},
      {"a segment past the end", jpeg.substr(0, 30)},
      {"three hundred scans", manyScans},
      {"arithmetic coding", arithmetic},
      {"no frame", "\xFF\xD8\xFF\xD9"},
  };
  for (const auto& c : cases) {
    WriteFile(folder + "/j.jpg", c.bytes);
    EXPECT_EQ(LoadImageFile("j.jpg", 1), -1) << c.name;
  }
  // The undamaged file loads, so the refusals above come from the damage and not from the
  // progressive form.
  WriteFile(folder + "/j.jpg", jpeg);
  EXPECT_GE(LoadImageFile("j.jpg", 1), 0);
}

// Formats the game does not use are not decoded at all.
TEST_F(KitImages, OnlyBitmapPngAndJpegAreRead) {
  const std::string gif = Bytes(
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00!\xF9\x04\x01\x00\x00\x00"
      "\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;");
  const std::string tga =
      Bytes("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x01\x00\x18\x00\xFF\xFF\xFF");
  const std::string xpm = "/* XPM */\nstatic char *x[] = {\"1 1 1 1\", \"a c #FFFFFF\", \"a\"};\n";
  // All three are stored under a .bmp name, so it is their content that has to be refused.
  for (const std::string& bytes : {gif, tga, xpm}) {
    WriteFile(folder + "/other.bmp", bytes);
    EXPECT_EQ(LoadImageFile("other.bmp", 1), -1) << bytes.substr(0, 6);
  }
}

// The loader believes the table no further than its reads deliver: a table
// whose file size is larger than what it can read, or whose reads fail.
TEST_F(KitImages, ATableThatDeliversLessThanItsSizeFailsTheLoad) {
  WriteFile(folder + "/t.bmp", EncodeBitmap(Primaries(), BitmapForm::Rgb24));
  // The lambdas below forward through this pointer, and this test does not go through
  // RecordingTable, which would set it.
  plain = &PlainFileFunctions();
  FileFunctionTable lyingSize = *plain;
  lyingSize.tell = [](KitFileHandle h) -> int64_t {
    const int64_t position = plain->tell(h);
    // The start is still reported as 0, so only the position at the end is wrong: the 102 bytes of
    // this file appear as 202.
    return position > 0 ? position + 100 : position;  // 100 bytes more than there are
  };
  FileFunctionTable failingRead = *plain;
  failingRead.read = [](void*, size_t, size_t, KitFileHandle) -> size_t {
    // As an unsigned number this is the largest there is, so a check for merely enough bytes would
    // take the failure for success.
    return static_cast<size_t>(-1);
  };
  for (const FileFunctionTable* table : {&lyingSize, &failingRead}) {
    BindKitFileFunctions(*table);
    const int image = LoadImageFile("t.bmp", 1);
    // The plain table is bound again before the check and before the next round.
    BindKitFileFunctions(PlainFileFunctions());
    EXPECT_EQ(image, -1);
  }
  EXPECT_EQ(CountOf(ReadFile(folder + "/AppLog.txt"),
                    Sjis("グラフィックファイル t.bmp を読み込めません") + "\n"),
            2u);
}
