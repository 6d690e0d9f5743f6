// Start-up, folder scanning and the background library.
#include <sys/stat.h>
#include <sys/types.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "app/startup.h"
#include "imaging/picture.h"
#include "tests/support/fixtures.h"
#include "tests/support/moving.h"
#include "tests/support/pictures.h"
#include "tests/support/window.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit_qt.h"
#include "ui/commands.h"
#include "ui/lists.h"
#include "workspace/scan.h"
#include "workspace/workspace.h"

namespace {

using StartUpTest = WindowTest;
using Names = std::vector<std::string>;

TEST_F(StartUpTest, ScanListsPicturesByExtensionInNameOrderWithoutRegardToCase) {
  TempFolder album;
  for (const char* name :
       {"photo.JPG",    "photo.jpg", "photo.Jpg",  "photo.gif",      "1999.jpg",
        "1photo.jpg",   "Zebra.png", "apple.BMP",  "noextension",    "abcdefghijklmnopqrstu.jpg",
        "b.png.txt",    ".dot.jpg",  "picture.jp", "IMG_4512.HEIC",  "a.jpeg",
        "b.JPE",        "c.jfif",    "d.webp",     "e.Avif",         "f.heif",
        "g.hif",        "h.tif",     "i.TIFF",     "1IMG_4512.HEIC", "j.heics",
        "k.tiff.bak",   "l.svg",     "m.MP4",      "n.m4v",          "o.Mov",
        "p.3GP",        "q.mkv",     "r.WebM",     "s.jxl",          "t.avi",
        "1VID_0001.mp4"})
    WriteBytes(album / name, "x");
  MakeFolder(album / "holiday.jpg");
  MakeFolder(album / "1folder.png");
  UseAlbumFolder(album.path());
  ScanPictureFolder();
  EXPECT_EQ(
      ListItems(PictureList),
      (Names{".dot.jpg                 ", "a.jpeg                   ", "abcdefghijklmnopqrstu.jpg",
             "apple.BMP                ", "b.JPE                    ", "c.jfif                   ",
             "d.webp                   ", "e.Avif                   ", "f.heif                   ",
             "g.hif                    ", "h.tif                    ", "holiday.jpg              ",
             "i.TIFF                   ", "IMG_4512.HEIC            ", "m.MP4                    ",
             "n.m4v                    ", "o.Mov                    ", "p.3GP                    ",
             "photo.gif                ", "photo.JPG                ", "photo.Jpg                ",
             "photo.jpg                ", "q.mkv                    ", "r.WebM                   ",
             "s.jxl                    ", "Zebra.png                "}));
  // A 25-character name widens the name column: it reads back whole, with no caption.
  EXPECT_EQ(Workspace.entries.at(2).fileName, "abcdefghijklmnopqrstu.jpg");
  EXPECT_EQ(Workspace.entries.at(2).caption, "");
}

// A Live Photo is a picture and a short movie of its base name: the movie is its motion, not
// an entry. A long movie, a movie alone, or a "movie" that holds no video is listed.
TEST_F(StartUpTest, ScanLeavesOutTheMoviesOfLivePhotos) {
  TempFolder album;
  auto movie = [&](const std::string& name, int seconds) {
    std::vector<Picture> frames(size_t(seconds) * 2, testpictures::MakeFlat(32, 32, 90, 90, 90));
    ASSERT_TRUE(testmoving::WriteVideoFile(frames, 2, album / name, "-c:v libx264"));
  };
  WriteBytes(album / "IMG_0001.jpg", "x");
  movie("IMG_0001.MOV", 2);
  WriteBytes(album / "IMG_0002.HEIC", "x");
  movie("img_0002.mov", 3);  // any letter case
  WriteBytes(album / "IMG_0003.JPG", "x");
  movie("IMG_0003.MOV", 6);  // a video of its own
  movie("IMG_0004.MOV", 2);  // no picture beside it
  WriteBytes(album / "IMG_0005.jpg", "x");
  ASSERT_TRUE(MakeJpeg(album / "IMG_0005.mov"));  // named a movie, holding a picture
  WriteBytes(album / "VID_0006.mp4.jpg", "x");    // another base name
  movie("VID_0006.mp4", 2);
  EXPECT_EQ(ListPictureNames(album.path()),
            (Names{"IMG_0001.jpg", "IMG_0002.HEIC", "IMG_0003.JPG", "IMG_0003.MOV", "IMG_0004.MOV",
                   "IMG_0005.jpg", "IMG_0005.mov", "VID_0006.mp4", "VID_0006.mp4.jpg"}));
}

TEST_F(StartUpTest, ScanKeepsLongNamesWholeAndReplacesTheWholeList) {
  TempFolder album;
  std::string longName = std::string(40, 'n') + ".jpg";
  WriteBytes(album / longName, "x");
  AddItem(PictureList, -1, "old.jpg             caption");
  UseAlbumFolder(album.path());
  ScanPictureFolder();
  EXPECT_EQ(ListItems(PictureList), Names{longName});
  EXPECT_EQ(Workspace.entries.at(0).fileName, longName);
}

TEST_F(StartUpTest, AnEmptyOrMissingFolderGivesAnEmptyList) {
  TempFolder album;
  UseAlbumFolder(album.path());
  ScanPictureFolder();
  EXPECT_EQ(CountItems(PictureList), 0);
  UseAlbumFolder(album / "missing/");
  ScanPictureFolder();
  EXPECT_EQ(CountItems(PictureList), 0);
  EXPECT_TRUE(answers.messages.empty());
}

TEST_F(StartUpTest, BackgroundLibraryListsEveryNameNotStartingWithADot) {
  TempFolder library;
  MakeJpeg(library / "sky.jpg", 128, 128);
  WriteBytes(library / "notes.txt", "not a picture");
  WriteBytes(library / ".hidden.jpg", "x");
  MakeFolder(library / "tiles");
  Workspace.libraryFolder = library.path();
  ListBackgroundLibrary();
  EXPECT_EQ(ListItems(BackgroundList), (Names{"notes.txt", "sky.jpg", "tiles"}));
}

TEST_F(StartUpTest, AMissingLibraryGivesAnEmptyListAndNoMessage) {
  TempFolder root;
  Workspace.libraryFolder = root / "Quorel/";
  ListBackgroundLibrary();
  EXPECT_EQ(CountItems(BackgroundList), 0);
  EXPECT_TRUE(answers.messages.empty());
}

TEST_F(StartUpTest, ChoosingABackgroundShowsItAndMarksTheColourField) {
  TempFolder library;
  MakeJpeg(library / "sky.jpg", 128, 128);
  WriteBytes(library / "notes.txt", "not a picture");
  Workspace.libraryFolder = library.path();
  ListBackgroundLibrary();
  SetBackColour(BackgroundColourField, 0xFFFFFF);

  ClickItem(BackgroundList, 1);
  ASSERT_TRUE(Pump());
  PictureRef shown = ShownPicture(BackgroundPreview);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->width, 70);
  EXPECT_EQ(shown->height, 60);
  EXPECT_EQ(ControlText(BackgroundColourField), "-");
  EXPECT_EQ(BackColour(BackgroundColourField), 0);

