// page/reader.cpp - an album page read back, line by line, into what it holds.
#include "page/reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "page/links.h"
#include "page/markers.h"
#include "system/files.h"
#include "system/text.h"
#include "workspace/workspace.h"

namespace {

// A page larger than this is not an album page: the tool never writes one of that size.
constexpr long MaxPageBytes = 64L << 20;

// What one page can hold for the window: far more than any album holds, and little enough
// that no widget takes long to lay it out. A list item is laid out whole, the editor line by
// line; a line longer than MaxLineBytes is read as its first MaxLineBytes.
constexpr size_t MaxLineBytes = 8 << 20;
constexpr size_t MaxLineText = 4 << 20;
constexpr size_t MaxCaptionText = 1 << 20;
constexpr size_t MaxEditorLines = 20000;
constexpr int MaxPictureLines = 100000;

// The text up to its MaxEditorLines-th line end.
std::string WithinEditorLines(const std::string& text) {
  size_t end = 0;
  for (size_t lines = 0; lines < MaxEditorLines; lines++) {
    end = text.find('\n', end);
    if (end == std::string::npos) return text;
    end++;
  }
  return text.substr(0, end);
}

// Text from `from` up to, not including, the first `to` after it; to the end when none.
std::string Between(const std::string& line, size_t from, const std::string& to) {
  if (from > line.size()) return "";
  size_t end = line.find(to, from);
  return line.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

std::string DropLast(const std::string& text, size_t n) {
  return text.size() > n ? text.substr(0, text.size() - n) : "";
}

std::string From(const std::string& line, size_t at) {
  return at < line.size() ? line.substr(at) : "";
}

void ReadTitle(const std::string& line, PageContent& page) {
  size_t gt = line.find('>');
  std::string title;
  if (gt != std::string::npos) {
    size_t lt = line.find('<', gt + 1);
    if (lt != std::string::npos) title = line.substr(gt + 1, lt - gt - 1);
  }
  page.title = CutUtf8(title, MaxLineText);
}

void ReadBackgroundColour(const std::string& line, PageContent& page) {
  size_t hash = line.find('#');
  PageBackground background = page.background.value_or(PageBackground{});
  background.picture = false;
  background.colour = SwapColourText(line.substr(hash == std::string::npos ? 0 : hash + 1, 6));
  page.background = background;
}

void ReadBackgroundPicture(const std::string& line, PageContent& page) {
  size_t open = line.find("('");
  std::string name;
  if (open != std::string::npos) {
    size_t close = line.find("')");
    if (close != std::string::npos && close >= open + 2)
      name = line.substr(open + 2, close - open - 2);
  }
  // A name that could lead out of the album folder is a picture the library does not hold.
  PageBackground background = page.background.value_or(PageBackground{});
  background.picture = true;
  background.colour = SwappedColour{"-", 0};
  background.pictureName = IsBareFileName(name) ? name : "";
  page.background = background;
}

void ReadBackgroundLine(const std::string& line, PageContent& page) {
  // Only the colour property makes a colour line: a picture named "x-color.jpg" stays a picture.
  if (line.find(BackgroundColourProperty) != std::string::npos)
    ReadBackgroundColour(line, page);
  else
    ReadBackgroundPicture(line, page);
}

void ReadSettings(const std::string& line, PageContent& page) {
  auto at = [&](size_t i) { return i < line.size() ? line[i] : '\0'; };
  page.layout = PageLayout{at(6) == 'H', at(7) == 'Y', at(8) == 'Y'};
}

// For each picture line of the page the position of the entry it added, -1 where its name was
// not taken. Caption indexes count picture lines, so the caption of a picture that was not
// taken goes nowhere rather than to the picture after it.
using EntryOfLine = std::vector<int>;

// The file name a picture line links to.
std::string PictureLineName(const std::string& line) {
  size_t href = line.find("href");
  return href == std::string::npos ? "" : NameOfLink(Between(line, href + 6, "\""));
}

// Calls `take` with every line of the text, one at a time. Lines end at CR LF, a lone CR, a
// lone LF or the end of the file; a line longer than MaxLineBytes is read as its first
// MaxLineBytes.
template <class Take>
void ForEachLine(const std::string& text, Take take) {
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    take(text.substr(start, std::min(end - start, MaxLineBytes)));
    bool pair = end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n';
    start = end + (pair ? 2 : 1);
  }
}

void ReadPictureLine(const std::string& line, PageContent& page, EntryOfLine& ofLine) {
  if (ofLine.size() >= size_t(MaxPictureLines)) return;
  std::string name = PictureLineName(line);
  if (!IsBareFileName(name)) {
    ofLine.push_back(-1);
    return;
  }
  ofLine.push_back(int(page.entries.size()));
  page.entries.push_back(MakePictureEntry(name, ""));
}

// The marker index: every digit after the marker; pages of up to 99 pictures carry two. A
// blank before one digit is a two-character index too: " 1" is 1.
// Where the caption starts depends on the numbering in force when the line is read: the
// settings line before it, else the numbering a new album starts with.
void ReadCaptionLine(const std::string& line, PageContent& page, const EntryOfLine& ofLine) {
  const size_t blank = line.size() > CaptionStart.size() && line[CaptionStart.size()] == ' ';
  const size_t first = CaptionStart.size() + blank;
  size_t digits = 0;
  long index = 0;
  while (first + digits < line.size() && (!blank || digits < 1) &&
         std::isdigit(static_cast<unsigned char>(line[first + digits]))) {
    if (index < 100000000) index = index * 10 + (line[first + digits] - '0');
    digits++;
  }
  size_t start;  // 1-based column after which the caption begins
  if (!page.layout || page.layout->numberedCaptions) {
    size_t dot = line.find('.');
    start = dot == std::string::npos ? 0 : dot + 1;
  } else {
    start = first + digits + CaptionTextStart.size();
  }
  std::string caption =
      CutUtf8(TrimBlanks(DropLast(From(line, start), CaptionEnd.size())), MaxCaptionText);
  if (index < 1 || static_cast<size_t>(index) > ofLine.size()) return;
  int at = ofLine[size_t(index - 1)];
  if (at >= 0) page.entries[size_t(at)].caption = caption;
}

void ReadLine(const std::string& line, PageContent& page, EntryOfLine& ofLine) {
  std::string head = line.substr(0, MarkerLength);
  if (head == LineMarker(TitleStart))
    ReadTitle(line, page);
  else if (head == LineMarker(BackgroundStart))
    ReadBackgroundLine(line, page);
  else if (head == LineMarker("H1" + StyleFamilyStart))
    page.headingStyle = ReadStyleLine(line);
  else if (head == LineMarker("H2" + StyleFamilyStart))
    page.textStyle = ReadStyleLine(line);
  else if (head == LineMarker("P " + StyleFamilyStart))
    page.captionStyle = ReadStyleLine(line);
  else if (head == LineMarker(SettingsStart))
    ReadSettings(line, page);
  else if (head == LineMarker(HeadingStart))
    page.heading =
        CutUtf8(DropLast(From(line, HeadingStart.size()), HeadingEnd.size()), MaxLineText);
  else if (head == LineMarker(PageTextStart))
    page.pageText = WithinEditorLines(
        PageToEditorText(CutUtf8(TrimBlanks(From(line, PageTextStart.size())), MaxLineText)));
  else if (head == LineMarker(PictureStart))
    ReadPictureLine(line, page, ofLine);
  else if (head == LineMarker(CaptionStart))
    ReadCaptionLine(line, page, ofLine);
}

}  // namespace

