// imaging/bitmap.cpp - Windows bitmap reading through Qt, the one use of Qt in imaging/.
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "imaging/codecs.h"
#include "system/files.h"

namespace {

bool CopyRgb(const QImage& image, Picture& out) noexcept {
  try {
    out.width = image.width();
    out.height = image.height();
    out.fullWidth = out.width;
    out.fullHeight = out.height;
    out.channels = 3;
    out.pixels.resize(size_t(out.width) * out.height * 3);
  } catch (const std::bad_alloc&) {
    return false;
  }
  uint8_t* rgb = out.pixels.data();
  for (int y = 0; y < out.height; ++y) {
    auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < out.width; ++x, rgb += 3) {
      rgb[0] = uint8_t(qRed(row[x]));
      rgb[1] = uint8_t(qGreen(row[x]));
      rgb[2] = uint8_t(qBlue(row[x]));
    }
  }
  return true;
}

int64_t ReadLittleEndian(const QByteArray& bytes, int at, int length) {
  int64_t value = 0;
  for (int i = length - 1; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + i]);
  return value;
}

// Sizes are taken from the header here: Qt reports top-down bitmaps with a negative height.
// Qt also reads a bitmap cut short without complaint and leaves the missing rows blank;
// run-length data has no fixed size and is left to Qt.
PictureFault CheckBitmapHeader(QFile& file) {
  QByteArray head = file.peek(34);
  if (head.size() < 26) return PictureFault::NotAPicture;
  int64_t width, height, bits, compression = 0;
  if (ReadLittleEndian(head, 14, 4) == 12) {
    width = ReadLittleEndian(head, 18, 2);
    height = ReadLittleEndian(head, 20, 2);
    bits = ReadLittleEndian(head, 24, 2);
  } else {
    if (head.size() < 34) return PictureFault::NotAPicture;
    width = int32_t(ReadLittleEndian(head, 18, 4));
    height = int32_t(ReadLittleEndian(head, 22, 4));
    bits = ReadLittleEndian(head, 28, 2);
    compression = ReadLittleEndian(head, 30, 4);
  }
  // Qt holds four bytes a pixel and the copy three more.
  int64_t pixels = std::abs(width) * std::abs(height);
  if (pixels > MaxPicturePixels || pixels * 7 > MaxPictureBytes) return PictureFault::TooLarge;
  if (compression == 1 || compression == 2) return PictureFault::None;
  int64_t rowBytes = (std::abs(width) * bits + 31) / 32 * 4;
  if (file.size() < ReadLittleEndian(head, 10, 4) + rowBytes * std::abs(height))
    return PictureFault::NotAPicture;
  return PictureFault::None;
}

PictureFault ReadBitmap(QFile& file, Picture& out) {
  // Qt's default limit refuses pictures well below the tool's own. The limit is Qt's own
  // global, set once while readers may run on several threads.
  static std::once_flag limitSet;
  std::call_once(limitSet,
                 [] { QImageReader::setAllocationLimit(int(MaxPictureBytes / (1 << 20))); });
  PictureFault fault = CheckBitmapHeader(file);
  if (fault != PictureFault::None) return fault;
  QImageReader reader(&file, "bmp");
  reader.setAutoDetectImageFormat(false);  // never let another Qt reader take the file
  QImage image = reader.read();
  if (image.isNull()) return PictureFault::NotAPicture;
  // Colours are kept as stored; a bitmap's alpha, if any, is dropped.
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
    image.convertTo(QImage::Format_ARGB32);
  if (image.isNull() || !CopyRgb(image, out)) return PictureFault::OutOfMemory;
  return PictureFault::None;
}

uint32_t LittleEndianAt(const uint8_t* bytes, int length) {
  uint32_t value = 0;
  for (int i = length - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// The plain kinds cameras and editors write: 24 or 32 bits a pixel, no palette, no bit
// fields, no run-length coding. Those are averaged row by row straight from the file, the
// whole picture never held; NotAPicture leaves every other kind to Qt.
PictureFault AverageBitmapRows(FILE* file, Fit fit, Picture& out) {
  uint8_t head[54];
  if (std::fread(head, 1, sizeof head, file) != sizeof head) return PictureFault::NotAPicture;
  uint32_t offset = LittleEndianAt(head + 10, 4), headerSize = LittleEndianAt(head + 14, 4);
  int64_t width = int32_t(LittleEndianAt(head + 18, 4));
  int64_t height = int32_t(LittleEndianAt(head + 22, 4));
  int bits = int(LittleEndianAt(head + 28, 2));
  if (headerSize < 40 || LittleEndianAt(head + 30, 4) != 0 || (bits != 24 && bits != 32))
    return PictureFault::NotAPicture;
  bool topDown = height < 0;
  height = std::abs(height);
  if (width < 1 || height < 1 || width * height > MaxPicturePixels)
    return PictureFault::NotAPicture;
  size_t rowBytes = size_t((width * bits + 31) / 32 * 4);
  if (std::fseek(file, 0, SEEK_END) != 0 || std::ftell(file) < long(offset + rowBytes * height) ||
      std::fseek(file, long(offset), SEEK_SET) != 0)
    return PictureFault::NotAPicture;
  RowAverage average;
  std::vector<uint8_t> row, packed;
  try {
    row.resize(rowBytes);
    if (bits == 32) packed.resize(size_t(width) * 3);
  } catch (const std::bad_alloc&) {
    return PictureFault::OutOfMemory;
  }
  if (!StartRowAverage(average, int(width), int(height), 3, fit.width, fit.height))
    return PictureFault::OutOfMemory;
  for (int64_t y = 0; y < height; ++y) {
    if (std::fread(row.data(), 1, rowBytes, file) != rowBytes) return PictureFault::NotAPicture;
    if (bits == 32)
      for (int64_t x = 0; x < width; ++x)
        std::memcpy(&packed[size_t(x) * 3], &row[size_t(x) * 4], 3);
    AddAverageRow(average, bits == 32 ? packed.data() : row.data());
  }
  // Averaged as stored, blue first and, unless top-down, from the bottom row up.
  out = std::move(average.out);
  for (size_t i = 0; i + 2 < out.pixels.size(); i += 3) std::swap(out.pixels[i], out.pixels[i + 2]);
  out.orientation = topDown ? 1 : 4;
  return TurnUpright(out) ? PictureFault::None : PictureFault::OutOfMemory;
}

}  // namespace

// A bitmap has no orientation to turn it by.
PictureFault DecodeBitmapFile(const std::string& path, Picture& out, Fit fit) {
  out = Picture();
  FILE* handle = OpenRegularFile(path);  // any bytes in the path, unlike QString
  if (!handle) return PictureFault::NotFound;
  if (fit.width > 0 && fit.height > 0) {
    PictureFault fault = AverageBitmapRows(handle, fit, out);
    if (fault != PictureFault::NotAPicture) {
      std::fclose(handle);
      if (fault != PictureFault::None) out = Picture();
      return fault;
    }
    out = Picture();
    std::rewind(handle);
  }
  QFile file;
  if (!file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    std::fclose(handle);
    return PictureFault::NotAPicture;
  }
  PictureFault fault = ReadBitmap(file, out);
  if (fault != PictureFault::None) out = Picture();
  return fault;
}
