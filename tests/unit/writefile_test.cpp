// Replacing a file whole: the target is the old file or the complete new one, never a mix.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "system/files.h"
#include "tests/support/fixtures.h"

namespace {

// The stat result is not checked: st is zero-initialised, so a path that cannot be read gives mode
// 0. The mask keeps the permission bits together with the setuid, setgid and sticky bits.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// fputs returns EOF on error. Output is buffered, so a write past a limit may only fail later, at
// the flush.
bool WriteText(FILE* f, const char* text) { return std::fputs(text, f) >= 0; }

TEST(WriteFileWhole, NewFileGetsTheUsualModeAndNothingElseIsLeft) {
  TempFolder dir;
  // 0666 & ~022 is 0644 and 0666 & ~077 is 0600, so each umask leads to its own expected mode.
  const std::pair<mode_t, const char*> masks[] = {{022, "new022"}, {077, "new077"}};
  for (auto [mask, name] : masks) {
    SCOPED_TRACE(name);
    // The old umask is put back before the ASSERT, because a failing ASSERT returns from the test
    // and would otherwise leave the changed umask for later tests.
    mode_t previous = umask(mask);
    std::string path = dir / name;
    bool written =
        WriteFileWhole(path, [](FILE* f) { return WriteText(f, "hello"); }) == FileFault::None;
    umask(previous);
    ASSERT_TRUE(written);
    EXPECT_EQ(ReadBytes(path), "hello");
    EXPECT_EQ(ModeOf(path), 0666 & ~mask);  // not mkstemp's 0600
  }
  // The expected names are listed in byte order. A temporary file left beside either target would
  // add an entry and fail this check.
  EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"new022", "new077"}));
}

TEST(WriteFileWhole, ReplacementKeepsTheOldPermissions) {
  TempFolder dir;
  WriteBytes(dir / "page.html", "old old old old");
  // 0640 is not what the usual umask would give a new file, so finding it afterwards shows the
  // mode was taken from the old file.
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
  // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG instead of killing the test
  // process.
  signal(SIGXFSZ, SIG_IGN);
  rlimit usual{};
  getrlimit(RLIMIT_FSIZE, &usual);
  rlimit small = usual;
  // Only the soft limit is lowered, so it can be raised back to usual. The 9000-byte writer goes
  // past 4096.
  small.rlim_cur = 4096;
  for (const auto& [name, write] : cases) {
    SCOPED_TRACE(name);
    TempFolder dir;
    WriteBytes(dir / "a.jpg", "previous");
    // The limit covers only the two calls, so WriteBytes and ReadBytes work as usual.
    setrlimit(RLIMIT_FSIZE, &small);
    FileFault replaced = WriteFileWhole(dir / "a.jpg", write);
    // b.jpg does not exist beforehand, so a failed creation must leave no file at all.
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
  // 250 bytes is 5 below the common 255-byte name limit of Linux file systems, so a temporary name
  // adding more than that to the target name would fail.
  EXPECT_EQ(WriteFileWhole(dir / longName, [](FILE* f) { return WriteText(f, "x"); }),
            FileFault::None);
  EXPECT_EQ(ReadBytes(dir / longName), "x");
  EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{longName}));
}

// Every refusal says why, and leaves the folder as it was.
TEST(WriteFileWhole, FailuresGiveTheirReason) {
  TempFolder dir;
  WriteBytes(dir / "kept.jpg", "kept");
  // With 0444 no one may write the file, root included.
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

// From now on this process is refused every change of mode, as a FAT card or a phone mounted
// through FUSE refuses it.
bool RefuseChmod() {
  // Loads the syscall number. fchmod jumps one ahead to the EPERM return; fchmodat falls through
  // to that return; anything else skips to ALLOW.
  sock_filter rules[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchmod, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchmodat, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  // The program has five instructions.
  sock_fprog program{sizeof rules / sizeof rules[0], rules};
  // Without PR_SET_NO_NEW_PRIVS, a process lacking CAP_SYS_ADMIN may not install a seccomp filter.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The data is what matters; the mode is best effort.
TEST(WriteFileWhole, WritesWhereTheFileSystemRefusesChmod) {
  TempFolder dir;
  WriteBytes(dir / "old.jpg", "old");
  // The filter is installed only in the child, so the parent can still change modes and check the
  // results.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int probe = open((dir / "old.jpg").c_str(), O_RDONLY);
    // If fchmod still succeeds, the filter is not working here. Exit code 100 tells the parent to
    // skip the test.
    if (!RefuseChmod() || fchmod(probe, 0600) == 0) _exit(100);
    close(probe);
    auto text = [](const char* t) { return [t](FILE* f) { return WriteText(f, t); }; };
    // Each failed call sets its own bit. For example, 3 means the replacement and the new file
    // both failed.
    int failed = 0;
    if (WriteFileWhole(dir / "old.jpg", text("new")) != FileFault::None) failed |= 1;
    if (WriteFileWhole(dir / "fresh.jpg", text("fresh")) != FileFault::None) failed |= 2;
    if (WriteFileNew(dir / "other.jpg", text("other")) != FileFault::None) failed |= 4;
    // _exit ends the child without running gtest's or atexit's handlers a second time.
    _exit(failed);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot refuse chmod here (seccomp)";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "bit 1: replace, 2: new file, 4: new name only";
  EXPECT_EQ(ReadBytes(dir / "old.jpg"), "new");
  EXPECT_EQ(ReadBytes(dir / "fresh.jpg"), "fresh");
  EXPECT_EQ(ReadBytes(dir / "other.jpg"), "other");
  EXPECT_EQ(FolderNames(dir.path()),
            (std::vector<std::string>{"fresh.jpg", "old.jpg", "other.jpg"}));
}

TEST(RenameNoReplace, FailuresGiveTheirReason) {
  TempFolder dir;
  // Each file holds its own name as its contents, so the last check shows b.jpg was left
  // untouched.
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
  // The cases run in order. The renaming of a.jpg to A.JPG comes last, after the earlier refusals
  // have left a.jpg in place.
  for (const auto& c : cases)
    EXPECT_EQ(RenameNoReplace(dir / c.from, dir / c.to), c.fault) << c.from << " to " << c.to;
  // a.jpg now appears as A.JPG. b.jpg and Taken.JPG remain as they were.
  EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"A.JPG", "Taken.JPG", "b.jpg"}));
  EXPECT_EQ(ReadBytes(dir / "b.jpg"), "b.jpg");
}

}  // namespace
