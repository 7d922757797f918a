// LoadImageFile: bitmaps read through the kit's file-operation table, with the
// optional "_a" alpha-mask file beside each one.
//
// A file is read whole through the table, its structure is checked, and only
// then is it decoded, from that same copy, through a stream that reports short
// reads and the end truthfully. Three formats are decoded: BMP (SDL's reader),
// PNG and JPEG (SDL_image's). The checks make every decode end and bound what
// it costs: a file is refused when the pixels it claims cannot come from its
// bytes, so a damaged file never costs more than a sound one of its size.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/sjis.h"
#include "kit/files.h"
#include "kit/internal.h"
#include "kit/kit.h"

namespace {

// The kit's log lines are Shift-JIS bytes; each is written here as bytes, with
// its text in the comment, so that any compiler builds this file as it is.
// "グラフィックファイル %s がありません"
constexpr char MissingImageLine[] =
    "\x83\x4f\x83\x89\x83\x74\x83\x42\x83\x62\x83\x4e\x83\x74\x83\x40\x83\x43\x83\x8b"
    " %s \x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
// "グラフィックファイル %s を読み込めません"
constexpr char UnreadableImageLine[] =
    "\x83\x4f\x83\x89\x83\x74\x83\x42\x83\x62\x83\x4e\x83\x74\x83\x40\x83\x43\x83\x8b"
    " %s \x82\xf0\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1";
// "グラフィックファイル %s の大きさが合いません"
constexpr char MaskSizeLine[] =
    "\x83\x4f\x83\x89\x83\x74\x83\x42\x83\x62\x83\x4e\x83\x74\x83\x40\x83\x43\x83\x8b"
    " %s \x82\xcc\x91\xe5\x82\xab\x82\xb3\x82\xaa\x8d\x87\x82\xa2\x82\xdc\x82\xb9\x82\xf1";

// No game image comes near these; a file beyond them is refused unread.
constexpr int64_t MaxImageSide = 16384;
constexpr int64_t MaxImagePixels = int64_t{1} << 24;  // 64 MiB as 32-bit pixels
constexpr int64_t MaxImageFileBytes = 4 * MaxImagePixels + (int64_t{1} << 20);

// The most pixels that each byte of coded data can give in a sound file:
// an RLE code of two bytes paints at most 255 pixels; deflate expands a byte
// to at most 1032; a JPEG needs at least one bit for each 8x8 block in its
// first scan.
constexpr int64_t RlePixelsPerByte = 128;
constexpr int64_t DeflateBytesPerByte = 1032;
constexpr int64_t JpegPixelsPerByte = 512;
// Each scan of a progressive JPEG walks the whole image again.
constexpr int MaxJpegScans = 100;

uint32_t Little16(const uint8_t* p) {
  return p[0] | p[1] << 8;
}
uint32_t Little32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint32_t Big16(const uint8_t* p) {
  return p[0] << 8 | p[1];
}
uint32_t Big32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

bool SidesFit(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= MaxImageSide && height <= MaxImageSide &&
         width * height <= MaxImagePixels;
}

// --- Reading the file ---------------------------------------------------------

// The whole file through the table: its size from a seek to the end, then
// reads until that many bytes have come. False when the size cannot be found
// or is too large, or when a read delivers nothing (or more than it was asked
// for) before the end.
bool ReadWholeFile(KitFileHandle handle, std::vector<uint8_t>* bytes) {
  const FileFunctionTable& files = KitFileFunctions();
  if (files.seek(handle, 0, 2) != 0) return false;
  const int64_t size = files.tell(handle);
  if (size < 0 || size > MaxImageFileBytes || files.seek(handle, 0, 0) != 0) return false;
  bytes->resize(static_cast<size_t>(size));
  size_t done = 0;
  while (done < bytes->size()) {
    const size_t wanted = std::min<size_t>(bytes->size() - done, size_t{1} << 20);
    const size_t got = files.read(bytes->data() + done, 1, wanted, handle);
    if (got == 0 || got > wanted) return false;
    done += got;
  }
  return true;
}

// --- The stream the decoders read ---------------------------------------------

// The checked copy of the file, as SDL's decoders see it.
struct MemoryStream {
  const std::vector<uint8_t>* bytes;
  size_t position;
  bool cutShort;  // a read delivered less than it was asked for
};

MemoryStream* StreamOf(SDL_RWops* rw) {
  return static_cast<MemoryStream*>(rw->hidden.unknown.data1);
}

Sint64 StreamSize(SDL_RWops* rw) {
  return static_cast<Sint64>(StreamOf(rw)->bytes->size());
}

// A position before the start is an error; one past the end stays at the end.
Sint64 StreamSeek(SDL_RWops* rw, Sint64 offset, int whence) {
  MemoryStream* stream = StreamOf(rw);
  const Sint64 size = static_cast<Sint64>(stream->bytes->size());
  Sint64 base;
  switch (whence) {
    case RW_SEEK_SET:
      base = 0;
      break;
    case RW_SEEK_CUR:
      base = static_cast<Sint64>(stream->position);
      break;
    case RW_SEEK_END:
      base = size;
      break;
    default:
      return SDL_SetError("bad seek origin");
  }
  if (offset < -base) return SDL_SetError("seek before the start");
  const Sint64 target = offset > size - base ? size : base + offset;
  stream->position = static_cast<size_t>(target);
  return target;
}

// Gives whole objects; the bytes of a last partial object are consumed.
size_t StreamRead(SDL_RWops* rw, void* buffer, size_t size, size_t count) {
  MemoryStream* stream = StreamOf(rw);
  if (size == 0 || count == 0) return 0;
  const size_t left = stream->bytes->size() - stream->position;
  const size_t wanted = count > SIZE_MAX / size ? SIZE_MAX : size * count;
  const size_t got = std::min(wanted, left);
  if (got < wanted) stream->cutShort = true;
  std::memcpy(buffer, stream->bytes->data() + stream->position, got);
  stream->position += got;
  return got / size;
}

size_t StreamWrite(SDL_RWops*, const void*, size_t, size_t) {
  return 0;
}

int StreamClose(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}

SDL_RWops* OpenStream(MemoryStream* stream) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return nullptr;
  rw->size = StreamSize;
  rw->seek = StreamSeek;
  rw->read = StreamRead;
  rw->write = StreamWrite;
  rw->close = StreamClose;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = stream;
  return rw;
}

