// page/markers.h - the fixed pieces of the album page's lines. The writer writes them and the
// reader tells the lines apart by their first MarkerLength characters, so both take them from
// here.
#pragma once
#include <string>

constexpr size_t MarkerLength = 6;

inline const std::string TitleStart = "<TITLE>";
inline const std::string TitleEnd = "</TITLE>";
inline const std::string BackgroundStart = "body {";
inline const std::string BackgroundColourProperty = "background-color";
inline const std::string BackgroundColourStart = "body {" + BackgroundColourProperty + ":#";
inline const std::string BackgroundPictureStart = "body {background-image:url('";
inline const std::string BackgroundPictureEnd = "')}";
inline const std::string StyleFamilyStart = " {font-family: ";  // after the tag: "H1 {fo"
inline const std::string StyleSizeStart = "; font-size: ";
inline const std::string SettingsStart = "<!--A-";
inline const std::string MarkerEnd = "-->";
inline const std::string HeadingStart = "<!--D--><H1>";
inline const std::string HeadingEnd = "</H1>";
inline const std::string PageTextStart = "<!--E--><H2>";
inline const std::string PictureStart = "<!---I";
inline const std::string PictureLinkStart = "--><A href=\"";
inline const std::string CaptionStart = "<!---T";
inline const std::string CaptionTextStart = "--><P>";
inline const std::string CaptionEnd = "</P>";

// The first characters of a line, by which the reader knows it.
inline std::string LineMarker(const std::string& lineStart) {
  return lineStart.substr(0, MarkerLength);
}
