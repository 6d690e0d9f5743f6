// Process spreads its per-picture work over worker threads. Nothing anyone can see changes
// with their number: the same files with the same bytes (but for the times a thumbnail's
// comment names), previews in list order, and a window that says how far the run has got and
// is as before once it ends.
#include <gtest/gtest.h>
#include <QCursor>
#include <QGuiApplication>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "imaging/codecs.h"
#include "process/process.h"
#include "process/workers.h"
#include "tests/support/album.h"
#include "tests/support/pictures.h"

namespace {

using namespace testpictures;

// ---- the workers alone

TEST(RunInOrder, ShowsEveryResultInOrderAndKeepsFewPicturesAhead) {
  for (int workers : {1, 2, 3, 8}) {
    SCOPED_TRACE(workers);
    SetProcessWorkers(workers);
    const int count = 40;
    std::mutex lock;
    std::atomic<int> shown{0};
    int furthestAhead = 0;
    std::set<std::thread::id> threads;
    std::vector<int> order, started(count);
    auto work = [&](int index) -> PictureRef {
      std::lock_guard<std::mutex> hold(lock);
      furthestAhead = std::max(furthestAhead, index - shown.load());
      threads.insert(std::this_thread::get_id());
      started[size_t(index)]++;
      // Every seventh picture fails; one finds no memory.
      if (index % 7 == 3) return nullptr;
      if (index == 12) throw std::bad_alloc();
      auto p = std::make_shared<Picture>();
      p->width = index;
      return p;
    };
    auto show = [&](int index, const PictureRef& result) {
      order.push_back(index);
      EXPECT_EQ(result != nullptr, index % 7 != 3 && index != 12) << index;
      if (result) {
        EXPECT_EQ(result->width, index);
      }
      shown = index + 1;
    };
    RunInOrder(count, work, show);
    std::vector<int> expected(count);
    for (int i = 0; i < count; ++i) expected[size_t(i)] = i;
    EXPECT_EQ(order, expected);
    EXPECT_EQ(started, std::vector<int>(count, 1));
    EXPECT_LT(furthestAhead, 2 * workers + 1);
    if (workers == 1) {
      EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
    } else {
      EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    }
  }
  RunInOrder(
      0, [](int) { return PictureRef(); }, [](int, const PictureRef&) { FAIL(); });
  SetProcessWorkers(0);
}

// ---- Process through the window

class ProcessWorkersTest : public AlbumTest {
 protected:
  void TearDown() override {
    SetProcessWorkers(0);
    AlbumTest::TearDown();
  }

  // Puts the album back to `files` alone and lists it as a scan does.
  void PutAlbum(const std::map<std::string, std::string>& files) {
    std::filesystem::remove_all(album);
    MakeFolder(album);
    for (const auto& [name, bytes] : files) WriteBytes(Path(name), bytes);
    ScanPictureFolder();
  }

