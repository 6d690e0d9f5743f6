// Previews: read only as large as a view shows them, at its device pixels, kept and read ahead.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>
#include <zlib.h>

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "imaging/codecs.h"
#include "imaging/picture.h"
#include "samples/picture_files.h"
#include "tests/support/fixtures.h"
#include "tests/support/formats.h"
#include "tests/support/pictures.h"
#include "tests/support/window.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit_qt.h"
#include "ui/mainwindow.h"
#include "workspace/previews.h"

namespace {

using namespace testpictures;

// A bitmap of 24 or 32 bits a pixel, its rows bottom-up as most writers store them, or
// top-down (a negative height).
bool WriteBitmap(const Picture& p, const std::string& path, int bits, bool topDown) {
  std::string data;
  auto put = [&data](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) data.push_back(char((v >> (8 * i)) & 255));
  };
  uint32_t stride = (uint32_t(p.width) * uint32_t(bits / 8) + 3) & ~3u;
  uint32_t size = stride * uint32_t(p.height);
  data = "BM";
  put(54 + size, 4), put(0, 4), put(54, 4);
  put(40, 4), put(uint32_t(p.width), 4), put(uint32_t(topDown ? -p.height : p.height), 4);
  put(1, 2), put(uint32_t(bits), 2), put(0, 4), put(size, 4), put(2835, 4), put(2835, 4);
  put(0, 4), put(0, 4);
  for (int i = 0; i < p.height; ++i) {
    int y = topDown ? i : p.height - 1 - i;
    const uint8_t* px = &p.pixels[size_t(y) * p.width * 3];
    for (int x = 0; x < p.width; ++x, px += 3) {
      data += {char(px[2]), char(px[1]), char(px[0])};
      if (bits == 32) data += char(0x7F);  // no alpha: Qt and the tool leave it unread
    }
    data.append(stride - uint32_t(p.width) * uint32_t(bits / 8), '\0');
  }
  WriteBytes(path, data);
  return true;
}

// A PNG with an eXIf chunk before its pixels, or after them.
void AddExifChunk(const std::string& path, int orientation, bool afterPixels) {
  std::string file = ReadBytes(path);
  std::string body = "eXIf" + TiffOrientation(orientation);
  uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
  auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  file.insert(afterPixels ? file.size() - 12 : 33,
              be32(uint32_t(body.size() - 4)) + body + be32(crc));
  WriteBytes(path, file);
}

struct ReadCase {
  const char* name;
  int width, height;  // as stored
  int viewWidth, viewHeight;
  double leastPsnr;  // against the exact average of the whole picture; infinity: identical
};

std::string MakeCaseFile(const TempFolder& dir, const ReadCase& c, uint32_t seed) {
  std::string name = c.name;
  std::string path = dir / name;
  Picture photo = MakePhoto(c.width, c.height, seed);
  auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
  if (has(".jpg")) {
    JpegStyle style;
    style.progressive = has("progressive");
    if (has("turned")) style.exif = TiffOrientation(6);
    style.grey = has("grey");
    style.fullColour = has("full-colour");
    if (has("restarts")) style.restartRows = 1;
    WriteBytes(path, JpegBytes(photo, style));
  } else if (has(".webp")) {
    testformats::Extras extras;
    if (has("turned")) extras.exifOrientation = 6;
    testformats::WriteWebpFile(photo, path, extras);
  } else if (has(".png")) {
    if (has("alpha")) {
      Picture rgba = MakeFlat(c.width, c.height, 0, 0, 0, 0);
      for (size_t i = 0, j = 0; i < photo.pixels.size(); i += 3, j += 4) {
        for (int k = 0; k < 3; ++k) rgba.pixels[j + k] = photo.pixels[i + k];
        rgba.pixels[j + 3] = uint8_t(photo.pixels[i] ^ photo.pixels[i + 1]);
      }
      photo = rgba;
    }
    WritePngFile(photo, path);
    if (has("exif-before")) AddExifChunk(path, 6, false);
    if (has("exif-after")) AddExifChunk(path, 3, true);
  } else {
    WriteBitmap(photo, path, has("32") ? 32 : 24, has("top-down"));
  }
  return path;
}

