// The originals Process replaces or converts go to the user's Trash as a file manager puts them
// there: the file's exact bytes under files/, and an info file saying where it came from and
// when, in the Trash of the picture's own file system.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/codecs.h"
#include "process/process.h"
#include "system/files.h"
#include "system/text.h"
#include "system/trash.h"
#include "tests/support/album.h"
#include "tests/support/formats.h"
#include "tests/support/pictures.h"
#include "toolkit/controls.h"
#include "workspace/scan.h"

namespace {

using Names = std::vector<std::string>;
using testpictures::InspectJpeg;
using Files = std::map<std::string, std::string>;

class TrashTest : public AlbumTest {
 protected:
  void SetUp() override {
    AlbumTest::SetUp();
    dataHome = scratch / "data";
    ownTrash = std::make_unique<ScopedEnv>("XDG_DATA_HOME", dataHome);
  }
  void TearDown() override {
    ownTrash.reset();
    AlbumTest::TearDown();
  }

  void WritePhoto(const std::string& path, int width, int height, uint32_t seed) {
    ASSERT_TRUE(EncodeJpegFile(testpictures::MakePhoto(width, height, seed), path, 75)) << path;
    originals[path] = ReadBytes(path);
  }

  // The info file of an entry, as the freedesktop.org Trash rules lay it out, with the line of
  // the tool's own that file managers pass over.
  void ExpectInfo(const std::string& trash, const std::string& entry, const std::string& path) {
    SCOPED_TRACE(entry);
    std::string info = ReadBytes(trash + "/info/" + entry + ".trashinfo");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(info, m,
                                 std::regex("\\[Trash Info\\]\nPath=(.*)\nDeletionDate=("
                                            "\\d{4})-(\\d\\d)-(\\d\\d)T\\d\\d:\\d\\d:\\d\\d\n"
                                            "X-Quorel-Kept=true\n")))
        << info;
    EXPECT_EQ(m[1].str(), path);
    std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    EXPECT_EQ(std::stoi(m[2].str()), today.tm_year + 1900);
  }

  std::unique_ptr<ScopedEnv> ownTrash;
  std::string dataHome;
  Files originals;  // by full path
};

TEST_F(TrashTest, EveryReplacedOriginalIsInTheTrashWithItsBytesAndWhereItCameFrom) {
  const std::string accented = "caf\xC3\xA9 #1.jpg";
  WritePhoto(Path("a.jpg"), 1600, 1200, 1);
  WritePhoto(Path(accented), 1024, 768, 2);
  ASSERT_TRUE(
      testformats::WriteHeifFile(testpictures::MakePhoto(320, 240, 3), Path("IMG_1.HEIC"), false));
  originals[Path("IMG_1.HEIC")] = ReadBytes(Path("IMG_1.HEIC"));
  ScanPictureFolder();
  ChooseProcessOptions(false, Reduce600Option, true);

  PressProcess();

  std::string trash = dataHome + "/Trash";
  // Thumbnails are the tool's own: they are replaced without the Trash.
  EXPECT_EQ(FolderNames(trash + "/files/"), (Names{"IMG_1.HEIC", "a.jpg", accented}));
  EXPECT_EQ(FolderNames(trash + "/info/"),
            (Names{"IMG_1.HEIC.trashinfo", "a.jpg.trashinfo", accented + ".trashinfo"}));
  for (const std::string& name : {std::string("a.jpg"), accented, std::string("IMG_1.HEIC")})
    EXPECT_EQ(ReadBytes(trash + "/files/" + name), originals[Path(name)]) << name;
  // Absolute paths, every byte outside the unreserved characters escaped.
  char real[PATH_MAX];
  ASSERT_TRUE(realpath(album.c_str(), real));
  std::string folder = std::string(real) + "/";
  ExpectInfo(trash, "a.jpg", folder + "a.jpg");
  ExpectInfo(trash, accented, folder + "caf%C3%A9%20%231.jpg");
  ExpectInfo(trash, "IMG_1.HEIC", folder + "IMG_1.HEIC");
  EXPECT_EQ(AlbumNames(), (Names{"a.jpg", accented, "IMG_1.jpg"}));

  // Replaced again, the reduced picture joins its original under a name of its own.
  std::string reduced = ReadBytes(Path("a.jpg"));
  ChooseProcessOptions(false, Reduce480Option, false);
  PressProcess();
  EXPECT_EQ(ReadBytes(trash + "/files/a.2.jpg"), reduced);
  EXPECT_EQ(ReadBytes(trash + "/files/a.jpg"), originals[Path("a.jpg")]);
  ExpectInfo(trash, "a.2.jpg", folder + "a.jpg");
}

