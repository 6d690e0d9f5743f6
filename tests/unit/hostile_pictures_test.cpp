// Pictures made to cost a decoder too much, and a damaged one, through loading and through
// the Process button: each is refused or handled within its memory bound, and Process never
// replaces a user's picture with a worse copy. The small files are committed under
// tests/fixtures/hostile (made by make.py there); the large ones are made here.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "imaging/codecs.h"
#include "imaging/picture.h"
#include "process/process.h"
#include "system/files.h"
#include "tests/support/album.h"
#include "tests/support/pictures.h"
#include "toolkit/controls.h"
#include "workspace/workspace.h"

namespace {

using namespace testpictures;

const std::string Fixtures = QUOREL_FIXTURES "/hostile/";

// AddressSanitizer's allocator and shadow memory make resident sizes say nothing about the
// tool's own use.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool MemoryMeasurable = false;
#else
constexpr bool MemoryMeasurable = true;
#endif

// A PNG of 8 x 8 pixels whose image data runs on with `surplus` more bytes of zeros, which
// deflate packs a thousand to one.
std::string InflationBomb(size_t surplus) {
  std::string rows;
  for (int y = 0; y < 8; ++y) {
    rows += '\0';
    for (int x = 0; x < 8; ++x) rows += {char(30 * x), char(30 * y), char(200)};
  }
  z_stream z{};
  deflateInit(&z, 9);
  std::string packed;
  std::string zeros(1 << 20, '\0');
  auto feed = [&](const std::string& data, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    char out[1 << 16];
    do {
      z.next_out = reinterpret_cast<Bytef*>(out);
      z.avail_out = sizeof out;
      deflate(&z, flush);
      packed.append(out, sizeof out - z.avail_out);
    } while (z.avail_out == 0);
  };
  feed(rows, Z_NO_FLUSH);
  for (size_t done = 0; done < surplus; done += zeros.size()) feed(zeros, Z_NO_FLUSH);
  feed("", Z_FINISH);
  deflateEnd(&z);
  auto chunk = [](const std::string& kind, const std::string& data) {
    std::string c;
    for (int shift = 24; shift >= 0; shift -= 8) c += char((data.size() >> shift) & 255);
    std::string body = kind + data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    c += body;
    for (int shift = 24; shift >= 0; shift -= 8) c += char((crc >> shift) & 255);
    return c;
  };
  const char header[] = {0, 0, 0, 8, 0, 0, 0, 8, 8, 2, 0, 0, 0};
  return "\x89PNG\r\n\x1A\n" + chunk("IHDR", std::string(header, sizeof header)) +
         chunk("IDAT", packed) + chunk("IEND", "");
}

class HostilePicturesTest : public AlbumTest {
 protected:
  void CopyFixture(const std::string& name) { WriteBytes(Path(name), ReadBytes(Fixtures + name)); }
};

// Files that fail to load, and the memory their loading may cost at the most. Most hold a
// few kilobytes: no buffer for what they declare is ever filled.
const struct Refused {
  const char* name;
  long mostMiB;
} RefusedPictures[] = {
    {"cmyk-progressive-huge.jpg", 64},          // its coefficients alone would take 2.4 GB
    {"png-huge-truncated.png", 64},             // 17320 x 17320 declared, 53 bytes held
    {"png-interlaced-huge-truncated.png", 64},  // the same, interlaced
    {"bmp-huge-header.bmp", 64},                // 30000 x 30000 declared, a header held
    // 2090 scans over 36 megapixels: its coefficients are held, its scans stop early.
    {"many-scans.jpg", 1024},
};

TEST_F(HostilePicturesTest, FilesDeclaringMoreThanTheyHoldAreRefusedWithinTheirBound) {
  if (!MemoryMeasurable) GTEST_SKIP() << "memory is not measurable under AddressSanitizer";
  long baseline = RunInChild([] { return true; }).peakMiB;
  for (const Refused& r : RefusedPictures) {
    SCOPED_TRACE(r.name);
    CopyFixture(r.name);
    ChildRun run = RunInChild([&] { return ReadPicture(Path(r.name)).picture != nullptr; });
    EXPECT_TRUE(run.ended);
    EXPECT_FALSE(run.succeeded);
    EXPECT_LT(run.peakMiB - baseline, r.mostMiB) << "MiB";
  }
}

TEST_F(HostilePicturesTest, AnInflationBombStopsAtItsLastRow) {
  WriteBytes(Path("bomb.png"), InflationBomb(size_t(1) << 30));
  // Inflating the gigabyte after the rows takes seconds of CPU; reading the rows takes none.
  ChildRun run = RunInChild([&] {
    rlimit cpu{2, 2};
    setrlimit(RLIMIT_CPU, &cpu);
    PictureRef p = ReadPicture(Path("bomb.png")).picture;
    return p && p->width == 8 && p->height == 8;
  });
  EXPECT_TRUE(run.ended) << "the load went on inflating";
  EXPECT_TRUE(run.succeeded);
  PictureRef p = ReadPicture(Path("bomb.png")).picture;
  ASSERT_TRUE(p);
  EXPECT_EQ(p->pixels[(7 * 8 + 7) * 3], 30 * 7);
}

TEST_F(HostilePicturesTest, ProcessLeavesHostileAndDamagedPicturesAsTheyAre) {
  std::vector<std::string> hostile;
  for (const Refused& r : RefusedPictures) hostile.push_back(r.name);
  hostile.push_back("one-row.png");  // its thumbnail would be 1,874,880 pixels wide: none
  hostile.push_back("damaged.jpg");  // scan data cut, closed by an end marker
  for (const std::string& name : hostile) CopyFixture(name);
  ASSERT_TRUE(EncodeJpegFile(MakePhoto(1600, 1200, 5), Path("good.jpg"), 85));
  std::map<std::string, std::string> before;
  for (const std::string& name : hostile) before[name] = ReadBytes(Path(name));
  ListPictures({"bmp-huge-header.bmp", "cmyk-progressive-huge.jpg", "damaged.jpg", "good.jpg",
                "many-scans.jpg", "one-row.png", "png-huge-truncated.png",
                "png-interlaced-huge-truncated.png"});
  ChooseProcessOptions(false, Reduce480Option, true);
  PressProcess();
  for (const std::string& name : hostile) {
    // One row is below the target: written as JPEG at its own size, never scaled.
    if (name == "one-row.png") continue;
    EXPECT_EQ(ReadBytes(Path(name)), before[name]) << name;
  }
  JpegFacts row = InspectJpeg(Path("one-row.png"), 90);
  EXPECT_EQ(row.height, 1);
  EXPECT_EQ(row.width, 11718);
  // The good picture beside them is reduced and gets its thumbnail.
  JpegFacts good = InspectJpeg(Path("good.jpg"), 90);
  EXPECT_EQ(good.height, 480);
  EXPECT_TRUE(FileExists(Path("1good.jpg")));
  // The damaged picture may be looked at: its thumbnail is made, its original kept.
  EXPECT_EQ(InspectJpeg(Path("1damaged.jpg"), 90).height, 160);
  for (const Refused& r : RefusedPictures)
    EXPECT_FALSE(FileExists(Path(ThumbnailName(r.name)))) << r.name;
  EXPECT_FALSE(FileExists(Path("1one-row.png")));
  // The whole run within the bound for one picture and a little more.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  if (MemoryMeasurable) {
    EXPECT_LT(usage.ru_maxrss / 1024, 1200) << "MiB";
  }
}

