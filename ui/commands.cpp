// ui/commands.cpp - Save, Process and the starting page between the controls and the data.
#include "ui/commands.h"

#include <new>
#include <string>

#include "system/files.h"
#include "system/text.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "ui/foldercaptions.h"
#include "ui/lists.h"
#include "ui/pictureview.h"
#include "ui/selection.h"
#include "workspace/workspace.h"

namespace {

int ReduceTarget() {
  if (ControlState(NoAdjustOption) == 1) return 0;
  if (ControlState(Reduce480Option) == 1) return 480;
  if (ControlState(Reduce600Option) == 1) return 600;
  if (ControlState(Reduce768Option) == 1) return 768;
  return 0;
}

// The picture being edited follows its file through every rename and conversion of the run,
// in the order they were done; the list then shows the album as the run left it.
void FollowProcessedPictures(const ProcessReport& report, bool newList) {
  for (const StepReport& step : report.steps)
    if (!step.newName.empty() && step.fault.empty()) FollowShownPicture(step.name, step.newName);
  SetAlbumEntries(report.entries, newList ? EntriesChange::NewList : EntriesChange::InPlace);
}

// How a run went, in a few words for the screen reader: what each step did to how many
// pictures, and how many it could not do.
std::string RunOutcome(const ProcessReport& report) {
  static const char* const verbs[] = {"renamed", "reduced", "converted", "thumbnailed"};
  int done[4] = {}, kept = 0, faults = 0;
  for (const StepReport& step : report.steps) {
    if (!step.fault.empty())
      faults++;
    else if (step.kept)
      kept++;
    else
      done[int(step.step)]++;
  }
  std::string text;
  auto add = [&text](int count, const std::string& what) {
    if (count > 0) text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + what;
  };
  for (int i = 0; i < 4; i++) add(done[i], verbs[i]);
  add(kept, "already done");
  add(faults, "not done");
  return "Process done: " + (text.empty() ? std::string("nothing to do") : text);
}

void ShowStyle(const StyleLine& style, int button, int field) {
  SetControlText(button, style.fontSpec);
  SetControlText(field, style.colour.text);
  SetBackColour(field, style.colour.value);
}

void ShowBackground(const PageBackground& background) {
  if (background.pictureName) {
    const std::string& name = *background.pictureName;
    SetControlText(BackgroundList, TrimBlanks(name));
    Workspace.backgroundCopyPath = name.empty() ? "" : Workspace.albumFolder + name;
  }
  SetControlText(BackgroundColourField, background.colour.text);
  SetBackColour(BackgroundColourField, background.colour.value);
  if (background.colour.text == "-") {
    // The picture Save copies: the list's, else the one the page names.
    std::string name = ControlText(BackgroundList);
    if (name.empty() && background.pictureName) name = TrimBlanks(*background.pictureName);
    DescribeBackgroundPicture(name);
  }
  // The preview shows the picture the list chose, which Save names and copies: a page may
  // name it in another case.
  if (background.picture)
    ShowLibraryPicture(ControlText(BackgroundList));
  else
    ShowPicture(BackgroundPreview, nullptr);
}

void ShowLayout(const PageLayout& layout) {
  SetControlState(HorizontalOption, layout.grid ? 1 : 0);
  SetControlState(VerticalOption, layout.grid ? 0 : 1);
  SetControlState(CreditLineCheck, layout.creditLine ? 1 : 0);
  SetControlState(NumberedCaptionsCheck, layout.numberedCaptions ? 1 : 0);
}

}  // namespace

PageSettings ReadPageSettings() {
  PageSettings s;
  s.albumFolder = Workspace.albumFolder;
  s.libraryFolder = Workspace.libraryFolder;
  s.startingFileName = Workspace.startingFileName;
  s.backgroundCopyPath = Workspace.backgroundCopyPath;
  s.pageName = PageFileName(ControlText(PageNameField));
  s.grid = ControlState(HorizontalOption) == 1;
  s.creditLine = ControlState(CreditLineCheck) == 1;
  s.numberedCaptions = ControlState(NumberedCaptionsCheck) == 1;
  s.title = ControlText(PageTitleField);
  s.heading = ControlText(PageHeadingField);
  s.pageText = ControlText(PageTextEditor);
  s.headingFont = ControlText(HeadingFontButton);
  s.textFont = ControlText(TextFontButton);
  s.captionFont = ControlText(CaptionFontButton);
  s.headingColour = ControlText(HeadingColourField);
  s.textColour = ControlText(TextColourField);
  s.captionColour = ControlText(CaptionColourField);
  s.backgroundColour = ControlText(BackgroundColourField);
  s.backgroundName = ControlText(BackgroundList);
  s.entries = Workspace.entries;
  return s;
}

