// imaging/jpegdcscans.cpp - a progressive JPEG read at 1/8 scale from its DC coefficients alone.
//
// libjpeg keeps every coefficient of a progressive picture until its last scan, whatever the
// scale it decodes at: 72 MB for a 24-megapixel photograph. At 1/8 scale each pixel is the
// mean of an 8 x 8 block, which is what the block's DC coefficient says, so this reader
// decodes the DC scans (two bytes a block) and skips the others unread. What it does not know
// for certain it leaves to libjpeg: arithmetic coding, samples of 12 bits, colour spaces other
// than YCbCr and grey, a scan that does not decode cleanly, a file that ends early.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imaging/codecs.h"
#include "imaging/exif.h"
#include "system/files.h"

namespace {

// The file through a buffer: the scans skipped are searched for their end a buffer at a time.
struct ByteSource {
  FILE* file = nullptr;
  size_t at = 0, end = 0;
  uint8_t buffer[1 << 16];
};

bool Refill(ByteSource& s) {
  s.at = 0;
  s.end = std::fread(s.buffer, 1, sizeof s.buffer, s.file);
  return s.end > 0;
}

int NextByte(ByteSource& s) {
  if (s.at == s.end && !Refill(s)) return -1;
  return s.buffer[s.at++];
}

// The marker after 0xFF (fill bytes skipped); -1 at the end of the file.
int MarkerAfterFF(ByteSource& s) {
  int next = NextByte(s);
  while (next == 0xFF) next = NextByte(s);
  return next;
}

// The marker that the next bytes should be; -1 when they are not a marker.
int NextMarker(ByteSource& s) { return NextByte(s) == 0xFF ? MarkerAfterFF(s) : -1; }

bool IsRestart(int marker) { return marker >= 0xD0 && marker <= 0xD7; }

// Past the entropy-coded data of a scan not decoded, to the marker that ends it: stuffed
// zeros and restart markers are part of the data. -1 at the end of the file.
int SkipScanData(ByteSource& s) {
  for (;;) {
    if (s.at == s.end && !Refill(s)) return -1;
    const void* ff = std::memchr(s.buffer + s.at, 0xFF, s.end - s.at);
    if (!ff) {
      s.at = s.end;
      continue;
    }
    s.at = size_t(static_cast<const uint8_t*>(ff) - s.buffer) + 1;
    int marker = MarkerAfterFF(s);
    if (marker != 0 && !IsRestart(marker)) return marker;
  }
}

bool ReadSegment(ByteSource& s, std::vector<uint8_t>& data) {
  int high = NextByte(s), low = NextByte(s);
  if (high < 0 || low < 0 || (high << 8 | low) < 2) return false;
  data.resize(size_t(high << 8 | low) - 2);
  for (uint8_t& byte : data) {
    int b = NextByte(s);
    if (b < 0) return false;
    byte = uint8_t(b);
  }
  return true;
}

// A Huffman table as JPEG defines them: codes of each length in order, from 1 to 16 bits.
struct HuffmanTable {
  bool defined = false;
  int largest[17] = {};  // the largest code of each length; -1 when there is none
  int index[17] = {};    // where the values of each length begin, less that length's first code
  int count = 0;
  uint8_t values[256] = {};
};

bool DefineHuffman(HuffmanTable& t, const uint8_t* counts, const uint8_t* values, int total) {
  int code = 0, k = 0;
  for (int length = 1; length <= 16; ++length) {
    int n = counts[length - 1];
    t.index[length] = k - code;
    t.largest[length] = n ? code + n - 1 : -1;
    code += n;
    k += n;
    if (code > (1 << length)) return false;  // more codes than the length has
    code <<= 1;
  }
  if (k != total || k > 256) return false;
  std::memcpy(t.values, values, size_t(k));
  t.count = k;
  t.defined = true;
  return true;
}

struct Component {
  int id = 0, h = 1, v = 1, quantTable = 0;
  int step = 0;         // the DC quantisation step, as the component's first scan found it
  int bitsToCome = -1;  // the lowest DC bit not yet sent; -1 before the first DC scan
  int blocksWide = 0, blocksHigh = 0;  // the blocks a scan of this component alone codes
  int stride = 0, rows = 0;            // the blocks kept: whole MCUs of an interleaved scan
  int predicted = 0;
  int dcTable = 0;
  std::vector<int16_t> dc;
};

struct Frame {
  int width = 0, height = 0;
  int maxH = 1, maxV = 1;
  int mcusWide = 0, mcusHigh = 0;
  std::vector<Component> components;
  int steps[4] = {};
  bool stepDefined[4] = {};
  HuffmanTable dcTables[4];
  int restartInterval = 0;
  int orientation = 1;
  bool exifSeen = false, adobe = false;
  int coverHeight = 0, coverWidth = 0;  // what the picture is wanted to cover, upright
};

bool ReadFrame(const std::vector<uint8_t>& d, Frame& f) {
  if (d.size() < 6 || d[0] != 8) return false;  // samples of 8 bits only
  f.height = d[1] << 8 | d[2];
  f.width = d[3] << 8 | d[4];
  int n = d[5];
  if (f.width < 1 || f.height < 1 || (n != 1 && n != 3) || d.size() != 6 + 3 * size_t(n))
    return false;
  if (int64_t(f.width) * f.height > MaxPicturePixels) return false;
  for (int i = 0; i < n; ++i) {
    Component c;
    c.id = d[6 + 3 * i];
    c.h = d[7 + 3 * i] >> 4;
    c.v = d[7 + 3 * i] & 15;
    c.quantTable = d[8 + 3 * i];
    if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || c.quantTable > 3) return false;
    f.maxH = std::max(f.maxH, c.h);
    f.maxV = std::max(f.maxV, c.v);
    f.components.push_back(c);
  }
  f.mcusWide = (f.width + 8 * f.maxH - 1) / (8 * f.maxH);
  f.mcusHigh = (f.height + 8 * f.maxV - 1) / (8 * f.maxV);
  for (Component& c : f.components) {
    // A component's block stands for a whole number of output pixels.
    if (f.maxH % c.h != 0 || f.maxV % c.v != 0) return false;
    c.blocksWide = int((int64_t(f.width) * c.h + 8 * f.maxH - 1) / (8 * f.maxH));
    c.blocksHigh = int((int64_t(f.height) * c.v + 8 * f.maxV - 1) / (8 * f.maxV));
    c.stride = f.mcusWide * c.h;
    c.rows = f.mcusHigh * c.v;
  }
  return true;
}