  std::string Encoded(const Picture& p, int orientation = 1) {
    EXPECT_TRUE(EncodeJpegFile(p, Path("encoding.jpg"), 92));
    if (orientation != 1)
      AddJpegSegment(Path("encoding.jpg"), 0xE1,
                     std::string("Exif\0\0", 6) + TiffOrientation(orientation));
    std::string bytes = ReadBytes(Path("encoding.jpg"));
    std::filesystem::remove(Path("encoding.jpg"));
    return bytes;
  }
};

TEST_F(ProcessWorkersTest, ManyThreadsWriteTheSameFilesAsOne) {
  std::map<std::string, std::string> files = {
      {"IMG_20240612_183015.jpg", Encoded(MakePhoto(2400, 1800, 1))},
      {"PXL_20240613_091522843.jpg", Encoded(MakePhoto(1800, 1350, 2), 6)},
      {"Ærøskøbing havn.jpg", Encoded(MakePhoto(1024, 768, 3))},
      {"damaged.jpg", ReadBytes(QUOREL_FIXTURES "/hostile/damaged.jpg")},
      {"notes.jpg", "not a picture at all"},
  };
  WritePngFile(MakePhoto(1200, 800, 4), Path("png"));
  files["Screenshot_20240614-101010.png"] = ReadBytes(Path("png"));
  WriteBmpFile(MakePhoto(300, 200, 5), Path("bmp"));
  files["scan.bmp"] = ReadBytes(Path("bmp"));
  for (int i = 0; i < 6; ++i)
    files["DSC0" + std::to_string(1000 + i) + ".JPG"] =
        Encoded(MakePhoto(1600, 1200, uint32_t(10 + i)));

  std::map<std::string, std::string> results[2];
  const int workers[2] = {1, 4};
  for (int run = 0; run < 2; ++run) {
    SetProcessWorkers(workers[run]);
    PutAlbum(files);
    ASSERT_EQ(CountItems(PictureList), int(files.size()));
    ChooseProcessOptions(true, Reduce480Option, true);
    PressProcess();
    results[run] = Snapshot();
  }
  EXPECT_EQ(results[0].size(), results[1].size());
  for (const auto& [name, bytes] : results[0]) {
    auto other = results[1].find(name);
    ASSERT_NE(other, results[1].end()) << name;
    // A thumbnail's comment names its picture's time of writing, which differs between runs.
    EXPECT_TRUE(WithoutJpegComments(other->second) == WithoutJpegComments(bytes)) << name;
  }
  // The runs did their work: the folder, the pictures, and a thumbnail for each but the one
  // that is no picture.
  EXPECT_EQ(results[0].size(), 1 + files.size() + files.size() - 1);
}

// A page may list one picture more than once: the entries are done one after the other, in
// list order, as one worker does them, so any number of workers writes the same files.
TEST_F(ProcessWorkersTest, EntriesNamingOneFileAreDoneInListOrder) {
  const std::map<std::string, std::string> files = {
      {"harbour.jpg", Encoded(MakePhoto(2400, 1601, 21))},
      {"tower.jpg", Encoded(MakePhoto(1200, 900, 22))}};
  std::map<std::string, std::string> results[2];
  const int workers[2] = {1, 2};
  for (int run = 0; run < 2; ++run) {
    SetProcessWorkers(workers[run]);
    PutAlbum(files);
    const PictureEntry harbour = MakePictureEntry("harbour.jpg", "");
    SetAlbumEntries({harbour, harbour, MakePictureEntry("tower.jpg", ""), harbour});
    ChooseProcessOptions(false, Reduce480Option, true);
    PressProcess();
    results[run] = Snapshot();
  }
  EXPECT_EQ(results[0].size(), results[1].size());
  for (const auto& [name, bytes] : results[0])
    EXPECT_TRUE(WithoutJpegComments(results[1][name]) == WithoutJpegComments(bytes)) << name;
}

TEST_F(ProcessWorkersTest, TheTitleCountsThePicturesAndAllIsAsBeforeAfterward) {
  // Flat colours tell the previews apart; the third is no picture at all.
  const int colours[][3] = {{200, 30, 30}, {30, 200, 30},  {0, 0, 0},
                            {30, 30, 200}, {200, 200, 30}, {30, 200, 200}};
  std::map<std::string, std::string> files;
  for (int i = 0; i < 6; ++i) {
    const int* c = colours[i];
    std::string name = "IMG_2024061" + std::to_string(i) + "_183015.jpg";
    files[name] = i == 2 ? "broken" : Encoded(MakeFlat(640, 480, c[0], c[1], c[2]));
  }
  SetProcessWorkers(3);
  PutAlbum(files);
  ChooseProcessOptions(false, NoAdjustOption, true);
  ASSERT_EQ(WindowTitle(MainWindow), "Quorel");

  struct Seen {
    std::string title;
    int cursor;           // the cursor shown over every window, -1 for the window's own
    int previewRed = -1;  // red of the preview shown with the title, -1 for none
  };
  std::vector<Seen> seen;
  struct TitleWatcher : QObject {
    std::function<void()> changed;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::WindowTitleChange) changed();
      return false;
    }
  } watcher;
  watcher.changed = [&] {
    QCursor* cursor = QGuiApplication::overrideCursor();
    Seen s{WindowTitle(MainWindow), cursor ? int(cursor->shape()) : -1};
    if (PictureRef shown = ShownPicture(PicturePreview)) s.previewRed = shown->pixels[0];
    seen.push_back(s);
    // The user clicks Process again while the run goes on: nothing comes of it.
    QueueClick(ProcessButton);
  };
  WindowWidget(MainWindow)->installEventFilter(&watcher);
  PressProcess();
  EXPECT_TRUE(Pump());
  WindowWidget(MainWindow)->removeEventFilter(&watcher);

  ASSERT_EQ(seen.size(), 7u);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[size_t(i)].title, "Quorel - thumbnails " + std::to_string(i + 1) + " of 6");
    EXPECT_EQ(seen[size_t(i)].cursor, Qt::WaitCursor);
    if (i == 2) {
      EXPECT_EQ(seen[size_t(i)].previewRed, -1);
    } else {
      EXPECT_NEAR(seen[size_t(i)].previewRed, colours[i][0], 3);
    }
  }
  EXPECT_EQ(seen[6].title, "Quorel");
  EXPECT_EQ(WindowTitle(MainWindow), "Quorel");
  EXPECT_FALSE(QGuiApplication::overrideCursor());
  EXPECT_FALSE(ShowsBusy());
  EXPECT_TRUE(FileExists(Path(ThumbnailName("IMG_20240615_183015.jpg"))));
  EXPECT_FALSE(FileExists(Path(ThumbnailName("IMG_20240612_183015.jpg"))));
}

}  // namespace