TEST_F(TrashTest, WhereNoTrashCanBeWrittenNothingIsReplacedOrConverted) {
  WritePhoto(Path("a.jpg"), 800, 600, 4);
  ASSERT_TRUE(testformats::WriteTiffFile({testpictures::MakePhoto(64, 48, 5)}, Path("scan.tif")));
  // A file where the Trash folder would be: no Trash can be made, whoever runs the test.
  MakeFolder(dataHome);
  WriteBytes(dataHome + "/Trash", "not a folder");
  ScanPictureFolder();
  Files before = Snapshot();
  for (int option : {NoAdjustOption, Reduce480Option}) {
    ChooseProcessOptions(false, option, false);
    PressProcess();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(AlbumNames(), (Names{"a.jpg", "scan.tif"}));
  }
  // The thumbnails are still made.
  ChooseProcessOptions(false, Reduce480Option, true);
  PressProcess();
  EXPECT_NEAR(InspectJpeg(Path("1a.jpg"), 90).height, 160, 1);
  EXPECT_NEAR(InspectJpeg(Path("1scan.tif"), 90).height, 160, 1);
  EXPECT_EQ(ReadBytes(Path("a.jpg")), originals[Path("a.jpg")]);
  // Each run says once what it left: the TIFF browsers cannot show, and what a reduce would
  // have replaced.
  const std::string none = "no Trash could keep the original: ";
  EXPECT_EQ(answers.messages,
            (Names{"Process left 1 picture as it was:\n\n1 " + none + "scan.tif",
                   "Process left 2 pictures as they were:\n\n2 " + none + "a.jpg, scan.tif",
                   "Process left 2 pictures as they were:\n\n2 " + none + "a.jpg, scan.tif"}));
}

// A picture the user made read-only stays as it is in every format, also for root, and so
// does a damaged one; the run says so once at its end, naming the first few.
TEST_F(TrashTest, PicturesLeftAsTheyWereAreToldOnceWithWhyAndTheFirstNames) {
  using testpictures::MakePhoto;
  WritePhoto(Path("ok.jpg"), 800, 600, 6);
  WritePhoto(Path("ro3.jpg"), 800, 600, 7);
  WritePhoto(Path("cut.jpg"), 800, 600, 8);
  std::string whole = ReadBytes(Path("cut.jpg"));
  WriteBytes(Path("cut.jpg"), whole.substr(0, whole.size() * 2 / 3) + "\xFF\xD9");
  ASSERT_TRUE(testformats::WriteHeifFile(MakePhoto(64, 48, 9), Path("ro1.heic"), false));
  ASSERT_TRUE(testformats::WriteTiffFile({MakePhoto(64, 48, 10)}, Path("ro2.tif")));
  ASSERT_TRUE(testformats::WriteWebpFile(MakePhoto(800, 600, 11), Path("ro4.webp")));
  for (const char* name : {"ro1.heic", "ro2.tif", "ro3.jpg", "ro4.webp"})
    ASSERT_EQ(chmod(Path(name).c_str(), 0444), 0);
  ScanPictureFolder();
  Files before = Snapshot();
  before.erase("album/ok.jpg");
  before.erase("data");

  ChooseProcessOptions(false, Reduce480Option, false);
  PressProcess();
  Files after = Snapshot();
  after.erase("album/ok.jpg");
  after.erase("data");
  for (const char* kept : {"data/Trash", "data/Trash/files", "data/Trash/info",
                           "data/Trash/files/ok.jpg", "data/Trash/info/ok.jpg.trashinfo"})
    EXPECT_EQ(after.erase(kept), 1u) << kept;
  EXPECT_EQ(after, before);
  EXPECT_EQ(InspectJpeg(Path("ok.jpg"), 90).height, 480);
  EXPECT_EQ(answers.messages,
            (Names{"Process left 5 pictures as they were:\n\n1 damaged: cut.jpg\n\n"
                   "4 read-only: ro1.heic, ro2.tif, ro3.jpg and 1 more"}));

  // Under "No adjust" the read-only HEIC and TIFF are still not converted.
  answers.messages.clear();
  ChooseProcessOptions(false, NoAdjustOption, false);
  PressProcess();
  EXPECT_EQ(AlbumNames(),
            (Names{"cut.jpg", "ok.jpg", "ro1.heic", "ro2.tif", "ro3.jpg", "ro4.webp"}));
  EXPECT_EQ(answers.messages,
            (Names{"Process left 2 pictures as they were:\n\n2 read-only: ro1.heic, ro2.tif"}));
}