// Once the header is read (up to the first scan, as libjpeg reads it), whether this reader
// takes the picture, and if so room for its DC coefficients. Three components are YCbCr
// unless a marker or their names say otherwise; the picture is wanted at 1/8 scale.
bool PrepareMeans(Frame& f) {
  std::vector<Component>& c = f.components;
  bool rgb = c.size() == 3 && c[0].id == 'R' && c[1].id == 'G' && c[2].id == 'B';
  if (c.size() == 3 && (f.adobe || rgb)) return false;
  if (JpegScaleDenominator(f.width, f.height, f.orientation, f.coverHeight, f.coverWidth) != 8)
    return false;
  for (Component& k : c) k.dc.assign(size_t(k.stride) * size_t(k.rows), 0);
  return true;
}

bool ReadQuantTables(const std::vector<uint8_t>& d, Frame& f) {
  for (size_t at = 0; at < d.size();) {
    int wide = d[at] >> 4, table = d[at] & 15;
    size_t length = 1 + 64 * size_t(wide ? 2 : 1);
    if (wide > 1 || table > 3 || at + length > d.size()) return false;
    f.steps[table] = wide ? d[at + 1] << 8 | d[at + 2] : d[at + 1];
    f.stepDefined[table] = true;
    at += length;
  }
  return true;
}

bool ReadHuffmanTables(const std::vector<uint8_t>& d, Frame& f) {
  for (size_t at = 0; at < d.size();) {
    if (at + 17 > d.size()) return false;
    int kind = d[at] >> 4, table = d[at] & 15;
    int total = 0;
    for (int i = 0; i < 16; ++i) total += d[at + 1 + i];
    if (kind > 1 || table > 3 || total > 256 || at + 17 + size_t(total) > d.size()) return false;
    if (kind == 0 && !DefineHuffman(f.dcTables[table], &d[at + 1], &d[at + 17], total))
      return false;
    at += 17 + size_t(total);
  }
  return true;
}

