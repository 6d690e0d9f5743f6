#include "page/writer.h"

#include <vector>

#include "page/markers.h"
#include "system/files.h"
#include "system/text.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "workspace/scan.h"
#include "workspace/style.h"
#include "workspace/workspace.h"

namespace {

// Caption cells of the grid row being written. "}" marks a slot with nothing waiting. They
// keep their contents from one save to the next, so the first save of a run writes four cells
// in a short last row and later saves write only the cells the row filled.
std::string CaptionSlots[4];

void Line(std::string& page, const std::string& text) { page += text + "\r\n"; }

std::string MarkerIndex(int position) {
  std::string n = std::to_string(position);
  return n.size() == 1 ? "0" + n : n;
}

std::string PictureLine(int position, const std::string& name, bool grid) {
  return PictureStart + MarkerIndex(position) + PictureLinkStart + name + "\" TARGET=\"_blank\">" +
         "<IMG SRC=\"" + ThumbnailName(name) + (grid ? "\" HEIGHT=120" : "\" HEIGHT=150") +
         " BORDER=0></A>";
}

std::string CaptionLine(int position, const std::string& caption) {
  std::string text = caption;
  if (ControlState(NumberedCaptionsCheck) == 1) text = std::to_string(position) + ". " + caption;
  return CaptionStart + MarkerIndex(position) + CaptionTextStart + text + CaptionEnd;
}

void WriteCaptionRow(std::string& page) {
  Line(page, "<TR>");
  for (std::string& slot : CaptionSlots) {
    if (slot == "}") continue;
    Line(page, "<TD>");
    Line(page, slot);
    Line(page, "</TD>");
    slot = "}";
  }
  Line(page, "</TR>");
  Line(page, "<TR><TD><BR></TD></TR>");
}

void WriteGrid(std::string& page) {
  Line(page, "<TABLE WIDTH=200 CELLSPACING=20 BORDER=0>");
  Line(page, "<TR>");
  int k = 1;
  for (int i = 0, n = CountItems(PictureList); i < n; i++) {
    std::string entry = ItemText(PictureList, i);
    if (k == 1 && i > 0) Line(page, "<TR>");
    CaptionSlots[k - 1] = CaptionLine(i + 1, EntryCaption(entry));
    Line(page, "<TD>");
    Line(page, PictureLine(i + 1, EntryFileName(entry), true));
    Line(page, "</TD>");
    if (k == 4) {
      Line(page, "</TR>");
      WriteCaptionRow(page);
      k = 1;
    } else {
      k++;
    }
  }
  WriteCaptionRow(page);
}

void WriteRows(std::string& page) {
  Line(page, "<TABLE CELLSPACING=00 CELLPADDING=20 BORDER=0>");
  for (int i = 0, n = CountItems(PictureList); i < n; i++) {
    std::string entry = ItemText(PictureList, i);
    Line(page, "<TR>");
    Line(page, "<TD>");
    Line(page, PictureLine(i + 1, EntryFileName(entry), false));
    Line(page, "</TD>");
    Line(page, "<TD>");
    Line(page, CaptionLine(i + 1, EntryCaption(entry)));
    Line(page, "</TD>");
    Line(page, "</TR>");
  }
}

std::string StyleLine(const std::string& tag, const std::string& fontSpec,
                      const std::string& colourText) {
  PageFont f = ReadPageFontSpec(fontSpec);
  return tag + StyleFamilyStart + f.family + StyleSizeStart + f.size + "pt; color: #" +
         SwapColourText(colourText).text + ";" + (f.italic ? " font-style: italic;" : "") +
         (f.bold ? " font-weight: bold;" : "") + "}";
}

// A file of the album that a background copy must never replace or delete.
bool IsListedPictureOrThumbnail(const std::string& name) {
  for (int i = 0, n = CountItems(PictureList); i < n; i++) {
    std::string listed = EntryFileName(ItemText(PictureList, i));
    if (SameIgnoringCase(name, listed) || SameIgnoringCase(name, ThumbnailName(listed)))
      return true;
  }
  return false;
}

// Names Save never replaces or deletes, whatever the file holds: the page it writes, the page
// the album was read from, the listed pictures and their thumbnails.
bool IsProtectedName(const std::string& name, const std::string& pageName) {
  return SameIgnoringCase(name, pageName) || SameIgnoringCase(name, Workspace.startingFileName) ||
         IsListedPictureOrThumbnail(name);
}

// The background copy Save made is known by its bytes: those of the library picture it was
// copied from. A page from elsewhere can name any file of the folder as its background, so the
// name alone proves nothing.
bool IsBackgroundCopy(const std::string& albumName, const std::string& libraryName) {
  return IsCopyOf(Workspace.albumFolder + albumName, Workspace.libraryFolder + libraryName);
}

// True when copying the library picture `name` into the album would replace a file that is
// not a copy of it; a name differing only in case counts as the same file.
bool CopyWouldReplaceAnotherFile(const std::string& name, const std::string& pageName) {
  if (IsProtectedName(name, pageName)) return true;
  std::vector<std::string> names;
  ListFolder(Workspace.albumFolder, "*.*", names);
  for (const std::string& present : names)
    if (SameIgnoringCase(present, name) && !IsBackgroundCopy(present, name)) return true;
  return false;
}

// The earlier copy to delete, "" to keep it: only a copy Save made in the album folder, never
// the file the new copy replaces anyway, nor any protected file.
std::string EarlierCopyToDelete(const std::string& keep, const std::string& pageName) {
  std::string folder, name;
  SplitPath(Workspace.backgroundCopyPath, folder, name);
  if (!IsBareFileName(name) || folder != Workspace.albumFolder) return "";
  if (Workspace.backgroundCopyPath == keep || IsProtectedName(name, pageName)) return "";
  if (!IsBackgroundCopy(name, name)) return "";
  return Workspace.backgroundCopyPath;
}

std::string BackgroundPictureLine(const std::string& name) {
  return BackgroundPictureStart + name + BackgroundPictureEnd;
}

std::string BackgroundColourLine(const std::string& colourText) {
  return BackgroundColourStart + SwapColourText(colourText).text + "}";
}

// What Save does to the background: decided while the page is assembled, carried out on the
// files only once the page is written.
struct BackgroundPlan {
  std::string line;
  std::string deletePath;  // the copy an earlier page named
  std::string copyName;    // the library picture to copy beside the page
  std::string clashName;   // the library picture not copied: another album file has its name
};

BackgroundPlan PlanBackground(const std::string& pageName) {
  BackgroundPlan plan;
  std::string field = ControlText(BackgroundColourField);
  if (field != "-") {
    plan.line = BackgroundColourLine(field);
    plan.deletePath = EarlierCopyToDelete("", pageName);
    return plan;
  }
  std::string name = TrimBlanks(ControlText(BackgroundList));
  if (!IsBareFileName(name)) {
    // The page read at start-up named a picture the library lacks: keep its copy if any.
    std::string folder, copy;
    SplitPath(Workspace.backgroundCopyPath, folder, copy);
    plan.line = copy.empty() ? BackgroundColourLine("000000") : BackgroundPictureLine(copy);
    return plan;
  }
  plan.line = BackgroundPictureLine(name);
  plan.deletePath = EarlierCopyToDelete(Workspace.albumFolder + name, pageName);
  if (CopyWouldReplaceAnotherFile(name, pageName))
    plan.clashName = name;
  else
    plan.copyName = name;
  return plan;
}

void CarryOutBackground(const BackgroundPlan& plan) {
  if (!plan.deletePath.empty()) DeleteFile(plan.deletePath);
  if (!plan.clashName.empty())
    ShowMessage("The background picture " + plan.clashName +
                " was not copied: the album folder already holds another file of that name.");
  if (!plan.copyName.empty())
    CopyFileWhole(Workspace.libraryFolder + plan.copyName, Workspace.albumFolder + plan.copyName);
}

std::string PageBaseName() {
  std::string field = ControlText(PageNameField);
  return field.substr(0, field.find('.'));
}

struct AssembledPage {
  std::string text;
  BackgroundPlan background;
};

// A page holding UTF-8 text says so, so that a browser shows it and follows its links as
// written whatever its default encoding; a page of plain ASCII stays as it always was, and
// text that is not UTF-8 is left for the browser to take as it will.
void DeclareUtf8(std::string& page) {
  static const std::string declaration =
      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">";
  bool ascii = true;
  for (unsigned char c : page) ascii = ascii && c < 0x80;
  if (ascii || !IsUtf8(page)) return;
  // After "<HTML>" and the line that "<HEAD>" opens with the robots element.
  size_t afterHead = page.find("\r\n", page.find("\r\n") + 2) + 2;
  page.insert(afterHead, declaration + "\r\n");
}

AssembledPage AssemblePage(const std::string& pageName) {
  AssembledPage assembled;
  std::string& page = assembled.text;
  Line(page, "<HTML>");
  page += "<HEAD>";
  Line(page, "<META NAME=\"ROBOTS\" CONTENT=\"NOINDEX, NOFOLLOW\">");
  bool grid = ControlState(HorizontalOption) == 1;
  bool credit = ControlState(CreditLineCheck) == 1;
  Line(page, SettingsStart + (grid ? "H" : "V") + (credit ? "Y" : "N") +
                 (ControlState(NumberedCaptionsCheck) == 1 ? "Y" : "N") + MarkerEnd);
  Line(page, TitleStart + TrimBlanks(ControlText(PageTitleField)) + TitleEnd);
  Line(page, "<STYLE type=\"text/css\">");
  Line(page, StyleLine("H1", ControlText(HeadingFontButton), ControlText(HeadingColourField)));
  Line(page, StyleLine("H2", ControlText(TextFontButton), ControlText(TextColourField)));
  Line(page, StyleLine("P ", ControlText(CaptionFontButton), ControlText(CaptionColourField)));
  Line(page, "H3 {font-family: Arial, sans-serif; font-size: 9; color: #" +
                 SwapColourText(ControlText(CaptionColourField)).text + "}");
  assembled.background = PlanBackground(pageName);
  Line(page, assembled.background.line);
  Line(page, "</STYLE>");
  Line(page, "</HEAD>");
  Line(page, HeadingStart + TrimBlanks(ControlText(PageHeadingField)) + HeadingEnd);
  Line(page, PageTextStart + EditorToPageText(TrimBlanks(ControlText(PageTextEditor))));
  Line(page, "<BR><BR>");
  Line(page, "Click on an image for a larger view.</H2>");
  Line(page, "<BR><BR>");
  if (grid)
    WriteGrid(page);
  else
    WriteRows(page);
  Line(page, "</TABLE>");
  Line(page, "<!--Album page set with Quorel from Marvane Services.-->");
  Line(page, "<BR>");
  if (credit) Line(page, "<H3>This page was set using Quorel softare from Marvane Services</H3>");
  Line(page, "</BODY>");
  Line(page, "</HTML>");
  DeclareUtf8(page);
  return assembled;
}

}  // namespace

void ResetCaptionSlots() {
  for (std::string& slot : CaptionSlots) slot.clear();
}

void WriteAlbumPage() {
  std::vector<std::string> thumbnails;
  ListFolder(Workspace.albumFolder, "1*.jpg", thumbnails);
  if (thumbnails.empty()) {
    ShowMessage("Cannot construct page - no thumbnails!");
    return;
  }
  std::string pageName = PageBaseName() + ".html";
  std::string path = Workspace.albumFolder + pageName;
  ShowBusy(true);
  AssembledPage page = AssemblePage(pageName);
  bool written = WriteFileWhole(path, [&page](FILE* f) {
    return fwrite(page.text.data(), 1, page.text.size(), f) == page.text.size();
  });
  if (written) CarryOutBackground(page.background);
  ShowBusy(false);
  if (!written) {
    ShowMessage("Your web album page could not be written at " + path);
    return;
  }
  ShowMessage("All done!\r\n\r\nYour web album page is at " + path);
}