  // Choosing the same entry again loads and shows it again.
  ShowPicture(BackgroundPreview, nullptr);
  ClickItem(BackgroundList, 1);
  ASSERT_TRUE(Pump());
  EXPECT_NE(ShownPicture(BackgroundPreview), nullptr);

  // A file that is no picture empties the preview but still marks the field.
  SetControlText(BackgroundColourField, "00FF00");
  ClickItem(BackgroundList, 0);
  ASSERT_TRUE(Pump());
  EXPECT_EQ(ShownPicture(BackgroundPreview), nullptr);
  EXPECT_EQ(ControlText(BackgroundColourField), "-");
  EXPECT_TRUE(answers.messages.empty());
}

TEST_F(StartUpTest, AChosenPictureListsItsFolderAndShowsThatPicture) {
  TempFolder album;
  MakeJpeg(album / "b.jpg", 64, 48, 10, 200, 10);
  MakeJpeg(album / "A.jpg", 320, 240, 200, 10, 10);
  ASSERT_TRUE(StartAlbum(album / "b.jpg"));
  EXPECT_EQ(Workspace.albumFolder, album.path());
  EXPECT_EQ(Workspace.startingFileName, "b.jpg");
  EXPECT_EQ(Workspace.startingExtension, "jpg");
  EXPECT_EQ(ControlText(PageNameField), "b.jpg");
  EXPECT_EQ(ControlText(AlbumFolderLabel), album.path());
  EXPECT_EQ(AlbumNames(), (Names{"A.jpg", "b.jpg"}));
  EXPECT_EQ(ControlState(PictureList), 1);
  EXPECT_EQ(Workspace.selectionIndex, 1);
  EXPECT_EQ(Workspace.rememberedIndex, 1);
  PictureRef shown = ShownPicture(PicturePreview);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->width, 200);
  EXPECT_EQ(shown->height, 150);
  EXPECT_GT(shown->pixels[1], 150);  // the green picture b.jpg, not A.jpg
  EXPECT_LT(shown->pixels[0], 100);
  EXPECT_TRUE(answers.messages.empty());
}