// The first EXIF block gives the orientation; Adobe's block says which colours the components
// are.
void ReadApplicationSegment(int marker, const std::vector<uint8_t>& d, Frame& f) {
  if (marker == 0xEE && d.size() >= 5 && std::memcmp(d.data(), "Adobe", 5) == 0) f.adobe = true;
  if (marker == 0xE1 && !f.exifSeen && d.size() >= 6 && std::memcmp(d.data(), "Exif\0", 6) == 0) {
    f.exifSeen = true;
    f.orientation = ExifOrientation(d.data() + 6, d.size() - 6);
  }
}

// The bits of a scan's entropy-coded data, stuffed zeros taken out. A marker met ends the
// data: bits wanted after it mean the scan was cut short.
struct BitSource {
  ByteSource* bytes = nullptr;
  uint32_t word = 0;
  int count = 0;
  int marker = 0;  // the marker met, -1 for the end of the file; 0 while data comes
  bool cutShort = false;
};

int NextBit(BitSource& b) {
  if (b.count == 0) {
    int byte = b.marker ? -1 : NextByte(*b.bytes);
    if (byte == 0xFF) {
      int next = MarkerAfterFF(*b.bytes);
      if (next != 0) b.marker = next < 0 ? -1 : next;
    } else if (byte < 0 && !b.marker) {
      b.marker = -1;
    }
    if (b.marker) {
      b.cutShort = true;
      return 0;
    }
    b.word = uint32_t(byte);
    b.count = 8;
  }
  --b.count;
  return int(b.word >> b.count) & 1;
}

int ReceiveBits(BitSource& b, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) v = v << 1 | NextBit(b);
  return v;
}

int DecodeHuffman(BitSource& b, const HuffmanTable& t) {
  int code = 0;
  for (int length = 1; length <= 16; ++length) {
    code = code << 1 | NextBit(b);
    if (code <= t.largest[length]) {
      int at = t.index[length] + code;
      if (at < 0 || at >= t.count) break;
      return t.values[at];
    }
  }
  b.cutShort = true;  // no such code: the data is corrupt
  return 0;
}

// A restart marker, in its turn, ends each interval but the last: the bits of the interval
// end with its byte, and every prediction starts again from zero.
bool TakeRestart(BitSource& b, int& expected, std::vector<Component*>& scan) {
  b.count = 0;
  int marker = b.marker;
  if (!marker) marker = NextMarker(*b.bytes);
  if (marker != 0xD0 + expected) return false;
  expected = (expected + 1) & 7;
  b.marker = 0;
  for (Component* c : scan) c->predicted = 0;
  return true;
}

struct Scan {
  std::vector<Component*> components;
  int start = 0, end = 0, high = 0, low = 0;
};

// One block's DC: in the first scan its difference from the one before, in a refining scan
// one more bit.
bool DecodeBlock(BitSource& b, const Frame& f, const Scan& scan, Component& c, size_t block) {
  if (scan.high == 0) {
    int size = DecodeHuffman(b, f.dcTables[c.dcTable]);
    if (size > 11) return false;
    int bits = ReceiveBits(b, size);
    int difference = size && bits < (1 << (size - 1)) ? bits - (1 << size) + 1 : bits;
    c.predicted += difference;
    int value = c.predicted * (1 << scan.low);
    if (value < -32768 || value > 32767) return false;
    c.dc[block] = int16_t(value);
  } else if (NextBit(b)) {
    c.dc[block] = int16_t(c.dc[block] | (1 << scan.low));
  }
  return !b.cutShort;
}

