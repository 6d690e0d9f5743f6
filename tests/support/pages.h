// tests/support/pages.h - album page text written out from the page format itself, for the
// tests that compare a saved page byte for byte or start the tool on a page. Built here, not
// by the writer, so that a fault in the writer cannot hide in the expected bytes.
// Every line ends with CR LF, except that "<HEAD>" shares its line with the robots element.
// And what the reader made of a page, as text that a failing comparison shows whole.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "page/reader.h"

namespace testpages {

inline const std::string StartPageText =
    "Welcome to my picture album.<BR><BR>  Last modified: 31st February 2010<BR><BR>  Best "
    "viewed at 1024 x 768";

// The head and the text as a fresh window saves them; settings, background line and page
// text may differ.
inline std::string Head(const std::string& settings = "HYY",
                        const std::string& background = "body {background-color:#000000}",
                        const std::string& pageText = StartPageText) {
  return "<HTML>\r\n"
         "<HEAD><META NAME=\"ROBOTS\" CONTENT=\"NOINDEX, NOFOLLOW\">\r\n"
         "<!--A-" +
         settings +
         "-->\r\n"
         "<TITLE>Picture page</TITLE>\r\n"
         "<STYLE type=\"text/css\">\r\n"
         "H1 {font-family: Arial,sans-serif; font-size: 30pt; color: #000000; font-style: italic; "
         "font-weight: bold;}\r\n"
         "H2 {font-family: Arial,sans-serif; font-size: 14pt; color: #000000;}\r\n"
         "P  {font-family: Arial,sans-serif; font-size: 10pt; color: #000000;}\r\n"
         "H3 {font-family: Arial, sans-serif; font-size: 9; color: #000000}\r\n" +
         background +
         "\r\n"
         "</STYLE>\r\n"
         "</HEAD>\r\n"
         "<!--D--><H1>My pictures!</H1>\r\n"
         "<!--E--><H2>" +
         pageText +
         "\r\n"
         "<BR><BR>\r\n"
         "Click on an image for a larger view.</H2>\r\n"
         "<BR><BR>\r\n";
}

inline const std::string Tail =
    "</TABLE>\r\n"
    "<!--Album page set with Quorel from Marvane Services.-->\r\n"
    "<BR>\r\n"
    "<H3>This page was set using Quorel softare from Marvane Services</H3>\r\n"
    "</BODY>\r\n"
    "</HTML>\r\n";

inline const std::string TailWithoutCredit =
    "</TABLE>\r\n"
    "<!--Album page set with Quorel from Marvane Services.-->\r\n"
    "<BR>\r\n"
    "</BODY>\r\n"
    "</HTML>\r\n";

inline const std::string GridStart = "<TABLE WIDTH=200 CELLSPACING=20 BORDER=0>\r\n<TR>\r\n";
inline const std::string EmptyCell = "<TD>\r\n\r\n</TD>\r\n";
inline const std::string Spacer = "<TR><TD><BR></TD></TR>\r\n";

// The marker index of a 1-based position: two digits up to 99, all digits after.
inline std::string Index(int position) {
  return (position < 10 ? "0" : "") + std::to_string(position);
}

// A picture line, without its line end; height 120 in the grid, 150 one per row.
inline std::string PictureLine(const std::string& index, const std::string& name,
                               int height = 120) {
  return "<!---I" + index + "--><A href=\"" + name + "\" TARGET=\"_blank\"><IMG SRC=\"1" + name +
         "\" HEIGHT=" + std::to_string(height) + " BORDER=0></A>";
}

inline std::string CaptionLine(const std::string& index, const std::string& text) {
  return "<!---T" + index + "--><P>" + text + "</P>";
}

// One thumbnail cell and one caption cell of the grid.
inline std::string GridCell(const std::string& index, const std::string& name) {
  return "<TD>\r\n" + PictureLine(index, name) + "\r\n</TD>\r\n";
}

inline std::string CaptionCell(const std::string& index, const std::string& text) {
  return "<TD>\r\n" + CaptionLine(index, text) + "\r\n</TD>\r\n";
}

// A page of a settings line and, for each picture, its picture line and caption line, with
// the captions as the page carries them (numbered or not, as `settings` says).
inline std::string ListingPage(const std::string& settings,
                               const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string page = "<!--A-" + settings + "-->\r\n";
  int position = 0;
  for (const auto& [name, caption] : entries) {
    ++position;
    page += PictureLine(Index(position), name) + "\r\n" + CaptionLine(Index(position), caption) +
            "\r\n";
  }
  return page;
}

// Every field the page set, one a line in a fixed order, then its entries; the fields it did
// not set are left out, so that a page that sets nothing gives "".
inline std::string Fields(const PageContent& page) {
  std::string out;
  auto line = [&out](const std::string& field, const std::string& value) {
    out += field + ": " + value + "\n";
  };
  auto colour = [](const SwappedColour& c) { return c.text + " " + std::to_string(c.value); };
  auto style = [&](const char* field, const std::optional<StyleLine>& s) {
    if (s) line(field, s->fontSpec + " " + colour(s->colour));
  };
  if (page.fault != PageFault::None)
    line("fault", page.fault == PageFault::NotRead ? "not read" : "too large");
  if (page.title) line("title", *page.title);
  if (page.heading) line("heading", *page.heading);
  if (page.pageText) line("text", *page.pageText);
  style("heading style", page.headingStyle);
  style("text style", page.textStyle);
  style("caption style", page.captionStyle);
  if (const auto& l = page.layout)
    line("layout", std::string(l->grid ? "grid" : "rows") + (l->creditLine ? " credit" : "") +
                       (l->numberedCaptions ? " numbered" : ""));
  if (const auto& b = page.background)
    line("background", std::string(b->picture ? "picture " : "colour ") +
                           (b->pictureName ? "'" + *b->pictureName + "' " : "") +
                           colour(b->colour));
  for (const PictureEntry& entry : page.entries)
    line("entry", entry.fileName + " | " + entry.caption);
  return out;
}

}  // namespace testpages
