// page/links.cpp - file names escaped where a browser would misread them in a link.
#include "page/links.h"

#include "system/text.h"

namespace {

bool HasBlankAtAnEnd(const std::string& name) {
  return !name.empty() && (name.front() == ' ' || name.back() == ' ');
}

// "%" and two hex digits, which a browser and the page reader would take for one byte.
bool HoldsAnEscape(const std::string& name) {
  for (size_t i = 0; i + 2 < name.size(); i++)
    if (name[i] == '%' && HexDigitValue(name[i + 1]) >= 0 && HexDigitValue(name[i + 2]) >= 0)
      return true;
  return false;
}

}  // namespace

std::string LinkOfName(const std::string& name, bool utf8Page) {
  if (!HasBlankAtAnEnd(name) && (!utf8Page || IsUtf8(name)) && !HoldsAnEscape(name)) return name;
  std::string link;
  for (unsigned char c : name) {
    if (c == ' ' || c == '%' || c >= 0x80)
      link += PercentEscape(c);
    else
      link += char(c);
  }
  return link;
}

std::string NameOfLink(const std::string& link) {
  if (link.find('%') == std::string::npos) return link;
  std::string name;
  for (size_t i = 0; i < link.size(); i++) {
    int high = i + 2 < link.size() ? HexDigitValue(link[i + 1]) : -1;
    int low = i + 2 < link.size() ? HexDigitValue(link[i + 2]) : -1;
    if (link[i] == '%' && high >= 0 && low >= 0) {
      name += char(high * 16 + low);
      i += 2;
    } else {
      name += link[i];
    }
  }
  // Escaped by the writer exactly when writing the name again gives this link.
  return LinkOfName(name, true) == link ? name : link;
}