TEST_F(HostilePicturesTest, ADamagedPictureLoadsMarkedAndAWholeOneUnmarked) {
  CopyFixture("damaged.jpg");
  PictureRead damaged = ReadPicture(Path("damaged.jpg"));
  ASSERT_TRUE(damaged.picture);
  EXPECT_TRUE(damaged.picture->damaged);
  EXPECT_EQ(damaged.fault, PictureFault::Damaged);
  ASSERT_TRUE(MakeJpeg(Path("whole.jpg")));
  PictureRead whole = ReadPicture(Path("whole.jpg"));
  ASSERT_TRUE(whole.picture);
  EXPECT_FALSE(whole.picture->damaged);
  EXPECT_EQ(whole.fault, PictureFault::None);
}

// Where the n-th start-of-scan marker stands; the end of the data when there are fewer.
size_t ScanStart(const std::string& jpeg, int n) {
  size_t at = 0;
  for (int i = 0; i < n; ++i) {
    at = jpeg.find("\xFF\xDA", at + 1);
    if (at == std::string::npos) return jpeg.size();
  }
  return at;
}

// Bytes inserted before the marker that stands at `marker` in the file.
std::string PaddedBefore(const std::string& jpeg, size_t marker, size_t bytes) {
  return jpeg.substr(0, marker) + std::string(bytes, '\0') + jpeg.substr(marker);
}