// --- Checks before decoding -----------------------------------------------------

// BMP: the core header or an info header of 40 bytes or more; uncompressed
// rows (plain or with bit-field masks) must lie in the file, and run-length
// data must be large enough to paint the pixels claimed.
bool BitmapFits(const std::vector<uint8_t>& file) {
  const size_t size = file.size();
  if (size < 26) return false;
  const uint8_t* p = file.data();
  const uint32_t pixelOffset = Little32(p + 10);
  const uint32_t infoSize = Little32(p + 14);
  int64_t width, height;
  uint32_t bitsPerPixel, compression = 0;
  if (infoSize == 12) {  // the old core header: unsigned 16-bit sides
    width = Little16(p + 18);
    height = Little16(p + 20);
    bitsPerPixel = Little16(p + 24);
  } else {
    if (infoSize < 40 || infoSize > size - 14) return false;
    width = static_cast<int32_t>(Little32(p + 18));
    height = static_cast<int32_t>(Little32(p + 22));
    bitsPerPixel = Little16(p + 28);
    compression = Little32(p + 30);
  }
  if (height < 0) height = -height;  // rows stored top-down
  if (!SidesFit(width, height) || pixelOffset >= size) return false;
  const int64_t dataBytes = static_cast<int64_t>(size) - pixelOffset;
  const int64_t stride = (width * bitsPerPixel + 31) / 32 * 4;
  switch (compression) {
    case 0:  // plain rows
      if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 &&
          bitsPerPixel != 24 && bitsPerPixel != 32)
        return false;
      return stride * height <= dataBytes;
    case 3:  // rows with bit-field masks
      return (bitsPerPixel == 16 || bitsPerPixel == 32) && stride * height <= dataBytes;
    case 1:  // RLE8
    case 2:  // RLE4
      if (bitsPerPixel != (compression == 1 ? 8u : 4u)) return false;
      return width * height <= RlePixelsPerByte * dataBytes;
    default:
      return false;
  }
}