bool DecodeDcScan(ByteSource& s, Frame& f, Scan& scan, int& marker) {
  BitSource b;
  b.bytes = &s;
  bool interleaved = scan.components.size() > 1;
  Component& only = *scan.components[0];
  int64_t mcus =
      interleaved ? int64_t(f.mcusWide) * f.mcusHigh : int64_t(only.blocksWide) * only.blocksHigh;
  int wide = interleaved ? f.mcusWide : only.blocksWide;
  int expected = 0;
  for (Component* c : scan.components) c->predicted = 0;
  for (int64_t m = 0; m < mcus; ++m) {
    if (f.restartInterval && m > 0 && m % f.restartInterval == 0 &&
        !TakeRestart(b, expected, scan.components))
      return false;
    int mx = int(m % wide), my = int(m / wide);
    for (Component* c : scan.components) {
      int h = interleaved ? c->h : 1, v = interleaved ? c->v : 1;
      for (int y = 0; y < v; ++y)
        for (int x = 0; x < h; ++x)
          if (!DecodeBlock(b, f, scan, *c, size_t(my * v + y) * c->stride + size_t(mx * h + x)))
            return false;
    }
  }
  marker = b.marker ? b.marker : SkipScanData(s);
  return marker > 0;
}

bool ReadScanHeader(const std::vector<uint8_t>& d, Frame& f, Scan& scan) {
  if (d.empty() || d.size() != size_t(4 + 2 * d[0]) || d[0] < 1 || d[0] > 4) return false;
  int blocksInMcu = 0;
  for (int i = 0; i < d[0]; ++i) {
    auto c = std::find_if(f.components.begin(), f.components.end(),
                          [&](const Component& k) { return k.id == d[1 + 2 * i]; });
    if (c == f.components.end()) return false;
    c->dcTable = d[2 + 2 * i] >> 4;
    if (c->dcTable > 3) return false;
    blocksInMcu += c->h * c->v;
    scan.components.push_back(&*c);
  }
  size_t at = 1 + 2 * size_t(d[0]);
  scan.start = d[at];
  scan.end = d[at + 1];
  scan.high = d[at + 2] >> 4;
  scan.low = d[at + 2] & 15;
  if (scan.components.size() > 1 && blocksInMcu > 10) return false;
  // The DC step each component is coded with is the one defined when it is first scanned.
  for (Component* c : scan.components) {
    if (c->step) continue;
    if (!f.stepDefined[c->quantTable]) return false;
    c->step = f.steps[c->quantTable];
  }
  return true;
}

// A DC scan's bits in their proper order: the first gives all but the `low` lowest, each
// refinement the next one.
bool TakeDcScan(ByteSource& s, Frame& f, Scan& scan, int& marker) {
  if (scan.end != 0 || scan.low > 13) return false;
  for (Component* c : scan.components) {
    bool fits = scan.high == 0 ? c->bitsToCome < 0 : c->bitsToCome == scan.high;
    if (!fits || (scan.high && scan.low != scan.high - 1)) return false;
    if (scan.high == 0 && !f.dcTables[c->dcTable].defined) return false;
  }
  if (!DecodeDcScan(s, f, scan, marker)) return false;
  for (Component* c : scan.components) c->bitsToCome = scan.low;
  return true;
}

// Reads the file to its end marker: true when every component's DC arrived whole.
bool ReadDcCoefficients(ByteSource& s, Frame& f) {
  int first = NextByte(s), second = NextByte(s);
  if (first != 0xFF || second != 0xD8) return false;
  std::vector<uint8_t> d;
  bool framed = false, scanning = false;
  int marker = NextMarker(s);
  while (marker != 0xD9) {
    if (marker < 0) return false;
    int next = -1;
    if (marker == 0xDA) {
      Scan scan;
      if (!framed || !ReadSegment(s, d) || (!scanning && !PrepareMeans(f))) return false;
      scanning = true;
      if (!ReadScanHeader(d, f, scan)) return false;
      if (scan.start == 0) {
        if (!TakeDcScan(s, f, scan, next)) return false;
      } else {
        next = SkipScanData(s);
      }
      marker = next;
      continue;
    }
    if (!ReadSegment(s, d)) return false;
    if (marker == 0xC2) {  // progressive, Huffman-coded: the only frame this reader takes
      if (framed || !ReadFrame(d, f)) return false;
      framed = true;
    } else if (marker == 0xDB) {
      if (!ReadQuantTables(d, f)) return false;
    } else if (marker == 0xC4) {
      if (!ReadHuffmanTables(d, f)) return false;
    } else if (marker == 0xDD) {
      if (d.size() != 2) return false;
      f.restartInterval = d[0] << 8 | d[1];
    } else if (marker >= 0xE0 && marker <= 0xEF) {
      if (!scanning) ReadApplicationSegment(marker, d, f);
    } else if (marker != 0xFE) {
      return false;  // another frame, arithmetic coding, a marker out of place
    }
    marker = NextMarker(s);
  }
  if (!framed) return false;
  for (const Component& c : f.components)
    if (c.bitsToCome != 0) return false;
  return true;
}

