// system/text.h - text helpers shared by every layer. Text is taken as UTF-8 when it is valid
// UTF-8, and byte by byte otherwise: widths, cuts and letter case follow that one rule, here
// and nowhere else.
//
// Operations:
//   TrimBlanks(text)            removes blanks (character 32 only) at both ends
//   OneLine(text)               every line break (CR LF, CR, LF, U+2028, U+2029) one blank
//   IsUtf8(text)                valid UTF-8 (ASCII included)
//   TextWidth(text)             characters of UTF-8 text, bytes of any other text
//   FitText(text, width)        pads with blanks on the right or cuts to width, never inside
//                               a character
//   CutUtf8(text, most)         the first `most` bytes (all of a shorter text), fewer rather
//                               than a UTF-8 sequence cut in two
//   LastCharacters(text, n)     the last n characters (all of a shorter text)
//   ColumnOffset(text, columns) the byte where the given number of leading columns ends: by
//                               characters while they are valid UTF-8, by bytes otherwise
//   SplitCharacters(text)       one piece per character (per byte for text that is not UTF-8)
//   UpperCaseLetter(c)          an ASCII letter in upper case, any other byte as it is
//   UpperCase(text)             every letter in upper case: ASCII letters always, the letters
//                               of every script in UTF-8 text
//   SameIgnoringCase(a, b)      equal but for the case of letters
//   HexDigitValue(c)            0 to 15 for a hex digit in either case, -1 for any other byte
//   HexDigitOf(value)           the upper-case hex digit of 0 to 15
//   PercentEscape(byte)         "%" and the byte's two upper-case hex digits, as in a URL
#pragma once
#include <string>
#include <vector>

std::string TrimBlanks(const std::string& text);
std::string OneLine(const std::string& text);
bool IsUtf8(const std::string& text);
size_t TextWidth(const std::string& text);
std::string FitText(const std::string& text, size_t width);
std::string CutUtf8(const std::string& text, size_t most);
std::string LastCharacters(const std::string& text, size_t n);
size_t ColumnOffset(const std::string& text, size_t columns);
std::vector<std::string> SplitCharacters(const std::string& text);
char UpperCaseLetter(char c);
std::string UpperCase(std::string text);
bool SameIgnoringCase(const std::string& a, const std::string& b);
int HexDigitValue(char c);
char HexDigitOf(int value);
std::string PercentEscape(unsigned char byte);