// Whatever the album was started on, an entry is selected and shown: the starting picture when
// it is listed, else the first.
TEST_F(StartUpTest, TheStartingPictureIsTheSelectedEntryElseTheFirst) {
  struct Case {
    const char* chosen;  // in the album folder; "" the folder itself
    int selected;
  } cases[] = {{"PXL_20240613_091522843.jpg", 2}, {"1IMG_1.jpg", 0}, {"missing.jpg", 0}, {"", 0}};
  TempFolder album;
  for (const char* name : {"IMG_1.jpg", "IMG_2.jpg", "PXL_20240613_091522843.jpg", "zoo.jpg"})
    MakeJpeg(album / name, 32, 24);
  WriteBytes(album / "1IMG_1.jpg", "a thumbnail");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    ASSERT_TRUE(RestartTool());
    ASSERT_TRUE(StartAlbum(album / c.chosen));
    EXPECT_EQ(ControlState(PictureList), c.selected);
    EXPECT_EQ(Workspace.rememberedIndex, c.selected);
    EXPECT_TRUE(PreviewShowsFile(album / AlbumNames().at(size_t(c.selected))));
  }
}

TEST_F(StartUpTest, APictureNamedInLatin1IsListedAndShown) {
  TempFolder album;
  MakeJpeg(album / "caf\xe9.jpg", 64, 48);
  ASSERT_TRUE(StartAlbum(album / "caf\xe9.jpg"));
  EXPECT_EQ(AlbumNames(), Names{"caf\xe9.jpg"});
  EXPECT_EQ(ControlText(PageNameField), "caf\xe9.jpg");
  EXPECT_NE(ShownPicture(PicturePreview), nullptr);
  EXPECT_TRUE(answers.messages.empty());
}

TEST_F(StartUpTest, AnEmptyFolderSelectsNothingAndSaysNothing) {
  TempFolder album;
  ASSERT_TRUE(StartAlbum(album / "new.jpg"));
  EXPECT_EQ(CountItems(PictureList), 0);
  EXPECT_EQ(ControlState(PictureList), -1);
  EXPECT_EQ(Workspace.rememberedIndex, -1);
  EXPECT_TRUE(answers.messages.empty());
}

// Started on a folder, the album's page is the one a web server shows for it, never a hidden
// file named ".html".
TEST_F(StartUpTest, AFolderStartNamesThePageIndex) {
  TempFolder album;
  ASSERT_TRUE(MakeJpeg(album / "a.jpg", 32, 24));
  WriteBytes(album / "1a.jpg", "a thumbnail");
  ASSERT_TRUE(StartAlbum(album.path()));
  EXPECT_EQ(ControlText(PageNameField), "index.html");
  Click(SaveButton);
  ASSERT_TRUE(Pump());
  EXPECT_TRUE(FileExists(album / "index.html"));
  EXPECT_FALSE(FileExists(album / ".html"));
}

TEST_F(StartUpTest, AFirstEntryThatCannotBeShownIsReportedWithItsPath) {
  TempFolder album;
  WriteBytes(album / "abcdefghijklmnopqrstuvwxy.jpg", "not really");
  ASSERT_TRUE(StartAlbum(album / "x.jpg"));
  EXPECT_EQ(answers.messages,
            Names{"Image " + album.path() + "abcdefghijklmnopqrstuvwxy.jpg was not found!"});
  EXPECT_EQ(Workspace.rememberedIndex, -1);
  EXPECT_EQ(ShownPicture(PicturePreview), nullptr);
}