// Files that end in ways cameras, editors and downloads leave them. Only pixels that are
// missing or wrong make a picture damaged: its thumbnail is made, but the reduce pass keeps
// the original. What is whole is reduced like any other picture.
TEST_F(HostilePicturesTest, OnlyMissingOrWrongPixelsMakeAPictureDamaged) {
  Picture photo = MakePhoto(1200, 900, 11);
  JpegStyle camera;
  camera.exif = TiffOrientation(1);
  JpegStyle progressive;
  progressive.progressive = true;
  JpegStyle restarts;
  restarts.restartRows = 2;
  const std::string whole = JpegBytes(photo, camera), layered = JpegBytes(photo, progressive),
                    marked = JpegBytes(photo, restarts);
  WritePngFile(photo, Path("whole.png"));
  const std::string png = ReadBytes(Path("whole.png"));
  size_t end = whole.size() - 2, restart = marked.find("\xFF\xD3");
  ASSERT_EQ(whole.substr(end), "\xFF\xD9");
  ASSERT_NE(restart, std::string::npos);
  ASSERT_LT(ScanStart(layered, 4), layered.size());
  const struct Case {
    const char* name;
    std::string bytes, reference;  // the file, and the whole one it was made from
    PictureFault fault;
  } cases[] = {
      {"no-end.jpg", whole.substr(0, end), whole, PictureFault::None},
      {"padded-end.jpg", PaddedBefore(whole, end, 4096), whole, PictureFault::None},
      {"prog-no-end.jpg", layered.substr(0, layered.size() - 2), layered, PictureFault::None},
      {"restarts-no-end.jpg", marked.substr(0, marked.size() - 2), marked, PictureFault::None},
      {"no-end.png", png.substr(0, png.size() - 12), png, PictureFault::None},
      {"cut.jpg", whole.substr(0, end / 2), whole, PictureFault::Damaged},
      {"cut-closed.jpg", whole.substr(0, end / 2) + "\xFF\xD9", whole, PictureFault::Damaged},
      {"prog-cut.jpg", layered.substr(0, ScanStart(layered, 4)), layered, PictureFault::Damaged},
      {"prog-cut-late.jpg", layered.substr(0, layered.size() - 200), layered,
       PictureFault::Damaged},
      {"padded-restart.jpg", PaddedBefore(marked, restart, 3), marked, PictureFault::Damaged},
  };
  std::vector<std::string> names;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = c.name;
    WriteBytes(Path(name), c.bytes);
    WriteBytes(Path("reference"), c.reference);
    names.push_back(name);
    PictureRead read = ReadPicture(Path(name));
    ASSERT_EQ(read.fault, c.fault);
    ASSERT_TRUE(read.picture);
    EXPECT_EQ(read.picture->damaged, c.fault == PictureFault::Damaged);
    if (c.fault == PictureFault::None) {
      EXPECT_TRUE(read.picture->pixels == ReadPicture(Path("reference")).picture->pixels);
    }
    // Decoded at a reduced scale, it says the same.
    EXPECT_EQ(ReadPicture(Path(name), CoverHeight(ThumbnailHeight)).fault, c.fault);
  }
  DeleteFile(Path("reference"));
  DeleteFile(Path("whole.png"));
  std::map<std::string, std::string> before;
  for (const std::string& name : names) before[name] = ReadBytes(Path(name));
  ListPictures(names);
  ChooseProcessOptions(false, Reduce480Option, true);
  PressProcess();
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    bool damaged = cases[i].fault == PictureFault::Damaged;
    EXPECT_EQ(ReadBytes(Path(names[i])) == before[names[i]], damaged);
    if (!damaged) {
      EXPECT_EQ(InspectJpeg(Path(names[i]), 90).height, 480);
    }
    EXPECT_EQ(InspectJpeg(Path(ThumbnailName(names[i])), 90).height, 160);
  }
}

// Pages of address space the process holds now.
long AddressSpacePages() {
  long pages = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f && std::fscanf(f, "%ld", &pages) != 1) pages = 0;
  if (f) std::fclose(f);
  return pages;
}

TEST_F(HostilePicturesTest, RunningOutOfMemoryIsToldApartFromABadFile) {
  if (!MemoryMeasurable) GTEST_SKIP() << "AddressSanitizer needs more address space than it";
  // 72 MB of pixels: more than the allocator keeps in reserve for a thread, which takes no
  // new address space.
  Picture large = MakeFlat(6000, 4000, 90, 120, 200);
  ASSERT_TRUE(WritePngFile(large, Path("large.png")));
  ASSERT_TRUE(EncodeJpegFile(large, Path("large.jpg"), 90));
  large = Picture();
  for (const char* name : {"large.png", "large.jpg"}) {
    ChildRun run = RunInChild([&] {
      // Room for what the process holds and a little more, not for the picture.
      rlim_t room = rlim_t(AddressSpacePages() * sysconf(_SC_PAGESIZE) + (16 << 20));
      rlimit space{room, room};
      if (setrlimit(RLIMIT_AS, &space) != 0) return false;
      PictureRead read = ReadPicture(Path(name));
      return !read.picture && read.fault == PictureFault::OutOfMemory;
    });
    EXPECT_TRUE(run.succeeded) << name;
    EXPECT_EQ(ReadPicture(Path(name)).fault, PictureFault::None) << name;
  }
}

TEST_F(HostilePicturesTest, ATwoHundredMegapixelPhotoStillLoads) {
  // A phone's largest pictures: 16384 x 12288, one colour so that it is quick to make.
  ASSERT_TRUE(EncodeJpegFile(MakeFlat(16384, 12288, 90, 120, 200), Path("huge.jpg"), 90));
  PictureRef p = ReadPicture(Path("huge.jpg")).picture;
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 16384);
  EXPECT_EQ(p->height, 12288);
  EXPECT_FALSE(p->damaged);
}

TEST_F(HostilePicturesTest, TheScalerRefusesAPictureWhoseBufferDoesNotMatchItsSize) {
  Picture p = MakeFlat(10, 10, 1, 2, 3);
  p.pixels.resize(10 * 9 * 3);
  EXPECT_TRUE(AreaAverage(p, 5, 5).pixels.empty());
  p = MakeFlat(10, 10, 1, 2, 3);
  p.channels = 4;
  EXPECT_TRUE(AreaAverage(p, 5, 5).pixels.empty());
}

}  // namespace
