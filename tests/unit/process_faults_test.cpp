// The Process command when the file system lets it down: a folder it may not write, a disk
// that fills up, writes cut short, and a process killed in the middle of rewriting pictures.
// In every case each picture must come out either as it was or completely rewritten, and the
// run's report must say which.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "imaging/codecs.h"
#include "page/writer.h"
#include "process/originals.h"
#include "process/process.h"
#include "system/files.h"
#include "tests/support/album.h"
#include "tests/support/formats.h"
#include "tests/support/pictures.h"
#include "workspace/scan.h"
#include "workspace/workspace.h"

namespace {

using namespace testpictures;
using Files = std::map<std::string, std::string>;
using Names = std::vector<std::string>;

class ProcessFaultTest : public ProcessRunTest {
 protected:
  // Writes the pictures and remembers their bytes.
  void WritePhotos(int count, int width, int height) {
    for (int i = 0; i < count; ++i) {
      std::string name = "p" + std::to_string(10 + i) + ".jpg";
      ASSERT_TRUE(EncodeJpegFile(MakePhoto(width, height, uint32_t(100 + i)), Path(name), 75));
      originals[name] = ReadBytes(Path(name));
    }
  }

  // A picture is as it was, or a complete JPEG of the reduced size written at quality 90.
  // Returns whether it was rewritten.
  bool ExpectOriginalOrComplete(const std::string& name, int width, int height) {
    SCOPED_TRACE(name);
    std::string bytes = ReadBytes(Path(name));
    if (bytes == originals[name]) return false;
    JpegFacts facts = InspectJpeg(Path(name), 90);
    EXPECT_TRUE(facts.readable && facts.quantMatches);
    EXPECT_EQ(facts.width, width);
    EXPECT_EQ(facts.height, height);
    Picture decoded;
    EXPECT_EQ(DecodeJpegFile(Path(name), decoded), PictureFault::None) << "cut short";
    return true;
  }

  // Names in the album folder other than the pictures, their thumbnails and the Trash of the
  // album's file system when the album is a file system of its own.
  std::vector<std::string> StrayNames() {
    std::vector<std::string> names, stray;
    ListFolder(album, "*", names);
    for (const std::string& n : names) {
      if (n == "." || n == ".." || originals.count(n) || n == TopTrash()) continue;
      if (n[0] == ThumbnailPrefix && originals.count(n.substr(1))) continue;
      stray.push_back(n);
    }
    return stray;
  }

  static std::string TopTrash() { return ".Trash-" + std::to_string(geteuid()); }

  // The original of a rewritten picture is in the Trash, byte for byte.
  bool TrashHolds(const std::string& name) {
    for (const std::string& files :
         {std::string(getenv("XDG_DATA_HOME")) + "/Trash/files/", album + TopTrash() + "/files/"})
      for (const std::string& kept : FileExists(files) ? FolderNames(files) : Names())
        if (kept.rfind(name.substr(0, name.size() - 4), 0) == 0 &&
            ReadBytes(files + kept) == originals[name])
          return true;
    return false;
  }

  // Save's work on the album's files: the page album.html written beside the pictures.
  void WritePage() {
    PageSettings page;
    page.albumFolder = album;
    page.pageName = "album.html";
    page.entries = Scanned();
    EXPECT_EQ(SaveAlbumPage(page).fault, FileFault::None);
  }

  // Whether each step of that kind was done, by the picture's name.
  static std::map<std::string, bool> Done(const ProcessReport& report, ProcessStep kind) {
    std::map<std::string, bool> done;
    for (const StepReport& step : report.steps)
      if (step.step == kind) done[step.name] = step.fault.empty();
    return done;
  }

  Files originals;
};

// Root passes every permission check; for the length of a run it acts as nobody instead.
class ActAsNobody {
 public:
  ActAsNobody() : active_(geteuid() == 0) {
    if (active_) acting_ = seteuid(65534) == 0;
  }
  ~ActAsNobody() {
    if (active_ && acting_) (void)seteuid(0);
  }
  bool Works() const { return !active_ || acting_; }