TEST_F(StartUpTest, OnlyAnHtmlExtensionInAnyCaseReadsAPage) {
  struct Case {
    const char* chosen;
    bool readsPage;
  } cases[] = {{"album.html", true}, {"Album.HTML", true},   {"ALBUM.Html", true},
               {"album.htm", false}, {"missing.html", true}, {"missing.jpg", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    TempFolder album;
    MakeJpeg(album / "p.jpg", 8, 8);
    MakeJpeg(album / "q.jpg", 8, 8);
    // A page listing only q.jpg; the folder holds p.jpg as well.
    std::string page = "<!---I01--><A href=\"q.jpg\" TARGET=\"_blank\"><IMG SRC=\"1q.jpg\">\r\n";
    if (std::string(c.chosen).rfind("missing", 0) != 0) WriteBytes(album / c.chosen, page);
    ClearItems(PictureList);
    ASSERT_TRUE(StartAlbum(album / c.chosen));
    Names expected = c.readsPage ? Names{"q.jpg"} : Names{"p.jpg", "q.jpg"};
    if (std::string(c.chosen) == "missing.html") expected = {};
    EXPECT_EQ(AlbumNames(), expected);
  }
}

TEST_F(StartUpTest, AFileInTheRootFolderKeepsTheSeparator) {
  ASSERT_TRUE(StartAlbum("/nonexistent-quorel-file.jpg"));
  EXPECT_EQ(Workspace.albumFolder, "/");
  EXPECT_EQ(Workspace.startingFileName, "nonexistent-quorel-file.jpg");
}

TEST_F(StartUpTest, ABackslashAlsoEndsTheAlbumFolder) {
  ASSERT_TRUE(StartAlbum("/tmp/x\\y.html"));
  EXPECT_EQ(Workspace.albumFolder, "/tmp/x\\");
  EXPECT_EQ(Workspace.startingFileName, "y.html");
  EXPECT_EQ(Workspace.startingExtension, "html");
}

TEST_F(StartUpTest, FifosNamedLikePicturesOrPagesDoNotHoldStartUpUp) {
  TempFolder album;
  MakeJpeg(album / "real.jpg", 16, 16);
  ASSERT_EQ(mkfifo((album / "pipe.jpg").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((album / "pipe.html").c_str(), 0644), 0);
  ASSERT_TRUE(StartAlbum(album / "pipe.jpg"));
  EXPECT_EQ(AlbumNames(), (Names{"pipe.jpg", "real.jpg"}));
  EXPECT_EQ(answers.messages, Names{"Image " + album.path() + "pipe.jpg was not found!"});
  ClearItems(PictureList);
  ASSERT_TRUE(StartAlbum(album / "pipe.html"));
  EXPECT_EQ(CountItems(PictureList), 0);
}

// Start-up as a desktop starts the tool: without an argument.
int RunWithoutArgument() {
  char name[] = "quorel";
  char* argv[] = {name, nullptr};
  int argc = 1;
  return RunStartUp(argc, argv);
}

// Without a window fixture: start-up builds its own window and ends when nothing is chosen.
TEST(StartUpCancel, ACancelledChooserSaysSoAndEndsWithExitCodeZero) {
  DialogAnswers answers;
  std::string askedTitle;
  answers.file = [&](const std::string& title) {
    askedTitle = title;
    return std::string();
  };
  AnswerDialogsWith(&answers);
  ResetWorkspace();
  EXPECT_EQ(RunWithoutArgument(), 0);
  AnswerDialogsWith(nullptr);
  EXPECT_EQ(askedTitle, "Quorel File select");
  EXPECT_EQ(answers.messages, Names{"Nothing selected - will exit."});
  EXPECT_FALSE(WindowIsOpen(MainWindow));
}

// Answers that cancel the file chooser; `asked` tells whether it was shown.
void CancelTheChooser(DialogAnswers& answers, bool& asked) {
  answers.file = [&asked](const std::string&) {
    asked = true;
    return std::string();
  };
  AnswerDialogsWith(&answers);
}

// Start-up on a command line, as the entry point runs it.
int RunCommandLine(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "quorel");
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(arguments.size());
  return RunStartUp(argc, argv.data());
}

TEST(StartUpArgument, AnEmptyArgumentAsksAsIfThereWereNone) {
  DialogAnswers answers;
  bool asked = false;
  CancelTheChooser(answers, asked);
  EXPECT_EQ(RunCommandLine({""}), 0);
  AnswerDialogsWith(nullptr);
  EXPECT_TRUE(asked);
  EXPECT_EQ(answers.messages, Names{"Nothing selected - will exit."});
}

TEST(StartUpArgument, AFolderArgumentOpensTheAlbumInIt) {
  TempFolder album;
  MakeJpeg(album / "a.jpg", 16, 16);
  std::string folder = album.path().substr(0, album.path().size() - 1);  // no trailing "/"
  DialogAnswers answers;
  AnswerDialogsWith(&answers);
  ResetWorkspace();
  // Abandon waits in the queue, so the loop ends as soon as it starts.
  PostEvent({ControlEvent, AbandonButton});
  std::vector<char> path(folder.begin(), folder.end());
  path.push_back('\0');
  char name[] = "quorel";
  char* argv[] = {name, path.data(), nullptr};
  int argc = 2;
  EXPECT_EQ(RunStartUp(argc, argv), 0);
  AnswerDialogsWith(nullptr);
  EXPECT_EQ(Workspace.albumFolder, album.path());
  EXPECT_TRUE(answers.messages.empty());
}

TEST(StartUpArgument, AFileAfterDoubleDashMayStartWithADash) {
  TempFolder album;
  MakeJpeg(album / "-cover.jpg", 16, 16);
  DialogAnswers answers;
  AnswerDialogsWith(&answers);
  ResetWorkspace();
  PostEvent({ControlEvent, AbandonButton});
  EXPECT_EQ(RunCommandLine({"--", album / "-cover.jpg"}), 0);
  AnswerDialogsWith(nullptr);
  EXPECT_EQ(Workspace.albumFolder, album.path());
  EXPECT_EQ(Workspace.startingFileName, "-cover.jpg");
  EXPECT_TRUE(answers.messages.empty());
}

// Started on a picture or a folder, the tool lists the folder while the toolkit starts: the
// list is the one the scan makes, in the same order, thumbnails and other files left out.
// Started on a page, the list is the page's.
TEST(StartUpOpen, TheWindowListsTheStartingFolderAsTheScanDoes) {
  TempFolder album;
  Names pictures = {"a-cover.jpg", "IMG_20240612_183015.jpg", "z.png",
                    "Z\xc3\xbcrich Hauptbahnhof (2).JPEG"};
  for (const std::string& name : pictures) ASSERT_TRUE(MakeJpeg(album / name, 16, 12));
  WriteBytes(album / "1a-cover.jpg", "a thumbnail");
  WriteBytes(album / "notes.txt", "not a picture");
  WriteBytes(album / "album.html",
             "<!---I01--><A href=\"z.png\" TARGET=\"_blank\"><IMG SRC=\"1z.png\">\r\n");
  struct Case {
    std::string start;
    Names listed;
  } cases[] = {
      {album / "z.png", pictures}, {album.path(), pictures}, {album / "album.html", {"z.png"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    DialogAnswers answers;
    AnswerDialogsWith(&answers);
    ResetWorkspace();
    char name[] = "quorel";
    char* argv[] = {name, nullptr};
    int argc = 1;
    EXPECT_EQ(OpenToolWindow(argc, argv, c.start), AlbumOpen);
    EXPECT_EQ(AlbumNames(), c.listed);
    EXPECT_EQ(Workspace.albumFolder, album.path());
    EXPECT_NE(ShownPicture(PicturePreview), nullptr);
    EXPECT_TRUE(answers.messages.empty());
    StopToolkit();
    AnswerDialogsWith(nullptr);
  }
}

// A refused command line or a request for help ends before the chooser or a message box.
TEST(StartUpArgument, OptionsThatEndTheToolAskNothing) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
  } cases[] = {{{"--help"}, 0}, {{"--version"}, 0}, {{"--bogus"}, 2}, {{"a.jpg", "b.jpg"}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    DialogAnswers answers;
    bool asked = false;
    CancelTheChooser(answers, asked);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunCommandLine(c.arguments), c.exitCode);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    AnswerDialogsWith(nullptr);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(answers.messages.empty());
  }
}

// The real chooser of start-up: it opens in the user's pictures folder as the desktop names it
// (XDG_PICTURES_DIR), or the home folder when that folder is missing; pictures are listed
// first, letters without regard to case, and the album pages under the second filter.
TEST(StartUpChooser, OpensInThePicturesFolderWithThePictureFilterFirst) {
  struct Case {
    const char* userDirs;  // the line of user-dirs.dirs
    const char* folder;    // the folder made in the home folder, if any
    bool makeFolder;
  } cases[] = {{"XDG_PICTURES_DIR=\"$HOME/Bilder\"", "Bilder", true},
               {"XDG_PICTURES_DIR=\"$HOME/Bilder\"", "Bilder", false},
               {"", "Pictures", true},  // the desktops' default
               {"", "Pictures", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.userDirs + std::string(c.makeFolder ? ", " : ", no ") + c.folder);
    TempFolder home;
    MakeFolder(home / ".config");
    WriteBytes(home / ".config/user-dirs.dirs", std::string(c.userDirs) + "\n");
    ScopedEnv homeVariable("HOME", home.path());
    ScopedEnv configVariable("XDG_CONFIG_HOME", home / ".config");
    std::string album = home / c.folder + "/";
    if (c.makeFolder) MakeFolder(album);
    ASSERT_TRUE(MakeJpeg(home / "a.jpg"));
    if (c.makeFolder) {
      ASSERT_TRUE(MakeJpeg(album + "a.jpg"));
    }
    for (const char* name :
         {"b.PNG",         "c.bmp",  "d.html", "e.txt",  "f.jpeg", "g.htm", "h.Jpg",
          "IMG_4512.HEIC", "k.AVIF", "l.webp", "n.Tiff", "p.JFIF", "q.gif", "r.jxl",
          "VID_0001.MP4",  "s.mov",  "t.3gp",  "u.webm", "w.mkv",  "x.m4v", "y.avi"})
      if (c.makeFolder) WriteBytes(album + name, "x");
    AnswerDialogsWith(nullptr);
    ResetWorkspace();
    PostEvent({ControlEvent, AbandonButton});
    QString folder;
    QStringList filters, labels, listed, pages;
    DialogAnswers later;
    QTimer::singleShot(0, [&] {
      // The chooser is open: what follows it is answered through the seam, and a failed check
      // closes it rather than leaving it open for ever.
      AnswerDialogsWith(&later);
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      struct CloseAtEnd {
        QFileDialog* d;
        ~CloseAtEnd() {
          if (d->isVisible()) d->reject();
        }
      } closeAtEnd{dialog};
      EXPECT_EQ(dialog->windowTitle(), "Quorel File select");
      folder = dialog->directory().absolutePath() + "/";
      filters = dialog->nameFilters();
      auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo");
      ASSERT_NE(combo, nullptr);
      for (int i = 0; i < combo->count(); i++) labels << combo->itemText(i);
      EXPECT_EQ(combo->currentIndex(), 0);
      if (!c.makeFolder) return;
      auto* model = dialog->findChild<QFileSystemModel*>();
      ASSERT_NE(model, nullptr);
      QModelIndex dir = model->index(ToQt(album));
      auto names = [&] {
        QStringList shown;
        for (int r = 0; r < model->rowCount(dir); r++)
          shown << model->index(r, 0, dir).data().toString();
        shown.sort();
        return shown;
      };
      // The folder is listed in the background; give it time to settle.
      (void)QTest::qWaitFor([&] { return model->rowCount(dir) >= 18; }, 5000);
      QTest::qWait(100);
      listed = names();
      dialog->selectNameFilter(filters.value(1));
      (void)QTest::qWaitFor([&] { return model->rowCount(dir) == 1; }, 5000);
      pages = names();
      auto* line = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(line, nullptr);
      line->setText(ToQt(album + "a.jpg"));
      QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(RunWithoutArgument(), 0);
    AnswerDialogsWith(nullptr);
    EXPECT_EQ(FromQt(folder), c.makeFolder ? album : home.path());
    EXPECT_EQ(labels,
              QStringList({"Pictures and videos (*.jpg *.jpeg *.jpe *.jfif *.png *.bmp *.webp "
                           "*.avif *.heic *.heif *.hif *.tif *.tiff *.gif *.jxl *.mp4 *.m4v "
                           "*.mov *.3gp *.mkv *.webm)",
                           "Html page (*.html)"}));
    if (!c.makeFolder) {
      EXPECT_EQ(later.messages, Names{"Nothing selected - will exit."});
      continue;
    }
    EXPECT_EQ(listed,
              QStringList({"IMG_4512.HEIC", "VID_0001.MP4", "a.jpg", "b.PNG", "c.bmp", "f.jpeg",
                           "h.Jpg", "k.AVIF", "l.webp", "n.Tiff", "p.JFIF", "q.gif", "r.jxl",
                           "s.mov", "t.3gp", "u.webm", "w.mkv", "x.m4v"}));
    EXPECT_EQ(pages, QStringList({"d.html"}));
    EXPECT_EQ(Workspace.albumFolder, album);
    EXPECT_TRUE(later.messages.empty());
  }
}

}  // namespace
