// Writes the seeds of the image fuzzer into the folder given: the game's own
// bitmaps as the art program draws them, and a few of them in every other
// form the kit reads (palettes, run-length codes, the core header, 16 and 32
// bits, bit-field masks, PNG, JPEG).
#include <cstdio>
#include <string>

#include "art/bmp.h"
#include "art/catalogue.h"
#include "kit/tests/image_writer.h"

namespace {

TestPicture PictureOf(const Image& image) {
  TestPicture picture{image.width, image.height, {}};
  for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
    picture.pixels.push_back(image.rgb[i] << 16 | image.rgb[i + 1] << 8 | image.rgb[i + 2]);
  return picture;
}

bool Write(const std::string& path, const std::string& bytes) {
  if (bytes.empty()) return false;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  int written = 0, failed = 0;
  auto add = [&](const std::string& name, const std::string& bytes) {
    (Write(folder + "/" + name, bytes) ? written : failed) += 1;
  };
  int index = 0;
  for (const ArtFile& art : ArtFiles()) {
    const Image image = art.draw();
    const std::vector<uint8_t> bmp = EncodeBmp(image);
    add("game" + std::to_string(index) + ".bmp", std::string(bmp.begin(), bmp.end()));
    // The first tile, the first card and an item icon in every other form.
    if (index == 0 || index == 17 || index == 33) {
      const TestPicture picture = PictureOf(image);
      const std::string stem = "form" + std::to_string(index) + "-";
      for (BitmapForm form : AllBitmapForms)
        add(stem + BitmapFormName(form) + ".bmp", EncodeBitmap(picture, form));
      add(stem + "rgb.png", EncodePng(picture, PngForm::Rgb));
      add(stem + "rgba.png", EncodePng(picture, PngForm::Rgba));
      add(stem + "palette.png", EncodePng(picture, PngForm::Palette));
      add(stem + "baseline.jpg", EncodeJpeg(picture, JpegForm::Baseline));
      add(stem + "progressive.jpg", EncodeJpeg(picture, JpegForm::Progressive));
      add(stem + "grey.jpg", EncodeJpeg(picture, JpegForm::Grey));
    }
    ++index;
  }
  std::printf("%d seeds in %s\n", written, folder.c_str());
  return failed == 0 ? 0 : 1;
}