 private:
  bool active_ = false, acting_ = false;
};

TEST_F(ProcessFaultTest, AFolderThatCannotBeWrittenIsLeftAsItWas) {
  WritePhotos(3, 800, 600);
  WriteBytes(Path("1p10.jpg"), "an old thumbnail");
  const std::vector<PictureEntry> entries = Scanned();
  Files before = Snapshot();
  ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(album.c_str(), 0555), 0);
  ProcessReport report;
  {
    ActAsNobody nobody;
    if (!nobody.Works())
      GTEST_SKIP() << "running as root, which ignores permission bits, and unable to act as "
                      "an unprivileged user";
    report = Run(Settings(true, 480, true), entries);
  }
  chmod(album.c_str(), 0755);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(report.entries, entries);
  EXPECT_EQ(
      StepLines(report),
      (Names{"p10.jpg: not renamed: not written", "p11.jpg: not renamed: not written",
             "p12.jpg: not renamed: not written",
             // Another user's pictures, which this one may not write.
             "p10.jpg: not reduced: read-only", "p11.jpg: not reduced: read-only",
             "p12.jpg: not reduced: read-only", "p10.jpg: not thumbnailed: not written",
             "p11.jpg: not thumbnailed: not written", "p12.jpg: not thumbnailed: not written"}));
}

TEST_F(ProcessFaultTest, APictureMadeReadOnlyIsNotRewritten) {
  WritePhotos(2, 800, 600);
  ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(album.c_str(), 0777), 0);
  ASSERT_EQ(chmod(Path("p10.jpg").c_str(), 0444), 0);
  ASSERT_EQ(chmod(Path("p11.jpg").c_str(), 0666), 0);
  // The unprivileged user's own Trash.
  MakeFolder(scratch / "data");
  ASSERT_EQ(chmod((scratch / "data").c_str(), 0777), 0);
  ScopedEnv dataHome("XDG_DATA_HOME", scratch / "data");
  ProcessReport report;
  {
    ActAsNobody nobody;
    if (!nobody.Works())
      GTEST_SKIP() << "running as root, which ignores permission bits, and unable to act as "
                      "an unprivileged user";
    report = Run(Settings(false, 480, false), Scanned());
  }
  chmod(album.c_str(), 0755);
  EXPECT_TRUE(ReadBytes(Path("p10.jpg")) == originals["p10.jpg"])
      << "the read-only picture changed";
  EXPECT_TRUE(ExpectOriginalOrComplete("p11.jpg", 640, 480));
  EXPECT_EQ(FolderNames(scratch / "data/Trash/files/"), std::vector<std::string>{"p11.jpg"});
  EXPECT_TRUE(StrayNames().empty());
  EXPECT_EQ(StepLines(report), (Names{"p10.jpg: not reduced: read-only", "p11.jpg: reduced"}));
}

// A tmpfs of a fixed size, mounted for the length of a test where the system allows it.
class SmallDisk {
 public:
  SmallDisk(const std::string& path, int kilobytes) : path_(path) {
    MakeFolder(path);
    std::string options = "size=" + std::to_string(kilobytes) + "k";
    mounted_ = mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST_F(ProcessFaultTest, AFullDiskLeavesEveryPictureWholeAndNoTemporaryFile) {
  // Taller than the target, so that each is reduced; the disk holds the originals and 256 KB
  // more, room for a few of them reduced to 768 at quality 90 and not for all.
  album = scratch / "staging/";
  MakeFolder(album);
  WritePhotos(8, 1600, 1200);
  size_t bytes = 0;
  for (const auto& [name, original] : originals) bytes += original.size();
  SmallDisk disk(scratch / "disk/", int(bytes / 1024) + 256);
  if (!disk.Mounted())
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs CAP_SYS_ADMIN); the write "
                    "failures are still covered by the file size limit test";
  album = scratch / "disk/";
  for (const auto& [name, original] : originals) WriteBytes(Path(name), original);

  ProcessReport report = Run(Settings(false, 768, true), Scanned());

  // The report tells the pictures and thumbnails written from those that could not be.
  std::map<std::string, bool> reduced = Done(report, ProcessStep::Reduce),
                              thumbnailed = Done(report, ProcessStep::Thumbnail);
  int rewritten = 0;
  for (const auto& [name, bytes] : originals) {
    bool replaced = ExpectOriginalOrComplete(name, 1023, 767);
    rewritten += replaced;
    EXPECT_EQ(reduced[name], replaced) << name;
    if (replaced) {
      EXPECT_TRUE(TrashHolds(name)) << name;
    }
    std::string thumbnail = ThumbnailName(name);
    EXPECT_EQ(thumbnailed[name], FileExists(Path(thumbnail))) << name;
    if (!FileExists(Path(thumbnail))) continue;
    JpegFacts facts = InspectJpeg(Path(thumbnail), 90);
    EXPECT_TRUE(facts.readable) << thumbnail;
    EXPECT_EQ(facts.width, 213) << thumbnail;  // from 1600 x 1200 and from 1023 x 767 alike
    EXPECT_EQ(facts.height, 160) << thumbnail;
    Picture decoded;
    EXPECT_EQ(DecodeJpegFile(Path(thumbnail), decoded), PictureFault::None) << thumbnail;
  }
  EXPECT_GT(rewritten, 0) << "the disk was too small to test anything";
  EXPECT_LT(rewritten, int(originals.size())) << "the disk never filled up";
  EXPECT_EQ(StrayNames(), std::vector<std::string>());
}

// Writes beyond the limit fail with EFBIG instead of raising SIGXFSZ while this is in force.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lower = old_;
    lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  sighandler_t oldHandler_ = SIG_DFL;
};