// The info file's name must stay within the longest name a folder holds: a longer picture name
// goes to the Trash shortened, each under a name of its own, its Path= the true one.
TEST_F(TrashTest, ANameTooLongForItsInfoFileGoesToTheTrashShortened) {
  const std::string stem(240, 'n');
  const std::string accented = std::string(1, 'x') + [] {
    std::string e;
    for (int i = 0; i < 123; ++i) e += "\xC3\xA9";
    return e;
  }();
  const Names names = {stem + "-one.HEIC", stem + "-two.HEIC", accented + ".tif"};
  for (size_t i = 0; i < names.size(); ++i) {
    Picture photo = testpictures::MakePhoto(64, 48, uint32_t(20 + i));
    ASSERT_TRUE(i < 2 ? testformats::WriteHeifFile(photo, Path(names[i]), false)
                      : testformats::WriteTiffFile({photo}, Path(names[i])));
    originals[Path(names[i])] = ReadBytes(Path(names[i]));
  }
  ScanPictureFolder();
  ChooseProcessOptions(false, NoAdjustOption, false);
  PressProcess();
  EXPECT_TRUE(answers.messages.empty());
  EXPECT_EQ(AlbumNames(), (Names{stem + "-one.jpg", stem + "-two.jpg", accented + ".jpg"}));
  char real[PATH_MAX];
  ASSERT_TRUE(realpath(album.c_str(), real));
  std::string trash = dataHome + "/Trash";
  Names entries = FolderNames(trash + "/files/");
  ASSERT_EQ(entries.size(), 3u);
  std::set<std::string> paths;
  for (const std::string& entry : entries) {
    SCOPED_TRACE(entry);
    EXPECT_LE(entry.size() + std::strlen(".trashinfo"), size_t(NAME_MAX));
    EXPECT_TRUE(IsUtf8(entry));
    std::string info = ReadBytes(trash + "/info/" + entry + ".trashinfo");
    std::smatch path;
    ASSERT_TRUE(std::regex_search(info, path, std::regex("\nPath=([^\n]*)\n")));
    paths.insert(path[1].str());
  }
  // Path= is URL-escaped: ASCII letters, digits, "-._~" and "/" as they are, any other byte as
  // "%" and two upper-case hex digits.
  auto escape = [](const std::string& path) {
    std::string escaped;
    for (unsigned char c : path) {
      if (c < 0x80 &&
          (std::isalnum(c) || std::string_view("-._~/").find(char(c)) != std::string_view::npos)) {
        escaped += char(c);
      } else {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        escaped += hex;
      }
    }
    return escaped;
  };
  std::set<std::string> expected;
  for (const std::string& name : names) expected.insert(escape(std::string(real) + "/" + name));
  EXPECT_EQ(paths, expected);
  for (const std::string& entry : entries) {
    bool one = false;
    for (const std::string& name : names)
      one = one || ReadBytes(trash + "/files/" + entry) == originals[Path(name)];
    EXPECT_TRUE(one) << entry;
  }
}

