// page/writer.cpp - the album page, written from the album's settings.
#include "page/writer.h"

#include <vector>

#include "page/links.h"
#include "page/markers.h"
#include "system/files.h"
#include "system/text.h"
#include "workspace/scan.h"
#include "workspace/style.h"

namespace {

// They keep their contents from one save to the next, so the first save of a run writes four
// cells in a short last row and later saves write only the cells the row filled.
CaptionSlots SavedSlots;

void Line(std::string& page, const std::string& text) { page += text + "\r\n"; }

std::string MarkerIndex(int position) {
  std::string n = std::to_string(position);
  return n.size() == 1 ? "0" + n : n;
}

std::string PictureLine(int position, const std::string& name, bool grid, bool utf8Page) {
  return PictureStart + MarkerIndex(position) + PictureLinkStart + LinkOfName(name, utf8Page) +
         "\" TARGET=\"_blank\">" + "<IMG SRC=\"" + LinkOfName(ThumbnailName(name), utf8Page) +
         (grid ? "\" HEIGHT=120" : "\" HEIGHT=150") + " BORDER=0></A>";
}

std::string CaptionLine(const PageSettings& s, int position, const std::string& caption) {
  std::string text = caption;
  if (s.numberedCaptions) text = std::to_string(position) + ". " + caption;
  return CaptionStart + MarkerIndex(position) + CaptionTextStart + text + CaptionEnd;
}

void WriteCaptionRow(std::string& page, CaptionSlots& cells) {
  Line(page, "<TR>");
  for (std::string& slot : cells) {
    if (slot == "}") continue;
    Line(page, "<TD>");
    Line(page, slot);
    Line(page, "</TD>");
    slot = "}";
  }
  Line(page, "</TR>");
  Line(page, "<TR><TD><BR></TD></TR>");
}

void WriteGrid(std::string& page, const PageSettings& s, CaptionSlots& cells, bool utf8Page) {
  Line(page, "<TABLE WIDTH=200 CELLSPACING=20 BORDER=0>");
  Line(page, "<TR>");
  size_t k = 1;
  for (size_t i = 0; i < s.entries.size(); i++) {
    const PictureEntry& entry = s.entries[i];
    int position = int(i) + 1;
    if (k == 1 && i > 0) Line(page, "<TR>");
    cells[k - 1] = CaptionLine(s, position, entry.caption);
    Line(page, "<TD>");
    Line(page, PictureLine(position, entry.fileName, true, utf8Page));
    Line(page, "</TD>");
    if (k == 4) {
      Line(page, "</TR>");
      WriteCaptionRow(page, cells);
      k = 1;
    } else {
      k++;
    }
  }
  WriteCaptionRow(page, cells);
}

void WriteRows(std::string& page, const PageSettings& s, bool utf8Page) {
  Line(page, "<TABLE CELLSPACING=00 CELLPADDING=20 BORDER=0>");
  for (size_t i = 0; i < s.entries.size(); i++) {
    int position = int(i) + 1;
    Line(page, "<TR>");
    Line(page, "<TD>");
    Line(page, PictureLine(position, s.entries[i].fileName, false, utf8Page));
    Line(page, "</TD>");
    Line(page, "<TD>");
    Line(page, CaptionLine(s, position, s.entries[i].caption));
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
bool IsListedPictureOrThumbnail(const PageSettings& s, const std::string& name) {
  for (const PictureEntry& entry : s.entries)
    if (SameIgnoringCase(name, entry.fileName) ||
        SameIgnoringCase(name, ThumbnailName(entry.fileName)))
      return true;
  return false;
}

// Names Save never replaces or deletes, whatever the file holds: the page it writes, the page
// the album was read from, the listed pictures and their thumbnails.
bool IsProtectedName(const PageSettings& s, const std::string& name) {
  return SameIgnoringCase(name, s.pageName) || SameIgnoringCase(name, s.startingFileName) ||
         IsListedPictureOrThumbnail(s, name);
}

// The background copy Save made is known by its bytes: those of the library picture it was
// copied from. A page from elsewhere can name any file of the folder as its background, so the
// name alone proves nothing.
bool IsBackgroundCopy(const PageSettings& s, const std::string& albumName,
                      const std::string& libraryName) {
  return IsCopyOf(s.albumFolder + albumName, s.libraryFolder + libraryName);
}

// True when copying the library picture `name` into the album would replace a file that is
// not a copy of it; a name differing only in case counts as the same file.
bool CopyWouldReplaceAnotherFile(const PageSettings& s, const std::string& name) {
  if (IsProtectedName(s, name)) return true;
  std::vector<std::string> names;
  ListFolder(s.albumFolder, "*.*", names);
  for (const std::string& present : names)
    if (SameIgnoringCase(present, name) && !IsBackgroundCopy(s, present, name)) return true;
  return false;
}

// The earlier copy to delete, "" to keep it: only a copy Save made in the album folder, never
// the file the new copy replaces anyway, nor any protected file.
std::string EarlierCopyToDelete(const PageSettings& s, const std::string& keep) {
  std::string folder, name;
  SplitPath(s.backgroundCopyPath, folder, name);
  if (!IsBareFileName(name) || folder != s.albumFolder) return "";
  if (s.backgroundCopyPath == keep || IsProtectedName(s, name)) return "";
  if (!IsBackgroundCopy(s, name, name)) return "";
  return s.backgroundCopyPath;
}

std::string BackgroundPictureLine(const std::string& name) {
  return BackgroundPictureStart + name + BackgroundPictureEnd;
}

std::string BackgroundColourLine(const std::string& colourText) {
  return BackgroundColourStart + SwapColourText(colourText).text + "}";
}

BackgroundPlan PlanBackground(const PageSettings& s) {
  BackgroundPlan plan;
  if (s.backgroundColour != "-") {
    plan.line = BackgroundColourLine(s.backgroundColour);
    plan.deletePath = EarlierCopyToDelete(s, "");
    return plan;
  }
  std::string name = TrimBlanks(s.backgroundName);
  if (!IsBareFileName(name)) {
    // The page read at start-up named a picture the library lacks: keep its copy if any.
    std::string folder, copy;
    SplitPath(s.backgroundCopyPath, folder, copy);
    plan.line = copy.empty() ? BackgroundColourLine("000000") : BackgroundPictureLine(copy);
    return plan;
  }
  plan.line = BackgroundPictureLine(name);
  plan.deletePath = EarlierCopyToDelete(s, s.albumFolder + name);
  if (CopyWouldReplaceAnotherFile(s, name))
    plan.clashName = name;
  else
    plan.copyName = name;
  return plan;
}

void CarryOutBackground(const PageSettings& s, const BackgroundPlan& plan) {
  if (!plan.deletePath.empty()) DeleteFile(plan.deletePath);
  if (!plan.copyName.empty())
    CopyFileWhole(s.libraryFolder + plan.copyName, s.albumFolder + plan.copyName);
}

bool IsUtf8BeyondAscii(const std::string& page) {
  bool ascii = true;
  for (unsigned char c : page) ascii = ascii && c < 0x80;
  return !ascii && IsUtf8(page);
}

void DeclareUtf8(std::string& page) {
  static const std::string declaration =
      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">";
  // After "<HTML>" and the line that "<HEAD>" opens with the robots element.
  size_t afterHead = page.find("\r\n", page.find("\r\n") + 2) + 2;
  page.insert(afterHead, declaration + "\r\n");
}

std::string PageText(const PageSettings& s, const BackgroundPlan& background, CaptionSlots& cells,
                     bool utf8Page) {
  std::string page;
  Line(page, "<HTML>");
  page += "<HEAD>";
  Line(page, "<META NAME=\"ROBOTS\" CONTENT=\"NOINDEX, NOFOLLOW\">");
  Line(page, SettingsStart + (s.grid ? "H" : "V") + (s.creditLine ? "Y" : "N") +
                 (s.numberedCaptions ? "Y" : "N") + MarkerEnd);
  Line(page, TitleStart + TrimBlanks(s.title) + TitleEnd);
  Line(page, "<STYLE type=\"text/css\">");
  Line(page, StyleLine("H1", s.headingFont, s.headingColour));
  Line(page, StyleLine("H2", s.textFont, s.textColour));
  Line(page, StyleLine("P ", s.captionFont, s.captionColour));
  Line(page, "H3 {font-family: Arial, sans-serif; font-size: 9; color: #" +
                 SwapColourText(s.captionColour).text + "}");
  Line(page, background.line);
  Line(page, "</STYLE>");
  Line(page, "</HEAD>");
  Line(page, HeadingStart + TrimBlanks(s.heading) + HeadingEnd);
  Line(page, PageTextStart + EditorToPageText(TrimBlanks(s.pageText)));
  Line(page, "<BR><BR>");
  Line(page, "Click on an image for a larger view.</H2>");
  Line(page, "<BR><BR>");
  if (s.grid)
    WriteGrid(page, s, cells, utf8Page);
  else
    WriteRows(page, s, utf8Page);
  Line(page, "</TABLE>");
  Line(page, "<!--Album page set with Quorel from Marvane Services.-->");
  Line(page, "<BR>");
  if (s.creditLine)
    Line(page, "<H3>This page was set using Quorel softare from Marvane Services</H3>");
  Line(page, "</BODY>");
  Line(page, "</HTML>");
  return page;
}

}  // namespace

bool FolderHasThumbnails(const std::string& folder) {
  std::vector<std::string> thumbnails;
  ListFolder(folder, "1*.jpg", thumbnails);
  return !thumbnails.empty();
}

std::string PageFileName(const std::string& field) {
  return field.substr(0, field.find('.')) + ".html";
}

// A page holding UTF-8 text says so, so that a browser shows it and follows its links as
// written whatever its default encoding; its names that are not UTF-8 are escaped in the
// links so that they still lead to their files. A page of plain ASCII, or holding text that
// is not UTF-8 beyond the names, stays as it always was and is left for the browser to take as
// it will.
AssembledPage AssemblePage(const PageSettings& s, CaptionSlots& cells) {
  AssembledPage assembled;
  assembled.background = PlanBackground(s);
  const CaptionSlots before = cells;
  assembled.text = PageText(s, assembled.background, cells, true);
  if (IsUtf8BeyondAscii(assembled.text)) {
    DeclareUtf8(assembled.text);
    return assembled;
  }
  // Only a name that is not UTF-8 is written differently in a page that declares nothing.
  bool foreignName = false;
  for (const PictureEntry& entry : s.entries) foreignName = foreignName || !IsUtf8(entry.fileName);
  if (foreignName) {
    cells = before;
    assembled.text = PageText(s, assembled.background, cells, false);
  }
  return assembled;
}

SavedPage SavePage(const PageSettings& s, CaptionSlots& cells) {
  SavedPage saved;
  saved.path = s.albumFolder + s.pageName;
  // What a Save killed while it wrote left behind goes before this one starts.
  RemoveStaleTemporaries(s.albumFolder, {s.pageName, TrimBlanks(s.backgroundName)});
  AssembledPage page = AssemblePage(s, cells);
  saved.fault = WriteFileWhole(saved.path, [&page](FILE* f) {
    return fwrite(page.text.data(), 1, page.text.size(), f) == page.text.size();
  });
  if (saved.fault != FileFault::None) return saved;
  CarryOutBackground(s, page.background);
  saved.clashName = page.background.clashName;
  return saved;
}

void ResetCaptionSlots() {
  for (std::string& slot : SavedSlots) slot.clear();
}

SavedPage SaveAlbumPage(const PageSettings& settings) { return SavePage(settings, SavedSlots); }