TEST_F(ProcessFaultTest, AWriteCutShortLeavesThePictureAsItWas) {
  WritePhotos(3, 1600, 1200);
  for (const char* name : {"flat1.jpg", "flat2.jpg"}) {
    ASSERT_TRUE(EncodeJpegFile(MakeFlat(1600, 1200, 90, 140, 200), Path(name), 75));
    originals[name] = ReadBytes(Path(name));
  }
  ProcessReport report;
  {
    // A grainy picture at 1024 x 768 needs far more; a flat one and every thumbnail far less.
    FileSizeLimit limit(64 * 1024);
    report = Run(Settings(false, 768, true), Scanned());
  }
  std::map<std::string, bool> reduced = Done(report, ProcessStep::Reduce),
                              thumbnailed = Done(report, ProcessStep::Thumbnail);
  for (const auto& [name, bytes] : originals) {
    bool flat = name.rfind("flat", 0) == 0;
    EXPECT_EQ(ExpectOriginalOrComplete(name, 1023, 767), flat) << name;
    EXPECT_EQ(reduced[name], flat) << name;
    EXPECT_TRUE(thumbnailed[name]) << name;
    EXPECT_EQ(TrashHolds(name), flat) << name;
    JpegFacts thumbnail = InspectJpeg(Path(ThumbnailName(name)), 90);
    EXPECT_TRUE(thumbnail.readable) << name;
    EXPECT_EQ(thumbnail.height, 160) << name;
  }
  EXPECT_EQ(StrayNames(), std::vector<std::string>());
}

// The reduce pass's work on one picture after another, in a child process the test can kill:
// each original into the Trash, then the reduced picture over it.
pid_t StartReduceInChild(const std::string& folder, const std::vector<std::string>& names) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  for (const std::string& name : names)
    if (PictureRef reduced = PictureAtHeight(folder, name, 480).picture)
      if (ReplacePicture(reduced, folder + name) != RewriteFault::None) _exit(1);
  _exit(0);
}