// A camera's memory card or a second disk: a file system of its own, mounted for the test
// where the system allows it.
TEST_F(TrashTest, APictureOnAnotherFileSystemGoesToTheTrashAtItsTop) {
  std::string card = scratch / "card";
  MakeFolder(card);
  if (mount("tmpfs", card.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (needs CAP_SYS_ADMIN)";
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{card};
  album = card + "/DCIM/";
  MakeFolder(album);
  UseAlbumFolder(album);
  WritePhoto(Path("P1000.jpg"), 800, 600, 6);
  ScanPictureFolder();
  ChooseProcessOptions(false, Reduce480Option, false);

  PressProcess();

  std::string trash = card + "/.Trash-" + std::to_string(geteuid());
  struct stat st {};
  ASSERT_EQ(lstat(trash.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(ReadBytes(trash + "/files/P1000.jpg"), originals[Path("P1000.jpg")]);
  ExpectInfo(trash, "P1000.jpg", "DCIM/P1000.jpg");  // relative to the top of the card
  EXPECT_FALSE(FileExists(dataHome + "/Trash/files/P1000.jpg"));
  EXPECT_EQ(InspectJpeg(Path("P1000.jpg"), 90).height, 480);
}

TEST(TrashNames, AClashingNameGetsANumberBeforeItsExtension) {
  TempFolder scratch;
  ScopedEnv dataHome("XDG_DATA_HOME", scratch / "data");
  const std::pair<std::string, Names> cases[] = {
      {"photo.heic", {"photo.heic", "photo.2.heic", "photo.3.heic"}},
      {"README", {"README", "README.2", "README.3"}},
  };
  for (const auto& [name, expected] : cases) {
    Names kept;
    for (int i = 0; i < 3; ++i) {
      WriteBytes(scratch / name, name + std::to_string(i));
      TrashedFile file;
      ASSERT_TRUE(KeepInTrash(scratch / name, file));
      kept.push_back(file.filePath.substr(file.filePath.rfind('/') + 1));
      EXPECT_EQ(ReadBytes(file.filePath), name + std::to_string(i));
      DeleteFile(scratch / name);
    }
    EXPECT_EQ(kept, expected);
  }
  // Taken back, an entry leaves nothing behind.
  WriteBytes(scratch / "x.jpg", "x");
  TrashedFile file;
  ASSERT_TRUE(KeepInTrash(scratch / "x.jpg", file));
  TakeBackFromTrash(file);
  EXPECT_FALSE(FileExists(file.filePath));
  EXPECT_FALSE(FileExists(file.infoPath));
  EXPECT_EQ(ReadBytes(scratch / "x.jpg"), "x");
}

// A kill while an original went into the Trash leaves an info file whose file never arrived,
// or a copy under a temporary name; the next run removes those the tool made for the album's
// pictures, and nothing of anyone else's.
TEST_F(TrashTest, UnfinishedEntriesOfTheToolAreRemovedAndNothingElse) {
  const std::string trash = dataHome + "/Trash/";
  WritePhoto(Path("a.jpg"), 64, 48, 1);
  TrashedFile entry;
  ASSERT_TRUE(KeepInTrash(Path("a.jpg"), entry));  // a whole entry: kept
  const std::string mark = ReadBytes(entry.infoPath);
  char real[PATH_MAX];
  ASSERT_TRUE(realpath(album.c_str(), real));
  auto info = [&](const std::string& path, bool own) {
    return "[Trash Info]\nPath=" + path + "\nDeletionDate=2026-01-02T03:04:05\n" +
           (own ? "X-Quorel-Kept=true\n" : "");
  };
  const std::string folder = std::string(real) + "/";
  const Files gone = {
      {"info/b.jpg.trashinfo", info(folder + "b.jpg", true)},  // its file never arrived
      {"info/c.heic.trashinfo", info(folder + "c.heic", true)},
      {"files/.c.heic.Xy12Zw", "a copy cut short"},  // being copied in
      {"info/.d.jpg.trashinfo.Qw12er", ""},          // being written
      {"info/.e.jpg.trashinfo.Qw12er", info(folder + "e.jpg", true)},
  };
  const Files others = {
      {"info/f.jpg.trashinfo", info(folder + "f.jpg", false)},   // a file manager's
      {"info/g.jpg.trashinfo", info("/elsewhere/g.jpg", true)},  // another folder's
      {"info/h.jpg.trashinfo", info(folder + "sub/h.jpg", true)},
      {"info/.i.jpg.trashinfo.Qw12er", info(folder + "i.jpg", false)},
      {"files/.j.jpg.Ab12Cd", "the user's hidden picture"},  // a whole entry of its own
      {"info/.j.jpg.Ab12Cd.trashinfo", info(folder + ".j.jpg.Ab12Cd", false)},
      {"files/.b.jpg.Xy1", "no temporary's name"},
  };
  for (const Files* files : {&gone, &others})
    for (const auto& [name, bytes] : *files) WriteBytes(trash + name, bytes);

  RemoveTrashLeftovers(album);

  for (const auto& [name, bytes] : gone) EXPECT_FALSE(FileExists(trash + name)) << name;
  for (const auto& [name, bytes] : others) EXPECT_EQ(ReadBytes(trash + name), bytes) << name;
  EXPECT_EQ(ReadBytes(entry.infoPath), mark);
  EXPECT_EQ(ReadBytes(entry.filePath), originals[Path("a.jpg")]);
}

// Without HOME and XDG_DATA_HOME, as under some service managers, the home Trash is the one in
// the home the password file gives, as a login would have set HOME.
TEST(TrashPlace, WithoutHomeInTheEnvironmentThePasswordFilesHomeServes) {
  passwd* user = getpwuid(geteuid());
  if (!user || !user->pw_dir || access(user->pw_dir, W_OK) != 0)
    GTEST_SKIP() << "no home of the user's own to try it in";
  const std::string home = user->pw_dir;
  // A picture on the home's own file system, taken away again after the test.
  std::string pattern = home + "/.quorel-trash-test.XXXXXX";
  std::vector<char> made(pattern.begin(), pattern.end());
  made.push_back('\0');
  ASSERT_TRUE(mkdtemp(made.data()));
  const std::string folder = made.data();
  WriteBytes(folder + "/photo.jpg", "photo");
  TrashedFile kept;
  bool inTrash = false;
  {
    ScopedEnv home1("HOME", ""), data("XDG_DATA_HOME", "");
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    inTrash = KeepInTrash(folder + "/photo.jpg", kept);
  }
  std::string info = inTrash ? ReadBytes(kept.infoPath) : "";
  TakeBackFromTrash(kept);
  DeleteFile(folder + "/photo.jpg");
  rmdir(folder.c_str());
  ASSERT_TRUE(inTrash);
  EXPECT_EQ(kept.filePath.rfind(home + "/.local/share/Trash/files/", 0), 0u) << kept.filePath;
  EXPECT_NE(info.find("\nPath=" + folder + "/photo.jpg\n"), std::string::npos) << info;
}

}  // namespace