void WriteAlbumPage() {
  if (!FolderHasThumbnails(Workspace.albumFolder)) {
    ShowMessage("Cannot construct page - no thumbnails!");
    return;
  }
  SavedPage saved;
  {
    BusyScope busy;
    FinishFolderCaptions();
    saved = SaveAlbumPage(ReadPageSettings());
    if (!saved.clashName.empty())
      ShowMessage("The background picture " + saved.clashName +
                  " was not copied: the album folder already holds another file of that name.");
  }
  if (saved.fault != FileFault::None) {
    ShowMessage("Your web album page could not be written at " + saved.path);
    return;
  }
  ShowMessage("All done!\r\n\r\nYour web album page is at " + saved.path);
}

ProcessSettings ReadProcessSettings() {
  ProcessSettings s;
  s.albumFolder = Workspace.albumFolder;
  s.rename = ControlState(RenameCheck) == 1;
  s.renamePrefix = ControlText(RenamePrefixField);
  s.reduceTarget = ReduceTarget();
  s.thumbnails = ControlState(ThumbnailsCheck) == 1;
  ViewPixels preview = ViewPixelsOf(PicturePreview);
  s.previewWidth = preview.width;
  s.previewHeight = preview.height;
  return s;
}

void ProcessPictures() {
  std::string left;
  {
    BusyScope busy;
    FinishFolderCaptions();
    const ProcessSettings settings = ReadProcessSettings();
    const std::string title = WindowTitle(MainWindow);
    ProcessReport report = ProcessAlbum(
        settings, Workspace.entries,
        [&title](ProcessPass pass, int done, int count, const PictureRef& preview) {
          const std::string stage = PassName(pass);
          ShowViewPicture(PicturePreview, preview);
          ShowProgress(ProcessButton, stage, done, count);
          SetWindowTitle(MainWindow, title + " - " + stage + " " + std::to_string(done) + " of " +
                                         std::to_string(count));
          RepaintWindows();
        });
    FollowProcessedPictures(report, settings.rename);
    ShowEditedEntryAgain();
    EndProgress(ProcessButton, RunOutcome(report));
    SetWindowTitle(MainWindow, title);
    left = DescribeLeftPictures(report);
  }
  // Told once, at the end: a message for each picture would halt the run at every one.
  if (!left.empty()) ShowMessage(left);
}

void ShowPageContent(const PageContent& page) {
  if (page.title) SetControlText(PageTitleField, *page.title);
  if (page.heading) SetControlText(PageHeadingField, *page.heading);
  if (page.pageText) SetControlText(PageTextEditor, *page.pageText);
  if (page.headingStyle) ShowStyle(*page.headingStyle, HeadingFontButton, HeadingColourField);
  if (page.textStyle) ShowStyle(*page.textStyle, TextFontButton, TextColourField);
  if (page.captionStyle) ShowStyle(*page.captionStyle, CaptionFontButton, CaptionColourField);
  if (page.layout) ShowLayout(*page.layout);
  if (page.background) ShowBackground(*page.background);
  SetAlbumEntries(page.entries);
}

// Running out of memory on the page (one from elsewhere, under a memory limit) makes it an
// unreadable page: the album starts with an empty list.
void ReadStartingPage() {
  Workspace.backgroundCopyPath.clear();
  std::string path = Workspace.albumFolder + Workspace.startingFileName;
  PageContent page;
  try {
    page = ReadAlbumPage(path);
  } catch (const std::bad_alloc&) {
    SetAlbumEntries({});
    return;
  }
  if (page.fault == PageFault::TooLarge)
    ShowMessage("The page " + path + " is larger than 64 MB, so it is not an album page.");
  ShowPageContent(page);
}