TEST_F(ProcessFaultTest, AKillInTheMiddleOfAReduceLeavesEveryPictureOldOrWhole) {
  const int count = 20;
  WritePhotos(count, 1280, 960);
  std::vector<std::string> names;
  for (const auto& [name, bytes] : originals) names.push_back(name);
  // Changes when a file is replaced or written to.
  auto identity = [&](const std::string& name) {
    struct stat st {};
    stat(Path(name).c_str(), &st);
    return std::to_string(st.st_ino) + "/" + std::to_string(st.st_size) + "/" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  };

  int killedMidway = 0;
  const int repetitions = 8;
  for (int r = 0; r < repetitions; ++r) {
    SCOPED_TRACE("repetition " + std::to_string(r));
    for (const std::string& stray : StrayNames()) DeleteFile(Path(stray));
    for (const auto& [name, bytes] : originals) WriteBytes(Path(name), bytes);
    std::map<std::string, std::string> before;
    for (const std::string& name : names) before[name] = identity(name);

    // Wait until a share of the pictures has been replaced, then a little more, so that
    // the kills land at different points: in a decode, an encode, a rename, in between.
    const int replacedBeforeKill = r * count / repetitions;
    const auto extra = std::chrono::microseconds(((r * 7919) % 13) * 1000 + r * 150);
    pid_t child = StartReduceInChild(album, names);
    ASSERT_GT(child, 0);
    int status = 0;
    bool exited = false;
    for (;;) {
      int replaced = 0;
      for (const std::string& name : names) replaced += identity(name) != before[name];
      if (replaced >= replacedBeforeKill) break;
      if (waitpid(child, &status, WNOHANG) == child) {
        exited = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::this_thread::sleep_for(extra);
    if (!exited) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;

    int rewritten = 0;
    for (const std::string& name : names) {
      bool replaced = ExpectOriginalOrComplete(name, 640, 480);
      rewritten += replaced;
      if (replaced) {
        EXPECT_TRUE(TrashHolds(name)) << name << " is lost";
      }
    }
    // Nothing can clean up after SIGKILL: the temporary file of the picture being written at
    // that moment stays, under its hidden name beside the picture, never under a picture's.
    std::vector<std::string> stray = StrayNames();
    EXPECT_LE(stray.size(), 1u);
    for (const std::string& s : stray) {
      bool temporary = false;
      for (const std::string& name : names)
        temporary |= s.size() == name.size() + 8 &&  // "." name "." and six characters
                     s.compare(0, name.size() + 2, "." + name + ".") == 0;
      EXPECT_TRUE(temporary) << s;
    }
    std::printf("kill %d: %s after %d of %d pictures rewritten, %zu temporary file left\n", r,
                killed ? "landed" : "missed", rewritten, count, stray.size());
    killedMidway += killed && rewritten > 0 && rewritten < count;
  }
  EXPECT_GT(killedMidway, 0) << "no kill landed between the first and the last picture";
}

// Process in a process of its own under strace, killed at the n-th call of one system call;
// hard links refused as a file system without them refuses them, when asked.
enum class Stopped { Killed, Finished, NotTraced };

Stopped ProcessKilledAt(const std::string& folder, const std::string& call, int n,
                        bool refuseLinks) {
  std::vector<std::string> args = {"strace",
                                   "-f",
                                   "-qq",
                                   "-o",
                                   "/dev/null",
                                   "-e",
                                   "inject=" + call + ":signal=SIGKILL:when=" + std::to_string(n)};
  if (refuseLinks) args.insert(args.end(), {"-e", "inject=link,linkat:error=EPERM"});
  args.insert(args.end(), {QUOREL_PROCESS_FOLDER, folder, "480"});
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp("strace", argv.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return Stopped::NotTraced;
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return Stopped::Killed;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Stopped::Finished : Stopped::NotTraced;
}

// A reduce and a conversion with their originals going to the Trash, and two thumbnails,
// killed at every call that changes the disk: each rename, link, write (the pictures, the
// Trash's info file), fsync and unlink. Nothing is ever lost, and the next run leaves no
// temporary in the album and no unfinished entry in the Trash.
TEST_F(ProcessFaultTest, AKillAtAnyStepOnTheDiskLeavesNothingTheNextRunKeeps) {
  const std::string trash = scratch / "data/Trash/";
  ScopedEnv trashHere("XDG_DATA_HOME", scratch / "data");
  WritePhotos(1, 800, 600);
  ASSERT_TRUE(testformats::WriteHeifFile(MakePhoto(64, 48, 3), Path("IMG_0003.HEIC"), false));
  originals["IMG_0003.HEIC"] = ReadBytes(Path("IMG_0003.HEIC"));
  const Files kept = originals;
  auto leftovers = [&] {
    Names left;
    for (const std::string& n : FolderNames(album))
      if (n[0] == '.') left.push_back(n);
    Names files = FileExists(trash) ? FolderNames(trash + "files/") : Names();
    Names infos = FileExists(trash) ? FolderNames(trash + "info/") : Names();
    for (const std::string& n : files)
      if (n[0] == '.' || !FileExists(trash + "info/" + n + ".trashinfo"))
        left.push_back("Trash/files/" + n);
    for (const std::string& n : infos)
      if (!FileExists(trash + "files/" + n.substr(0, n.size() - 10)))
        left.push_back("Trash/info/" + n);
    return left;
  };

  if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace cannot trace a process here";
  int kills = 0, killsLeavingSome = 0;
  for (bool refuseLinks : {false, true})
    for (const char* call : {"rename", "renameat", "renameat2", "link", "linkat", "write", "fsync",
                             "unlink", "unlinkat"})
      for (int n = 1; n < 200; ++n) {
        const std::string where = std::string(call) + " #" + std::to_string(n) +
                                  (refuseLinks ? " without hard links" : "");
        SCOPED_TRACE(where);
        std::filesystem::remove_all(album);
        std::filesystem::remove_all(scratch / "data");
        MakeFolder(album);
        for (const auto& [name, bytes] : kept) WriteBytes(Path(name), bytes);
        Stopped stopped = ProcessKilledAt(album, call, n, refuseLinks);
        if (stopped != Stopped::Killed) break;  // done, or a call this machine does not have
        ++kills;
        // Each original is where it was or in the Trash, byte for byte.
        EXPECT_TRUE(ReadBytes(Path("IMG_0003.HEIC")) == kept.at("IMG_0003.HEIC") ||
                    TrashHolds("IMG_0003.HEIC"));
        if (ExpectOriginalOrComplete("p10.jpg", 640, 480)) {
          EXPECT_TRUE(TrashHolds("p10.jpg"));
        }
        Names left = leftovers();
        Run(Settings(false, 480, true), Scanned());
        Names after = leftovers();
        killsLeavingSome += !left.empty();
        std::string listed;
        for (const std::string& l : left) listed += " " + l;
        if (!left.empty()) std::printf("killed at %s, left:%s\n", where.c_str(), listed.c_str());
        EXPECT_EQ(after, Names()) << "left by the kill:" << listed;
      }
  std::printf("%d kills, %d of them leaving temporaries or unfinished Trash entries\n", kills,
              killsLeavingSome);
  EXPECT_GT(kills, 20);
}

// What a kill leaves (the temporary being written, beside the file it was to replace) is
// cleared away by the next run before it starts; nothing else that merely looks alike is.
TEST_F(ProcessFaultTest, TheNextRunRemovesTheTemporariesAKillLeft) {
  WritePhotos(2, 64, 48);
  WriteBytes(Path("IMG_1.HEIC"), "a picture to convert");
  const std::vector<std::string> left = {
      ".p10.jpg.kcWx2g", ".1p11.jpg.Q0aZ9b",
      ".IMG_1.jpg.Ab12Cd",         // the JPEG a conversion was writing
      "..p11.jpg.Ab12Cd.Ef34Gh"};  // a temporary's temporary, as earlier versions wrote them
  const std::vector<std::string> kept = {".p10.jpg.kcWx2",     // one mark short
                                         ".p10.jpg.kc-x2g",    // not a mark mkstemp writes
                                         ".other.jpg.abcdef",  // beside no file of the album
                                         ".IMG_2.jpg.abcdef",  // no picture converts to it
                                         ".hidden",            // the user's own
                                         "p10.jpg.kcWx2g"};    // not hidden
  for (const std::string& name : left) WriteBytes(Path(name), "half a picture");
  for (const std::string& name : kept) WriteBytes(Path(name), "not Quorel's");
  MakeFolder(Path(".p11.jpg.folder"));
  Run(Settings(false, 0, false), Scanned());
  for (const std::string& name : left) EXPECT_FALSE(FileExists(Path(name))) << name;
  for (const std::string& name : kept) EXPECT_EQ(ReadBytes(Path(name)), "not Quorel's") << name;
  EXPECT_TRUE(std::filesystem::is_directory(Path(".p11.jpg.folder")));

  // Save clears the temporary of a page it was writing.
  WriteBytes(Path(".album.html.qH20yG"), "half a page");
  WritePage();
  EXPECT_FALSE(FileExists(Path(".album.html.qH20yG")));
  EXPECT_TRUE(FileExists(Path("album.html")));
}

// A link where a thumbnail or the page goes is replaced by the new file, whether it leads
// somewhere or nowhere; the file it led to is never written through.
TEST_F(ProcessFaultTest, ALinkWhereQuorelWritesIsReplacedNotWrittenThrough) {
  WritePhotos(2, 320, 240);
  WriteBytes(Path("elsewhere.txt"), "the user's");
  ASSERT_EQ(symlink("nowhere.jpg", Path("1p10.jpg").c_str()), 0);
  ASSERT_EQ(symlink("elsewhere.txt", Path("1p11.jpg").c_str()), 0);
  ASSERT_EQ(symlink("gone.html", Path("album.html").c_str()), 0);
  EXPECT_EQ(StepLines(Run(Settings(false, 0, true), Scanned())),
            (Names{"p10.jpg: thumbnailed", "p11.jpg: thumbnailed"}));
  WritePage();
  for (const char* name : {"1p10.jpg", "1p11.jpg", "album.html"}) {
    struct stat st {};
    ASSERT_EQ(lstat(Path(name).c_str(), &st), 0) << name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
  }
  EXPECT_EQ(InspectJpeg(Path("1p10.jpg"), 90).height, 160);
  EXPECT_EQ(ReadBytes(Path("elsewhere.txt")), "the user's");
  EXPECT_FALSE(FileExists(Path("nowhere.jpg")));
  EXPECT_FALSE(FileExists(Path("gone.html")));
}

}  // namespace