// The reduced read against the whole picture averaged: JPEG pictures decoded reduced stay as
// close as Process's thumbnails; PNG and bitmap rows averaged as they come give the very
// same pixels.
TEST(ReducedRead, LooksAsTheExactAverageOfTheWholePicture) {
  const double Same = INFINITY;
  const ReadCase cases[] = {
      {"baseline.jpg", 2600, 1950, 200, 150, 40},            // 1/4
      {"odd-sides.jpg", 4803, 3597, 200, 150, 40},           // 1/8, blocks cut short
      {"narrow-view.jpg", 2400, 1800, 80, 60, 40},           // the Set order views: 1/8
      {"progressive.jpg", 1603, 1201, 200, 150, 40},         // 1/2
      {"progressive-eighth.jpg", 4803, 3597, 200, 150, 40},  // 1/8: its DC scans alone
      {"progressive-turned.jpg", 3603, 2403, 100, 150, 40},  // the same, sideways
      {"turned.jpg", 2000, 2667, 200, 150, 40},     // sideways: its stored rows are columns
      {"scale-two.jpg", 2400, 1800, 400, 300, 40},  // a view at scale 2: 1/2
      {"small.jpg", 160, 90, 200, 150, 40},         // enlarged: read whole
      {"plain.png", 1203, 901, 200, 150, Same},
      {"alpha.png", 640, 480, 200, 150, Same},
      {"exif-before.png", 901, 1203, 200, 150, Same},  // turned as the rows come
      {"exif-after.png", 800, 600, 200, 150, Same},    // turned half round once read
      {"rows-up.bmp", 1001, 753, 200, 150, Same},
      {"32-top-down.bmp", 803, 601, 200, 150, Same},
      {"tiny.bmp", 3, 2, 200, 150, Same},         // every view pixel from part of one pixel
      {"strip.bmp", 1203, 41, 200, 150, Same},    // rows shared by several view rows
      {"still.webp", 1603, 1201, 200, 150, 40},   // scaled down by libwebp
      {"turned.webp", 1201, 1603, 200, 150, 40},  // sideways: scaled as stored
      {"small.webp", 500, 300, 200, 150, Same},   // under three times the view: whole
  };
  TempFolder dir;
  uint32_t seed = 3;
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = MakeCaseFile(dir, c, seed++);
    PictureRead preview = ReadPicture(path, PreviewSize(c.viewWidth, c.viewHeight));
    ASSERT_TRUE(preview.picture);
    EXPECT_EQ(preview.fault, PictureFault::None);
    PictureRef whole = ReadPicture(path).picture;
    ASSERT_TRUE(whole);
    EXPECT_EQ(preview.picture->width, c.viewWidth);
    EXPECT_EQ(preview.picture->height, c.viewHeight);
    EXPECT_EQ(preview.picture->channels, whole->channels);
    Picture exact = AreaAverage(*whole, c.viewWidth, c.viewHeight);
    EXPECT_GE(PeakSignalToNoise(exact, *preview.picture), c.leastPsnr);
  }
}

TEST(ReducedRead, FailsAsTheWholeReadFails) {
  TempFolder dir;
  WriteBytes(dir / "text.jpg", "not a picture");
  Picture photo = MakePhoto(300, 200, 9);
  WriteBitmap(photo, dir / "cut.bmp", 24, false);
  std::string bytes = ReadBytes(dir / "cut.bmp");
  WriteBytes(dir / "cut.bmp", bytes.substr(0, bytes.size() / 2));
  WritePngFile(photo, dir / "cut.png");
  bytes = ReadBytes(dir / "cut.png");
  WriteBytes(dir / "cut.png", bytes.substr(0, bytes.size() / 2));
  for (const char* name : {"missing.jpg", "text.jpg", "cut.bmp", "cut.png"}) {
    SCOPED_TRACE(name);
    PictureRead preview = ReadPicture(dir / name, PreviewSize(200, 150));
    EXPECT_FALSE(preview.picture);
    EXPECT_EQ(preview.fault, ReadPicture(dir / name).fault);
  }
}

// AddressSanitizer's allocator and shadow memory make resident sizes say nothing about the
// tool's own use.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool MemoryMeasurable = false;
#else
constexpr bool MemoryMeasurable = true;
#endif

