// page/reader.h - an album page read back: its settings, pictures and captions as data.
//
// Operations:
//   ReadAlbumPage(path)        what the page at the path holds; fault NotRead when there is no
//                              regular file to read, TooLarge for one over 64 MB (no album page
//                              is that large), and then nothing else
//   ParseAlbumPage(text)       what a page's text holds, line by line: each field that a line
//                              of the page sets, and every picture the page lists with its
//                              caption; a line the reader does not know changes nothing
//   ReadStyleLine(line)        font specification and colour of one style line
//
// Nothing here touches a window: the main window applies what was read (ui/commands.h).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "workspace/style.h"
#include "workspace/workspace.h"

struct StyleLine {
  std::string fontSpec;
  SwappedColour colour;
};

// The settings line: the layout letter, the credit letter and the numbering letter.
struct PageLayout {
  bool grid = true;  // false: one picture a row
  bool creditLine = true;
  bool numberedCaptions = true;
};

// What the background lines set, each in turn: the colour field after the last of them (a
// colour, or "-" after a picture), and the library picture the last picture line named,
// which a later colour line leaves chosen in the background list.
struct PageBackground {
  bool picture = false;  // the last line named a picture
  SwappedColour colour;
  std::optional<std::string> pictureName;  // "" when the page named no bare file name
};

enum class PageFault { None, NotRead, TooLarge };

// Each field is there when a line of the page set it; the window keeps its own value for the
// others.
struct PageContent {
  PageFault fault = PageFault::None;
  std::optional<std::string> title, heading;
  std::optional<std::string> pageText;  // in editor form
  std::optional<StyleLine> headingStyle, textStyle, captionStyle;
  std::optional<PageLayout> layout;
  std::optional<PageBackground> background;
  std::vector<PictureEntry> entries;
};

PageContent ReadAlbumPage(const std::string& path);
PageContent ParseAlbumPage(const std::string& text);
StyleLine ReadStyleLine(const std::string& line);