// PNG: every chunk up to IEND lies whole in the file (its reader trusts the
// lengths and would read past the end for ever), the header comes first, and
// the compressed data can inflate to the rows claimed.
bool PngFits(const std::vector<uint8_t>& file) {
  const size_t size = file.size();
  const uint8_t* p = file.data();
  size_t at = 8;
  int64_t width = 0, height = 0, bitsPerPixel = 0, compressed = 0;
  bool ended = false;
  while (!ended && size - at >= 12) {
    const uint32_t length = Big32(p + at);
    if (length > 0x7FFFFFFFu || length > size - at - 12) return false;
    const uint8_t* type = p + at + 4;
    const uint8_t* data = type + 4;
    if (at == 8) {
      if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return false;
      width = Big32(data);
      height = Big32(data + 4);
      const int depth = data[8];
      const int channels[] = {1, 0, 3, 1, 2, 0, 4};
      const int colourType = data[9];
      if (colourType > 6 || channels[colourType] == 0) return false;
      if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return false;
      bitsPerPixel = int64_t{channels[colourType]} * depth;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      compressed += length;
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      ended = true;
    }
    at += 12 + size_t{length};
  }
  if (!ended || !SidesFit(width, height)) return false;
  const int64_t rowBytes = 1 + (width * bitsPerPixel + 7) / 8;  // a filter byte, then pixels
  return rowBytes * height <= DeflateBytesPerByte * compressed;
}

// JPEG: markers from SOI to EOI, each segment whole; one Huffman-coded frame
// (baseline, extended or progressive), a bounded number of scans, and coded
// data enough for the pixels claimed.
bool JpegFits(const std::vector<uint8_t>& file) {
  const size_t size = file.size();
  const uint8_t* p = file.data();
  size_t at = 2;
  int64_t width = 0, height = 0, coded = 0;
  int frames = 0, scans = 0;
  for (;;) {
    if (at >= size || p[at] != 0xFF) return false;
    while (at < size && p[at] == 0xFF) ++at;  // fill bytes
    if (at >= size) return false;
    const uint8_t marker = p[at++];
    if (marker == 0xD9) break;                                           // EOI
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no segment
    if (size - at < 2) return false;
    const uint32_t length = Big16(p + at);
    if (length < 2 || length > size - at) return false;
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (marker > 0xC2 || length < 8 || ++frames > 1) return false;  // arithmetic, lossless...
      height = Big16(p + at + 3);
      width = Big16(p + at + 5);
    }
    at += length;
    if (marker == 0xDA) {  // a scan: its coded data runs to the next real marker
      if (frames == 0 || ++scans > MaxJpegScans) return false;
      const size_t start = at;
      while (at + 1 < size &&
             !(p[at] == 0xFF && p[at + 1] != 0 && (p[at + 1] < 0xD0 || p[at + 1] > 0xD7)))
        ++at;
      if (at + 1 >= size) return false;
      coded += static_cast<int64_t>(at - start);
    }
  }
  return scans > 0 && SidesFit(width, height) && width * height <= JpegPixelsPerByte * coded;
}

enum class ImageFormat { Unknown, Bmp, Png, Jpeg };