// Each of these pictures is 36 MiB decoded whole; read for a view, it never is: the JPEG is
// decoded at 1/2 scale, a quarter of it.
TEST(ReducedRead, NeverHoldsTheWholePicture) {
  if (!MemoryMeasurable) GTEST_SKIP() << "memory is not measurable under AddressSanitizer";
  TempFolder dir;
  Picture photo = MakeFlat(4000, 3000, 90, 120, 200);
  ASSERT_TRUE(EncodeJpegFile(photo, dir / "camera.jpg", 90));
  ASSERT_TRUE(WritePngFile(photo, dir / "camera.png"));
  ASSERT_TRUE(WriteBitmap(photo, dir / "camera.bmp", 24, false));
  JpegStyle progressive;
  progressive.progressive = true;
  WriteBytes(dir / "progressive.jpg", JpegBytes(photo, progressive));
  photo = Picture();
  // Heap pages that making the files freed but kept would be shared with each child, which
  // could then reuse them without its resident size growing.
  malloc_trim(0);
  const long copyMiB = (4000L * 3000 * 3) >> 20;
  long baseline = RunInChild([] { return true; }).peakMiB;
  for (const char* name : {"camera.jpg", "camera.png", "camera.bmp"}) {
    SCOPED_TRACE(name);
    ChildRun run = RunInChild([&] {
      PictureRef p = ReadPicture(dir / name, PreviewSize(400, 300)).picture;
      return p && p->width == 400 && std::abs(p->pixels[0] - 90) <= 3;
    });
    EXPECT_TRUE(run.succeeded);
    EXPECT_LT(run.peakMiB - baseline, copyMiB / 2) << "MiB; one copy is " << copyMiB;
  }
  // libjpeg holds every coefficient of a progressive file, as much as the picture itself,
  // whatever the scale; a view small enough for 1/8 scale reads the DC scans alone.
  ChildRun run = RunInChild([&] {
    PictureRef p = ReadPicture(dir / "progressive.jpg", PreviewSize(120, 90)).picture;
    return p && p->width == 120 && std::abs(p->pixels[0] - 90) <= 3;
  });
  EXPECT_TRUE(run.succeeded);
  EXPECT_LT(run.peakMiB - baseline, copyMiB / 2) << "MiB; one copy is " << copyMiB;
}

// Moves a file's EXIF block after its frame header, where libjpeg still reads it.
void MoveExifBeforeFirstScan(const std::string& path) {
  std::string bytes = ReadBytes(path);
  size_t exif = bytes.find("\xFF\xE1");
  ASSERT_NE(exif, std::string::npos);
  size_t length = size_t(uint8_t(bytes[exif + 2]) << 8 | uint8_t(bytes[exif + 3])) + 2;
  std::string segment = bytes.substr(exif, length);
  bytes.erase(exif, length);
  bytes.insert(bytes.find("\xFF\xDA"), segment);
  ASSERT_LT(bytes.find("\xFF\xC2"), bytes.find("\xFF\xE1"));
  WriteBytes(path, bytes);
}

// A progressive file read from its DC coefficients gives what libjpeg gives at 1/8 scale:
// the very pixels for grey and for colour sampled at every pixel; where colour is sampled at
// every second pixel, libjpeg spreads it over its block's 2 x 2 pixels and this keeps it flat.
TEST(ProgressiveMeans, GiveLibjpegsPixelsAtOneEighth) {
  const double Same = INFINITY;
  const struct {
    const char* name;
    int width, height;  // as stored
    double leastPsnr;
  } cases[] = {
      {"progressive.jpg", 4000, 3000, 36},
      {"progressive-odd.jpg", 4803, 3597, 36},  // blocks and colour blocks cut short
      {"progressive-turned.jpg", 3000, 4003, 36},
      {"progressive-turned-late.jpg", 3000, 4003, 36},  // EXIF after the frame header
      {"progressive-restarts.jpg", 2403, 1801, 36},
      {"progressive-grey.jpg", 2407, 1803, Same},
      {"progressive-full-colour.jpg", 2405, 1800, 50},
  };
  TempFolder dir;
  uint32_t seed = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = MakeCaseFile(dir, {c.name, c.width, c.height, 0, 0, 0}, seed++);
    if (std::string(c.name).find("late") != std::string::npos) MoveExifBeforeFirstScan(path);
    Picture means, reference;
    ASSERT_TRUE(DecodeJpegDcScans(path, means, 50, 50));
    ASSERT_EQ(DecodeJpegFile(path, reference, 50, 50), PictureFault::None);
    ASSERT_EQ(reference.block, 8);
    EXPECT_EQ(means.block, 8);
    EXPECT_EQ(means.width, reference.width);
    EXPECT_EQ(means.height, reference.height);
    EXPECT_EQ(means.fullWidth, reference.fullWidth);
    EXPECT_EQ(means.fullHeight, reference.fullHeight);
    EXPECT_EQ(means.firstColumnCut, reference.firstColumnCut);
    EXPECT_EQ(means.firstRowCut, reference.firstRowCut);
    EXPECT_FALSE(means.damaged);
    EXPECT_GE(PeakSignalToNoise(means, reference), c.leastPsnr);
  }
}

