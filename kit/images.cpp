// LoadImageFile: bitmaps read through the kit's file-operation table, with the
// optional "_a" alpha-mask file beside each one.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstring>
#include <string>

#include "common/sjis.h"
#include "kit/files.h"
#include "kit/internal.h"
#include "kit/kit.h"

namespace {

// One open file of the table, as SDL's decoders see it.
struct TableStream {
  KitFileHandle handle;
  bool shortRead;  // a read delivered less than was asked: the file is cut short
};

TableStream* StreamOf(SDL_RWops* rw) {
  return static_cast<TableStream*>(rw->hidden.unknown.data1);
}

Sint64 StreamSize(SDL_RWops* rw) {
  const FileFunctionTable& files = KitFileFunctions();
  const KitFileHandle handle = StreamOf(rw)->handle;
  const int64_t position = files.tell(handle);
  if (position < 0 || files.seek(handle, 0, 2) != 0) return -1;
  const int64_t size = files.tell(handle);
  files.seek(handle, position, 0);
  return size;
}

Sint64 StreamSeek(SDL_RWops* rw, Sint64 offset, int whence) {
  const FileFunctionTable& files = KitFileFunctions();
  const KitFileHandle handle = StreamOf(rw)->handle;
  const int origin = whence == RW_SEEK_CUR ? 1 : whence == RW_SEEK_END ? 2 : 0;
  if (files.seek(handle, offset, origin) != 0) return -1;
  return files.tell(handle);
}

// Reads with item size 1, so an archive's count of bytes and a plain file's
// count of items are the same number; gives whole SDL objects.
size_t StreamRead(SDL_RWops* rw, void* buffer, size_t size, size_t count) {
  TableStream* stream = StreamOf(rw);
  if (size == 0 || count == 0) return 0;
  if (count > SIZE_MAX / size) return 0;
  const size_t wanted = size * count;
  const size_t got = KitFileFunctions().read(buffer, 1, wanted, stream->handle);
  if (got > wanted) {  // an invalid handle's -1, or a table that misbehaves
    stream->shortRead = true;
    return 0;
  }
  if (got < wanted) stream->shortRead = true;
  return got / size;
}

size_t StreamWrite(SDL_RWops*, const void*, size_t, size_t) {
  return 0;
}

int StreamClose(SDL_RWops* rw) {
  SDL_FreeRW(rw);  // the caller closes the table handle itself
  return 0;
}

SDL_RWops* OpenStream(TableStream* stream) {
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

constexpr int64_t MaxImageSide = 16384;

uint32_t Little32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

enum class BitmapCheck { NotBitmap, Fits, Refused };

// Looks at a bitmap's headers before SDL decodes it: sides that no game image
// has, or uncompressed rows that run past the end of the file, are refused.
BitmapCheck CheckBitmapHeader(SDL_RWops* rw) {
  unsigned char header[54] = {};
  const size_t got = SDL_RWread(rw, header, 1, sizeof header);
  const Sint64 fileSize = SDL_RWsize(rw);
  SDL_RWseek(rw, 0, RW_SEEK_SET);
  if (got < 2 || header[0] != 'B' || header[1] != 'M') return BitmapCheck::NotBitmap;
  if (got < 26) return BitmapCheck::Refused;
  const uint32_t pixelOffset = Little32(header + 10);
  const uint32_t infoSize = Little32(header + 14);
  int64_t width, height;
  unsigned bitsPerPixel;
  uint32_t compression = 0;
  if (infoSize == 12) {  // the old core header: 16-bit sides
    width = header[18] | header[19] << 8;
    height = static_cast<int16_t>(header[20] | header[21] << 8);
    bitsPerPixel = header[24] | header[25] << 8;
  } else {
    if (got < 34) return BitmapCheck::Refused;
    width = static_cast<int32_t>(Little32(header + 18));
    height = static_cast<int32_t>(Little32(header + 22));
    bitsPerPixel = header[28] | header[29] << 8;
    compression = Little32(header + 30);
  }
  if (height < 0) height = -height;
  if (width <= 0 || height == 0 || width > MaxImageSide || height > MaxImageSide)
    return BitmapCheck::Refused;
  if (compression == 0 && bitsPerPixel >= 1 && bitsPerPixel <= 32) {
    const int64_t stride = (width * bitsPerPixel + 31) / 32 * 4;
    if (fileSize >= 0 && static_cast<int64_t>(pixelOffset) + stride * height > fileSize)
      return BitmapCheck::Refused;
  }
  return BitmapCheck::Fits;
}

// Decodes the open file into 0x00RRGGBB pixels; false when it is no image or
// is cut short or damaged.
bool DecodeHandle(KitFileHandle handle, KitImage* image) {
  TableStream stream{handle, false};
  if (KitFileFunctions().seek(handle, 0, 0) != 0) return false;
  SDL_RWops* rw = OpenStream(&stream);
  if (!rw) return false;
  SDL_Surface* decoded = nullptr;
  const BitmapCheck check = CheckBitmapHeader(rw);
  if (check == BitmapCheck::Refused) {
    SDL_RWclose(rw);
    return false;
  }
  if (check == BitmapCheck::Fits) {
    decoded = SDL_LoadBMP_RW(rw, 0);
    if (decoded && stream.shortRead) {  // the pixel rows ran past the end of the file
      SDL_FreeSurface(decoded);
      decoded = nullptr;
    }
  } else {
    SDL_RWseek(rw, 0, RW_SEEK_SET);
    stream.shortRead = false;
    decoded = IMG_Load_RW(rw, 0);
  }
  SDL_RWclose(rw);
  if (!decoded) return false;
  if (decoded->w <= 0 || decoded->h <= 0 || decoded->w > MaxImageSide ||
      decoded->h > MaxImageSide) {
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
  return image->width > 0 && image->height > 0;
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
      AppLogAdd("グラフィックファイル %s がありません", path);
    } else {
      files.close(again);
      AppLogAdd("グラフィックファイル %s を読み込めません", path);
    }
    return -1;
  }
  const std::string maskPath = AlphaMaskPath(path);
  KitImage mask{};
  if (DecodePath(maskPath.c_str(), &mask)) {
    if (mask.width == image.width && mask.height == image.height) {
      ApplyAlphaMask(&image, mask);
    } else {
      AppLogAdd("グラフィックファイル %s の大きさが合いません", maskPath.c_str());
    }
  }
  const int handle = AddImage(std::move(image));
  if (handle < 0) AppLogAdd("LoadImageFile: the image table is full (%s)", path);
  return handle;
}
