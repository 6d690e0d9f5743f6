// Process and Save ended early by a failed allocation: the window must come back as it was,
// taking clicks and keys again, whatever point the command had reached.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "imaging/codecs.h"
#include "page/writer.h"
#include "process/process.h"
#include "tests/support/album.h"
#include "tests/support/pictures.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "ui/commands.h"
#include "workspace/scan.h"

// An allocation failing inside Qt's own painting leaves what Qt had begun there unfreed, and
// Qt's objects so left behind leak more later: the toolkit's leaks, not the tool's, and not
// what this test looks at. Under the leak checker, this test's own thread is not counted.
extern "C" void __lsan_disable() __attribute__((weak));

namespace {

const bool LeaksOfThisThreadIgnored = [] {
  if (__lsan_disable) __lsan_disable();
  return true;
}();

// Allocations the main thread may still make before one fails; negative: none fails. Counting
// allocations is how this test finds "midway" in a command without knowing its insides.
thread_local long allocationsLeft = -1;
thread_local long allocationsMade = 0;

void* Allocate(std::size_t size) {
  if (allocationsLeft == 0) {
    allocationsLeft = -1;
    throw std::bad_alloc();
  }
  if (allocationsLeft > 0) allocationsLeft--;
  allocationsMade++;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace testpictures;

class BusyTest : public AlbumTest {
 protected:
  void SetUp() override {
    AlbumTest::SetUp();
    for (const char* name : {"harbour at dawn.jpg", "IMG_20240612_183015.jpg", "tower.jpg"})
      ASSERT_TRUE(EncodeJpegFile(MakePhoto(96, 64, 7), Path(name), 85));
    WriteBytes(Path("1thumb.jpg"), "a thumbnail, so that Save goes ahead");
    ScanPictureFolder();
    SetControlText(PageNameField, "album.html");
    ChooseProcessOptions(true, Reduce480Option, true);
  }

  // How many allocations the command makes on this thread when nothing fails.
  long CountAllocations(void (*command)()) {
    allocationsMade = 0;
    command();
    return allocationsMade;
  }

  // Runs the command with the allocation `at` failing; true when it ended early.
  bool RunFailingAt(void (*command)(), long at) {
    allocationsLeft = at;
    bool failed = false;
    try {
      command();
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    allocationsLeft = -1;
    return failed;
  }

  // The window as it is when no command runs: a click on Set order opens its window.
  void ExpectWindowTakesInputAgain() {
    EXPECT_FALSE(ShowsBusy());
    EXPECT_EQ(WindowTitle(MainWindow), "Quorel");
    QueueClick(SetOrderButton);
    ASSERT_TRUE(Pump());
    EXPECT_TRUE(WindowIsOpen(SecondaryWindow));
    Click(OkButton);
    ASSERT_TRUE(Pump());
    EXPECT_FALSE(WindowIsOpen(SecondaryWindow));
  }

  void SweepFailures(void (*command)()) {
    long total = CountAllocations(command);
    ASSERT_GT(total, 20);
    int failures = 0;
    for (long at = 0; at < total; at += total / 12 + 1) {
      SCOPED_TRACE("allocation " + std::to_string(at) + " of " + std::to_string(total));
      if (RunFailingAt(command, at)) failures++;
      ExpectWindowTakesInputAgain();
    }
    EXPECT_GT(failures, 0);  // the sweep did end commands early
  }
};

TEST_F(BusyTest, ProcessEndedByAFailedAllocationLeavesTheWindowAsItWas) {
  SweepFailures(ProcessPictures);
}

TEST_F(BusyTest, SaveEndedByAFailedAllocationLeavesTheWindowAsItWas) {
  SweepFailures(WriteAlbumPage);
}

}  // namespace