// What the DC scans alone cannot vouch for is left to libjpeg, which then reads the file as
// it reads any other: cut short or with a marker inside its DC data, it is a damaged picture
// as when it is read whole.
TEST(ProgressiveMeans, LeaveToLibjpegWhatTheyCannotVouchFor) {
  TempFolder dir;
  Picture photo = MakePhoto(2400, 1800, 12);
  JpegStyle style;
  style.progressive = true;
  std::string whole = JpegBytes(photo, style);
  // The first scan, every component's DC, lies between the first two start-of-scan markers.
  size_t scan = whole.find("\xFF\xDA");
  size_t next = whole.find("\xFF\xDA", scan + 2);
  ASSERT_NE(next, std::string::npos);
  std::string marked = whole;
  marked.insert((scan + next) / 2, "\xFF\xD3");
  WriteBytes(dir / "whole.jpg", whole);
  WriteBytes(dir / "baseline.jpg", JpegBytes(photo, JpegStyle{}));
  WriteBytes(dir / "cut-short.jpg", whole.substr(0, whole.size() * 3 / 4));
  WriteBytes(dir / "no-end-marker.jpg", whole.substr(0, whole.size() - 2));
  WriteBytes(dir / "marker-in-dc.jpg", marked);
  const struct {
    const char* name;
    bool readAsMeans;
  } cases[] = {{"whole.jpg", true},
               {"baseline.jpg", false},
               {"cut-short.jpg", false},
               {"no-end-marker.jpg", false},
               {"marker-in-dc.jpg", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Picture means;
    EXPECT_EQ(DecodeJpegDcScans(dir / c.name, means, 20, 20), c.readAsMeans);
    EXPECT_EQ(means.width, c.readAsMeans ? 300 : 0);
    PictureRead preview = ReadPicture(dir / c.name, PreviewSize(20, 20));
    EXPECT_TRUE(preview.picture);
    EXPECT_EQ(preview.fault, ReadPicture(dir / c.name).fault);
  }
  EXPECT_EQ(ReadPicture(dir / "marker-in-dc.jpg").fault, PictureFault::Damaged);
}

class PreviewTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    WaitForPreparedPreviews();
    ForgetPreviews();
  }
  // An album of small pictures, each of its own shade of red.
  void MakeAlbum(int count) {
    for (int i = 0; i < count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "p%03d.jpg", i);
      ASSERT_TRUE(MakeJpeg(album / name, 64, 48, Shade(i), 100, 100));
    }
  }
  static int Shade(int i) { return 20 + (i * 37) % 220; }
  static int ShownRed(int view) {
    PictureRef shown = ShownPicture(view);
    return shown ? shown->pixels[0] : -1;
  }
  TempFolder album;
};