StyleLine ReadStyleLine(const std::string& line) {
  StyleLine s;
  size_t p = line.find("color:");
  size_t colourAt = p == std::string::npos ? 7 : p + 8;
  s.colour = SwapColourText(From(line, colourAt).substr(0, 6));
  // The family and size stand from column 17 up to the colour's "pt; ".
  size_t length = (p != std::string::npos && p + 1 > 21) ? p + 1 - 21 : 0;
  std::string spec = From(line, 16).substr(0, length);
  for (size_t at = spec.find(StyleSizeStart); at != std::string::npos;
       at = spec.find(StyleSizeStart, at + 1))
    spec.replace(at, StyleSizeStart.size(), "/");
  spec += "/";
  if (line.find("font-weight") != std::string::npos) spec += " Bold";
  if (line.find("font-style") != std::string::npos) spec += " Italic";
  s.fontSpec = spec;
  return s;
}

PageContent ParseAlbumPage(const std::string& text) {
  PageContent page;
  EntryOfLine ofLine;
  ForEachLine(text, [&](const std::string& line) { ReadLine(line, page, ofLine); });
  return page;
}

PageContent ReadAlbumPage(const std::string& path) {
  PageContent unread;
  FILE* in = OpenRegularFile(path);
  if (!in) {
    unread.fault = PageFault::NotRead;
    return unread;
  }
  struct stat st;
  if (fstat(fileno(in), &st) != 0 || st.st_size > MaxPageBytes) {
    fclose(in);
    unread.fault = PageFault::TooLarge;
    return unread;
  }
  std::string text;
  char buffer[65536];
  for (size_t n;
       text.size() <= size_t(MaxPageBytes) && (n = fread(buffer, 1, sizeof buffer, in)) > 0;)
    text.append(buffer, n);
  fclose(in);
  return ParseAlbumPage(text);
}
