// system/text.h - text helpers shared by every layer. Letter case is folded for ASCII letters
// only, here and nowhere else.
//
// Operations:
//   TrimBlanks(text)          removes blanks (character 32 only) at both ends
//   FitText(text, width)      pads with blanks on the right or cuts to width
//   UpperCaseLetter(c)        an ASCII letter in upper case, any other byte as it is
//   UpperCase(text)           every ASCII letter in upper case
//   SameIgnoringCase(a, b)    equal but for the case of ASCII letters
#pragma once
#include <string>

std::string TrimBlanks(const std::string& text);
std::string FitText(const std::string& text, size_t width);
char UpperCaseLetter(char c);
std::string UpperCase(std::string text);
bool SameIgnoringCase(const std::string& a, const std::string& b);