TEST_F(PreviewTest, NeighboursAreReadAheadAndShownWithoutReading) {
  MakeAlbum(4);
  std::mutex lock;
  std::vector<std::string> read;
  WatchPreviewReads([&](const std::string& path) {
    std::lock_guard<std::mutex> hold(lock);
    read.push_back(path.substr(path.size() - 8));
  });
  ASSERT_TRUE(StartAlbum(album / "p000.jpg"));
  // Each click shows a picture read ahead before it, and reads ahead only a neighbour not
  // read yet.
  const struct {
    int row;
    std::vector<std::string> readAhead;
  } clicks[] = {{1, {"p002.jpg"}}, {2, {"p003.jpg"}}, {3, {}}, {2, {}}};
  for (const auto& click : clicks) {
    int row = click.row;
    SCOPED_TRACE(row);
    WaitForPreparedPreviews();
    read.clear();
    ClickItem(PictureList, row);
    ASSERT_TRUE(Pump());
    EXPECT_NEAR(ShownRed(PicturePreview), Shade(row), 3);
    WaitForPreparedPreviews();
    EXPECT_EQ(read, click.readAhead);
  }
  WatchPreviewReads(nullptr);
  EXPECT_TRUE(answers.messages.empty());
}

TEST_F(PreviewTest, SetOrderShowsWhatIsKeptAndCutReadsNothing) {
  MakeAlbum(3);
  ASSERT_TRUE(StartAlbum(album / "p000.jpg"));
  WaitForPreparedPreviews();
  long reads = PreviewReads();
  Click(SetOrderButton);
  ASSERT_TRUE(Pump());
  ClickItem(OrderList, 1);
  ASSERT_TRUE(Pump());
  ASSERT_TRUE(ShownPicture(SelectedPreview));
  EXPECT_EQ(ShownPicture(SelectedPreview)->width, 80);
  EXPECT_NEAR(ShownRed(SelectedPreview), Shade(1), 3);
  Click(CutButton);
  ASSERT_TRUE(Pump());
  EXPECT_NEAR(ShownRed(CutPreview), Shade(1), 3);
  EXPECT_EQ(PreviewReads(), reads);
}

TEST_F(PreviewTest, KeptPreviewsAreBoundedAndFollowTheFile) {
  MakeAlbum(KeptPreviewsAtMost + 6);
  for (int i = 0; i < KeptPreviewsAtMost + 6; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%03d.jpg", i);
    ASSERT_TRUE(PreviewOf(album / name, 200, 150));
  }
  EXPECT_EQ(KeptPreviews(), KeptPreviewsAtMost);
  long reads = PreviewReads();
  EXPECT_NEAR(PreviewOf(album / "p069.jpg", 200, 150)->pixels[0], Shade(69), 3);
  EXPECT_EQ(PreviewReads(), reads);  // the last one read is kept
  ASSERT_TRUE(PreviewOf(album / "p000.jpg", 200, 150));
  EXPECT_EQ(PreviewReads(), reads + 1);  // the first one read was let go
  // Rewritten with the same size in the same moment, the file is still read again.
  ASSERT_TRUE(MakeJpeg(album / "tmp.jpg", 64, 48, 250, 100, 100));
  ASSERT_EQ(std::rename((album / "tmp.jpg").c_str(), (album / "p069.jpg").c_str()), 0);
  EXPECT_NEAR(PreviewOf(album / "p069.jpg", 200, 150)->pixels[0], 250, 3);
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
 public:
  std::atomic<int> paints{0};

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A picture not read yet is read on another thread. Meanwhile the window's thread runs its
// timers and paints, and handles no click and no posted work; the click, sent or posted,
// comes afterwards, and the work runs once the picture is shown.
TEST_F(PreviewTest, TheWindowAnswersWhileASlowPictureIsRead) {
  MakeAlbum(3);
  ASSERT_TRUE(StartAlbum(album / "p000.jpg"));
  WaitForPreparedPreviews();
  std::mutex lock;
  std::condition_variable changed;
  bool reading = false, released = false;
  WatchPreviewReads([&](const std::string& path) {
    if (path != album / "p002.jpg") return;
    std::unique_lock<std::mutex> hold(lock);
    reading = true;
    // Bounded, so that a read on the window's thread fails the test rather than hanging it.
    changed.wait_for(hold, std::chrono::seconds(10), [&] { return released; });
  });
  PaintCounter counter;
  ControlWidget(PicturePreview)->installEventFilter(&counter);
  int ticks = 0, thumbnails = ControlState(ThumbnailsCheck);
  int numbered = ControlState(NumberedCaptionsCheck);
  std::vector<std::string> seenByWork;
  std::vector<int> statesMeanwhile;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    std::lock_guard<std::mutex> hold(lock);
    if (!reading || released) return;
    if (++ticks == 1) {
      QueueClick(ThumbnailsCheck);
      Click(NumberedCaptionsCheck);
      CallOnWindowThread([&] { seenByWork.push_back(Workspace.shownFileName); });
      counter.paints = 0;
      ControlWidget(PicturePreview)->update();
    }
    statesMeanwhile.push_back(ControlState(ThumbnailsCheck) * 2 +
                              ControlState(NumberedCaptionsCheck));
    if (counter.paints > 0 && ticks >= 3) {
      released = true;
      changed.notify_all();
    }
  });
  timer.start(5);
  ClickItem(PictureList, 2);
  ASSERT_TRUE(Pump());
  timer.stop();
  WatchPreviewReads(nullptr);
  EXPECT_TRUE(released) << "the window's thread answered nothing while the picture was read";
  EXPECT_EQ(statesMeanwhile, std::vector<int>(statesMeanwhile.size(), thumbnails * 2 + numbered));
  EXPECT_NEAR(ShownRed(PicturePreview), Shade(2), 3);
  EXPECT_EQ(Workspace.shownFileName, "p002.jpg");
  ASSERT_TRUE(Pump());
  EXPECT_EQ(seenByWork, std::vector<std::string>{"p002.jpg"});
  EXPECT_EQ(ControlState(ThumbnailsCheck), 1 - thumbnails);
  EXPECT_EQ(ControlState(NumberedCaptionsCheck), 1 - numbered);
  EXPECT_TRUE(answers.messages.empty());
}