ImageFormat FormatOf(const std::vector<uint8_t>& file) {
  const uint8_t* p = file.data();
  if (file.size() >= 2 && p[0] == 'B' && p[1] == 'M') return ImageFormat::Bmp;
  if (file.size() >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFormat::Png;
  if (file.size() >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return ImageFormat::Jpeg;
  return ImageFormat::Unknown;
}

// --- Decoding -------------------------------------------------------------------

SDL_Surface* DecodeChecked(const std::vector<uint8_t>& file) {
  const ImageFormat format = FormatOf(file);
  const bool fits = format == ImageFormat::Bmp    ? BitmapFits(file)
                    : format == ImageFormat::Png  ? PngFits(file)
                    : format == ImageFormat::Jpeg ? JpegFits(file)
                                                  : false;
  if (!fits) return nullptr;
  MemoryStream stream{&file, 0, false};
  SDL_RWops* rw = OpenStream(&stream);
  if (!rw) return nullptr;
  SDL_Surface* decoded = format == ImageFormat::Bmp   ? SDL_LoadBMP_RW(rw, 0)
                         : format == ImageFormat::Png ? IMG_LoadPNG_RW(rw)
                                                      : IMG_LoadJPG_RW(rw);
  SDL_RWclose(rw);
  // SDL's bitmap reader takes a palette or run-length data that ends early
  // for a whole image; such a file is cut short.
  if (decoded && format == ImageFormat::Bmp && stream.cutShort) {
    SDL_FreeSurface(decoded);
    decoded = nullptr;
  }
  return decoded;
}

// Decodes the open file into 0x00RRGGBB pixels; false when it is no image or
// is cut short or damaged.
bool DecodeHandle(KitFileHandle handle, KitImage* image) {
  std::vector<uint8_t> file;
  if (!ReadWholeFile(handle, &file)) return false;
  SDL_Surface* decoded = DecodeChecked(file);
  if (!decoded) return false;
  if (!SidesFit(decoded->w, decoded->h)) {
    SDL_FreeSurface(decoded);
    return false;
  }
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(decoded);
  if (!argb) return false;
  image->width = argb->w;
  image->height = argb->h;
  image->hasAlpha = false;
  image->pixels.resize(static_cast<size_t>(argb->w) * argb->h);
  SDL_LockSurface(argb);
  for (int y = 0; y < argb->h; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
    for (int x = 0; x < argb->w; ++x) image->pixels[y * argb->w + x] = row[x] & 0xFFFFFFu;
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  return true;
}

bool DecodePath(const char* path, KitImage* image) {
  const FileFunctionTable& files = KitFileFunctions();
  const KitFileHandle handle = files.open(path, 0, 1);
  if (handle == 0) return false;
  const bool decoded = DecodeHandle(handle, image);
  files.close(handle);
  return decoded;
}

// The path with "_a" before its extension (system\card\dry.bmp gives
// system\card\dry_a.bmp); a name without an extension gets "_a" at its end.
std::string AlphaMaskPath(const char* path) {
  const size_t length = std::strlen(path);
  size_t dot = std::string::npos;
  for (size_t i = 0; i < length; i += SjisCharLength(path, i)) {
    if (path[i] == '\\' || path[i] == '/') dot = std::string::npos;
    if (path[i] == '.') dot = i;
  }
  std::string mask(path);
  mask.insert(dot == std::string::npos ? length : dot, "_a");
  return mask;
}

// The mask's grey level (its blue channel) becomes each pixel's opacity.
void ApplyAlphaMask(KitImage* image, const KitImage& mask) {
  for (size_t i = 0; i < image->pixels.size(); ++i) {
    image->pixels[i] = (image->pixels[i] & 0xFFFFFFu) | (mask.pixels[i] & 0xFFu) << 24;
  }
  image->hasAlpha = true;
}

}  // namespace

int LoadImageFile(const char* path, int) {
  if (!path || !*path) return -1;
  KitImage image{};
  if (!DecodePath(path, &image)) {
    const FileFunctionTable& files = KitFileFunctions();
    const KitFileHandle again = files.open(path, 0, 1);
    if (again == 0) {
      AppLogAdd(MissingImageLine, path);
    } else {
      files.close(again);
      AppLogAdd(UnreadableImageLine, path);
    }
    return -1;
  }
  const std::string maskPath = AlphaMaskPath(path);
  KitImage mask{};
  if (DecodePath(maskPath.c_str(), &mask)) {
    if (mask.width == image.width && mask.height == image.height) {
      ApplyAlphaMask(&image, mask);
    } else {
      AppLogAdd(MaskSizeLine, maskPath.c_str());
    }
  }
  const int handle = AddImage(std::move(image));
  if (handle < 0) AppLogAdd("LoadImageFile: the image table is full (%s)", path);
  return handle;
}
