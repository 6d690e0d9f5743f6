// page/links.h - a picture's file name as it stands in the page's links, and back.
//
// Operations:
//   LinkOfName(name, utf8Page)  the name as written in href and src: as it is, except blanks
//                               at either end (a browser trims them off a link), a "%" before
//                               two hex digits (a browser reads that as one byte) and, in a
//                               page that declares UTF-8, a name that is not UTF-8: such a
//                               name has its blanks, "%" and bytes beyond ASCII written as %XX
//   NameOfLink(link)            the file name back from what a page links to
//
// A link read back is taken as escaped only when the name it stands for is written as exactly
// that link.
#pragma once
#include <string>

std::string LinkOfName(const std::string& name, bool utf8Page);
std::string NameOfLink(const std::string& link);
