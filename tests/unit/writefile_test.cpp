// Replacing a file whole: the target is the old file or the complete new one, never a mix.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "system/files.h"
#include "tests/support/fixtures.h"

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

bool WriteText(FILE* f, const char* text) { return std::fputs(text, f) >= 0; }

TEST(WriteFileWhole, NewFileGetsTheUsualModeAndNothingElseIsLeft) {
  TempFolder dir;
  const std::pair<mode_t, const char*> masks[] = {{022, "new022"}, {077, "new077"}};
  for (auto [mask, name] : masks) {
    SCOPED_TRACE(name);
    mode_t previous = umask(mask);
    std::string path = dir / name;
    bool written =
        WriteFileWhole(path, [](FILE* f) { return WriteText(f, "hello"); }) == FileFault::None;
    umask(previous);
    ASSERT_TRUE(written);
    EXPECT_EQ(ReadBytes(path), "hello");
    EXPECT_EQ(ModeOf(path), 0666 & ~mask);  // not mkstemp's 0600
  }
  EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"new022", "new077"}));
}

TEST(WriteFileWhole, ReplacementKeepsTheOldPermissions) {
  TempFolder dir;
  WriteBytes(dir / "page.html", "old old old old");
  chmod((dir / "page.html").c_str(), 0640);
  ASSERT_EQ(WriteFileWhole(dir / "page.html", [](FILE* f) { return WriteText(f, "new"); }),
            FileFault::None);
  EXPECT_EQ(ReadBytes(dir / "page.html"), "new");
  EXPECT_EQ(ModeOf(dir / "page.html"), mode_t(0640));
  EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"page.html"}));
}

TEST(WriteFileWhole, FailedWritesLeaveTheOldFileAndNoTemporary) {
  const std::pair<const char*, std::function<bool(FILE*)>> cases[] = {
      {"writer gives up", [](FILE* f) { return WriteText(f, "half") && false; }},
      {"writer throws",
       [](FILE* f) -> bool {
         WriteText(f, "half");
         throw std::runtime_error("no");
       }},
      // Like a full disk: the writer sees no error, the flush at the end does.
      {"file size limit",
       [](FILE* f) {
         std::fputs(std::string(9000, 'x').c_str(), f);
         return true;
       }},
  };
  signal(SIGXFSZ, SIG_IGN);
  rlimit usual{};
  getrlimit(RLIMIT_FSIZE, &usual);
  rlimit small = usual;
  small.rlim_cur = 4096;
  for (const auto& [name, write] : cases) {
    SCOPED_TRACE(name);
    TempFolder dir;
    WriteBytes(dir / "a.jpg", "previous");
    setrlimit(RLIMIT_FSIZE, &small);
    FileFault replaced = WriteFileWhole(dir / "a.jpg", write);
    FileFault created = WriteFileWhole(dir / "b.jpg", write);
    setrlimit(RLIMIT_FSIZE, &usual);
    EXPECT_EQ(replaced, FileFault::NotWritten);
    EXPECT_EQ(created, FileFault::NotWritten);
    EXPECT_EQ(ReadBytes(dir / "a.jpg"), "previous");
    EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"a.jpg"}));
  }
}

TEST(WriteFileWhole, UnusualTargets) {
  TempFolder dir;
  // The temporary's name must stay within the file system's limit on name length.
  std::string longName(250, 'n');
  EXPECT_EQ(WriteFileWhole(dir / longName, [](FILE* f) { return WriteText(f, "x"); }),
            FileFault::None);
  EXPECT_EQ(ReadBytes(dir / longName), "x");
  EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{longName}));
}

// Every refusal says why, and leaves the folder as it was.
TEST(WriteFileWhole, FailuresGiveTheirReason) {
  TempFolder dir;
  WriteBytes(dir / "kept.jpg", "kept");
  chmod((dir / "kept.jpg").c_str(), 0444);
  MakeFolder(dir / "folder.jpg");
  // Root, who may write anything, still leaves alone a file no one may write.
  const std::pair<std::string, FileFault> cases[] = {
      {"missing/a.txt", FileFault::NotWritten},
      {"folder.jpg", FileFault::ReadOnly},
      {"kept.jpg", FileFault::ReadOnly},
  };
  for (const auto& [name, fault] : cases)
    EXPECT_EQ(WriteFileWhole(dir / name, [](FILE* f) { return WriteText(f, "x"); }), fault) << name;
  EXPECT_EQ(ReadBytes(dir / "kept.jpg"), "kept");
  EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"folder.jpg", "kept.jpg"}));
}

TEST(RenameNoReplace, FailuresGiveTheirReason) {
  TempFolder dir;
  for (const char* name : {"a.jpg", "b.jpg", "Taken.JPG"}) WriteBytes(dir / name, name);
  const struct {
    const char* from;
    const char* to;
    FileFault fault;
  } cases[] = {
      {"gone.jpg", "new.jpg", FileFault::NotFound},
      {"a.jpg", "b.jpg", FileFault::NameTaken},
      {"a.jpg", "taken.jpg", FileFault::NameTaken},  // taken in another letter case
      {"a.jpg", "missing/a.jpg", FileFault::NotWritten},
      {"a.jpg", "A.JPG", FileFault::None},  // its own name in another case is free
  };
  for (const auto& c : cases)
    EXPECT_EQ(RenameNoReplace(dir / c.from, dir / c.to), c.fault) << c.from << " to " << c.to;
  EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"A.JPG", "Taken.JPG", "b.jpg"}));
  EXPECT_EQ(ReadBytes(dir / "b.jpg"), "b.jpg");
}

}  // namespace