// A block's mean as libjpeg's 1 x 1 inverse DCT gives it.
int BlockMean(const Component& c, int row, int column) {
  int value = c.dc[size_t(row) * c.stride + size_t(column)] * c.step;
  return std::clamp(((value + 4) >> 3) + 128, 0, 255);
}

// YCbCr to RGB in 16-bit fixed point, rounded as libjpeg rounds: 1.402, 0.34414, 0.71414 and
// 1.772 times 65536.
constexpr int RedFromCr = 91881, GreenFromCb = 22554, GreenFromCr = 46802, BlueFromCb = 116130;
constexpr int Half = 32768;

// Output row y as stored: each pixel is one block of the components with the most samples.
void MakeStoredRow(const Frame& f, int y, int width, uint8_t* rgb) {
  const Component& luma = f.components[0];
  int lumaRow = y * luma.v / f.maxV;
  if (f.components.size() == 1) {
    for (int x = 0; x < width; ++x, rgb += 3)
      rgb[0] = rgb[1] = rgb[2] = uint8_t(BlockMean(luma, lumaRow, x * luma.h / f.maxH));
    return;
  }
  const Component &blue = f.components[1], &red = f.components[2];
  int blueRow = y * blue.v / f.maxV, redRow = y * red.v / f.maxV;
  for (int x = 0; x < width; ++x, rgb += 3) {
    int l = BlockMean(luma, lumaRow, x * luma.h / f.maxH);
    int cb = BlockMean(blue, blueRow, x * blue.h / f.maxH) - 128;
    int cr = BlockMean(red, redRow, x * red.h / f.maxH) - 128;
    rgb[0] = uint8_t(std::clamp(l + ((RedFromCr * cr + Half) >> 16), 0, 255));
    rgb[1] = uint8_t(std::clamp(l + ((-GreenFromCb * cb - GreenFromCr * cr + Half) >> 16), 0, 255));
    rgb[2] = uint8_t(std::clamp(l + ((BlueFromCb * cb + Half) >> 16), 0, 255));
  }
}

bool MakeMeans(const Frame& f, Picture& out) {
  int width = (f.width + 7) / 8, height = (f.height + 7) / 8;
  if (!SizePicture(out, width, height, 3)) return false;
  out.fullWidth = f.width;
  out.fullHeight = f.height;
  out.block = 8;
  TurnSizes(out, f.orientation);
  std::vector<uint8_t> row(size_t(width) * 3);
  const uint8_t* rows[1] = {row.data()};
  for (int y = 0; y < height; ++y) {
    if (f.orientation == 1) {
      MakeStoredRow(f, y, width, &out.pixels[size_t(y) * width * 3]);
      continue;
    }
    MakeStoredRow(f, y, width, row.data());
    PlaceStoredRows(out, f.orientation, rows, y, 1);
  }
  return true;
}

}  // namespace

bool DecodeJpegDcScans(const std::string& path, Picture& out, int coverHeight, int coverWidth) {
  out = Picture();
  FILE* file = OpenRegularFile(path);
  if (!file) return false;
  try {
    auto source = std::make_unique<ByteSource>();
    source->file = file;
    Frame f;
    f.coverHeight = coverHeight;
    f.coverWidth = coverWidth;
    bool read = ReadDcCoefficients(*source, f);
    std::fclose(file);
    file = nullptr;
    if (read && MakeMeans(f, out)) return true;
  } catch (const std::bad_alloc&) {
  }
  if (file) std::fclose(file);
  out = Picture();
  return false;
}
