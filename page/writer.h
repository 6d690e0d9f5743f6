// page/writer.h - writing the album page from the album's settings.
//
// Operations:
//   FolderHasThumbnails(folder)   a file named like a thumbnail ("1*.jpg", any case) is there
//   PageFileName(field)           the page's file name for a web page field: the text before
//                                 its first ".", then ".html"
//   SaveAlbumPage(settings)       Save: SavePage with the caption cells of the run, carried
//                                 from one save to the next
//   AssemblePage(settings, cells) the page's text and what to do with the background, from the
//                                 settings alone; the caption cells carry over to the next save
//   SavePage(settings, cells)     the page and the background copy written into the album
//                                 folder, without a message
//   ResetCaptionSlots()           the cells as the tool starts with them (empty)
//
// The page doubles as the album's only store of settings: marker comments carry the layout,
// the picture order and the captions back to the page reader.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "system/files.h"
#include "workspace/workspace.h"

// Everything a page is made of, taken from the window and the workspace when Save starts.
struct PageSettings {
  std::string albumFolder;  // ends with its separator
  std::string libraryFolder;
  std::string startingFileName;    // the page the album was read from, if any
  std::string backgroundCopyPath;  // the copy an earlier page named; "" for none
  std::string pageName;            // base name + ".html"
  bool grid = true;                // four thumbnails a row; false: one picture a row
  bool creditLine = true;
  bool numberedCaptions = true;
  std::string title;
  std::string heading;
  std::string pageText;                                  // in editor form
  std::string headingFont, textFont, captionFont;        // font button texts
  std::string headingColour, textColour, captionColour;  // colour field texts
  std::string backgroundColour;                          // "-" when a library picture is chosen
  std::string backgroundName;                            // the background list's text
  std::vector<PictureEntry> entries;
};

// Caption cells of the grid row being written; "}" marks a slot with nothing waiting.
using CaptionSlots = std::array<std::string, 4>;

// What Save does to the background: decided while the page is assembled, carried out on the
// files only once the page is written.
struct BackgroundPlan {
  std::string line;
  std::string deletePath;  // the copy an earlier page named
  std::string copyName;    // the library picture to copy beside the page
  std::string clashName;   // the library picture not copied: another album file has its name
};

struct AssembledPage {
  std::string text;
  BackgroundPlan background;
};

struct SavedPage {
  std::string path;
  FileFault fault = FileFault::None;  // of the page itself
  std::string clashName;              // a background picture not copied, "" when none
};

bool FolderHasThumbnails(const std::string& folder);
std::string PageFileName(const std::string& field);
SavedPage SaveAlbumPage(const PageSettings& settings);
AssembledPage AssemblePage(const PageSettings& settings, CaptionSlots& cells);
SavedPage SavePage(const PageSettings& settings, CaptionSlots& cells);
void ResetCaptionSlots();
