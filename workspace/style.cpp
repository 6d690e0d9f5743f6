// workspace/style.cpp - colour texts, font specifications and the page form of editor text.
#include "workspace/style.h"

#include "system/text.h"

namespace {

// Characters 2 and 3 of the text, or only 2 when it has three characters; "" when it has two or
// fewer.
std::string Middle(const std::string& t) { return t.size() > 2 ? t.substr(2, 2) : ""; }
std::string LastTwo(const std::string& t) { return t.substr(t.size() > 2 ? t.size() - 2 : 0); }

// The search resumes after the inserted text, so a replacement that contains `from` (such as "&"
// to "&amp;") is not replaced again.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Matches "<BR>" in any letter case; the length check comes before any character is read.
bool StartsWithBreakTag(const std::string& t, size_t at) {
  static const char tag[] = "<BR>";
  if (t.size() - at < 4) return false;
  for (size_t i = 0; i < 4; i++) {
    if (UpperCaseLetter(t[at + i]) != tag[i]) return false;
  }
  return true;
}

// Hex digits read from the start until another character.
int HexPrefixValue(const std::string& text) {
  // Seven digits at most, so the value stays below 16^7 and fits an int; "1A" gives 26.
  int value = 0;
  // Six digits at most ever reach here from a colour text; the cap keeps longer ones sane.
  for (size_t i = 0; i < text.size() && i < 7 && HexDigitValue(text[i]) >= 0; i++)
    value = value * 16 + HexDigitValue(text[i]);
  return value;
}

}  // namespace

// "112233" becomes "332211", with value 0x332211 = 3351057.
SwappedColour SwapColourText(const std::string& text) {
  SwappedColour s;
  s.text = LastTwo(text) + Middle(text) + text.substr(0, 2);
  s.value = HexPrefixValue(s.text);
  return s;
}

// The unsigned cast keeps the loop ending for negative values; zero gives "0" before padding,
// hence "000000". More than six digits are kept.
std::string ColourTextOfValue(int value) {
  unsigned v = static_cast<unsigned>(value);
  std::string hex;
  do {
    hex.insert(hex.begin(), HexDigitOf(int(v % 16)));
    v /= 16;
  } while (v);
  if (hex.size() < 6) hex.insert(0, 6 - hex.size(), '0');
  return hex;
}

ColourComponents ColourTextComponents(const std::string& text) {
  ColourComponents c;
  c.blue = HexPrefixValue(text.substr(0, 2));
  c.green = HexPrefixValue(Middle(text));
  c.red = HexPrefixValue(LastTwo(text));
  return c;
}

// The line feed is removed first and the carriage return then becomes a blank, so an editor line
// end "\r\n" turns into one blank after the "<BR>" that its "]" becomes.
std::string EditorToPageText(const std::string& text) {
  std::string t = ReplaceAll(text, "\n", "");
  t = ReplaceAll(t, "\r", " ");
  return ReplaceAll(t, "]", "<BR>");
}

std::string PageToEditorText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (StartsWithBreakTag(text, i)) {
      out += "]\r\n";
      i += 4;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// "&" is escaped before "<", so the "&" of an inserted "&lt;" is not escaped again.
std::string PlainToPageText(const std::string& text) {
  std::string escaped = ReplaceAll(text, "&", "&amp;");
  return EditorToPageText(ReplaceAll(escaped, "<", "&lt;"));
}

// "Arial/12/Bold" gives family "Arial", size "12", bold; without a second "/" the size stays
// empty. "Bold" and "Italic" match anywhere, in that letter case only.
PageFont ReadPageFontSpec(const std::string& spec) {
  std::string t = TrimBlanks(spec);
  PageFont f;
  size_t slash = t.find('/');
  if (slash != std::string::npos) {
    f.family = t.substr(0, slash);
    size_t second = t.find('/', slash + 1);
    if (second != std::string::npos) f.size = t.substr(slash + 1, second - slash - 1);
  }
  f.bold = t.find("Bold") != std::string::npos;
  f.italic = t.find("Italic") != std::string::npos;
  return f;
}

// "Arial, x/ 12/" gives face "Arial" and size 12: blanks after the first "/" are skipped, and
// digits are read until another character, the second "/", or once the size reaches 100000.
WindowFont ReadWindowFontSpec(const std::string& spec) {
  WindowFont f;
  size_t comma = spec.find(',');
  if (comma != std::string::npos) f.face = TrimBlanks(spec.substr(0, comma));
  size_t slash = spec.find('/');
  size_t second = slash == std::string::npos ? slash : spec.find('/', slash + 1);
  if (second == std::string::npos) return f;
  size_t i = slash + 1;
  while (i < second && spec[i] == ' ') i++;
  long size = 0;
  for (; i < second && spec[i] >= '0' && spec[i] <= '9' && size < 100000; i++)
    size = size * 10 + (spec[i] - '0');
  f.size = static_cast<int>(size);
  return f;
}