// Start-up shows the window, list filled, before it reads the first picture.
TEST_F(PreviewTest, TheWindowIsOnTheScreenBeforeTheFirstPictureIsRead) {
  MakeAlbum(2);
  StopToolkit();
  // The shown picture is read on a thread of its own while the window's thread waits for it;
  // the neighbour read ahead afterwards is left out.
  std::thread::id mainThread = std::this_thread::get_id();
  std::mutex lock;
  std::vector<std::string> seen;
  WatchPreviewReads([&](const std::string& path) {
    if (path != album / "p000.jpg") return;
    std::lock_guard<std::mutex> hold(lock);
    seen.push_back(path + (WindowIsExposed(MainWindow) ? " after the window" : " before it") +
                   (std::this_thread::get_id() == mainThread ? ", on the window's thread" : ""));
  });
  char name[] = "quorel";
  char* argv[] = {name, nullptr};
  int argc = 1;
  StartOutcome started = OpenToolWindow(argc, argv, album / "p000.jpg");
  WatchPreviewReads(nullptr);
  WaitForPreparedPreviews();
  ASSERT_EQ(started, AlbumOpen);
  EXPECT_EQ(seen, std::vector<std::string>{album / "p000.jpg after the window"});
  EXPECT_NE(ShownPicture(PicturePreview), nullptr);
}

// At scale 2 the views show pictures of twice the pixels each way, drawn one to one. This
// process runs at the scale it was started with, so it starts itself again at scale 2.
TEST_F(PreviewTest, AtScaleTwoPicturesHaveTwiceThePixels) {
  if (!RunsAtScaleTwo("PreviewTest.AtScaleTwoPicturesHaveTwiceThePixels")) return;
  ASSERT_EQ(ControlPixelRatio(PicturePreview), 2);
  ASSERT_TRUE(EncodeJpegFile(MakePhoto(1600, 1200, 5), album / "photo.jpg", 90));
  ASSERT_TRUE(StartAlbum(album / "photo.jpg"));
  PictureRef shown = ShownPicture(PicturePreview);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->width, 400);
  EXPECT_EQ(shown->height, 300);
  auto* view = static_cast<QLabel*>(ControlWidget(PicturePreview));
  EXPECT_EQ(view->pixmap().devicePixelRatio(), 2);
  EXPECT_EQ(view->width(), 204);  // the box of 200 x 150 and its frame, as at scale 1
  // Set order's views too.
  Click(SetOrderButton);
  ASSERT_TRUE(Pump());
  ClickItem(OrderList, 0);
  ASSERT_TRUE(Pump());
  ASSERT_TRUE(ShownPicture(SelectedPreview));
  EXPECT_EQ(ShownPicture(SelectedPreview)->width, 160);
}

}  // namespace
