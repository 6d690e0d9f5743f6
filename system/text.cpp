// system/text.cpp - trimming, UTF-8 widths and cuts, and one case folding for every script.
#include "system/text.h"

namespace {

// Length of the valid UTF-8 sequence at `at` and its code point; 0 when there is none
// (a stray byte, an overlong form, a surrogate, beyond U+10FFFF, or cut short).
size_t DecodeCharacter(const std::string& text, size_t at, char32_t& code) {
  // Bytes are read as unsigned, so lead bytes of 0x80 and above compare as the values the ranges
  // below expect.
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  size_t length;
  char32_t least;
  // 0xC0 and 0xC1 could only start overlong two-byte forms, and leads above 0xF4 only code points
  // beyond U+10FFFF, so both fail here; code starts with the lead's payload bits.
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2, least = 0x80, code = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3, least = 0x800, code = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4, least = 0x10000, code = lead & 0x07;
  else
    return 0;
  // The caller passes at below the size; a sequence cut off by the end of the text fails here
  // before any byte past the end is read.
  if (text.size() - at < length) return 0;
  for (size_t i = 1; i < length; i++) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // least rejects overlong forms: E0 80 80 decodes to 0, below 0x800, and fails.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Writes the shortest form of code, the inverse of DecodeCharacter. It checks nothing; UpperCase
// passes it decoded code points and their table mappings.
void EncodeCharacter(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Unicode's simple upper-case mappings beyond ASCII, as runs: every code point from first to
// last, stepping by stride, maps to itself plus delta. A fixed table, so that the result never
// depends on the locale the tool was started in.
struct UpperCaseRun {
  // first and last bound the run, delta is added to a matching code point, and stride skips code
  // points inside the run, so a stride of 2 maps every other one.
  char32_t first, last;
  int delta, stride;
};
// Runs must stay ascending by first and must not overlap, since UpperCaseCharacter searches them
// by halves. With {0x101, 0x12F, -1, 2}, 0x103 maps to 0x102, while 0x102, inside the span but off
// the stride, stays itself.
const UpperCaseRun UpperCaseRuns[] = {
    {0xB5, 0xB5, 743, 1},       {0xE0, 0xF6, -32, 1},        {0xF8, 0xFE, -32, 1},
    {0xFF, 0xFF, 121, 1},       {0x101, 0x12F, -1, 2},       {0x131, 0x131, -232, 1},
    {0x133, 0x137, -1, 2},      {0x13A, 0x148, -1, 2},       {0x14B, 0x177, -1, 2},
    {0x17A, 0x17E, -1, 2},      {0x17F, 0x17F, -300, 1},     {0x180, 0x180, 195, 1},
    {0x183, 0x185, -1, 2},      {0x188, 0x188, -1, 1},       {0x18C, 0x18C, -1, 1},
    {0x192, 0x192, -1, 1},      {0x195, 0x195, 97, 1},       {0x199, 0x199, -1, 1},
    {0x19A, 0x19A, 163, 1},     {0x19E, 0x19E, 130, 1},      {0x1A1, 0x1A5, -1, 2},
    {0x1A8, 0x1A8, -1, 1},      {0x1AD, 0x1AD, -1, 1},       {0x1B0, 0x1B0, -1, 1},
    {0x1B4, 0x1B6, -1, 2},      {0x1B9, 0x1B9, -1, 1},       {0x1BD, 0x1BD, -1, 1},
    {0x1BF, 0x1BF, 56, 1},      {0x1C5, 0x1C5, -1, 1},       {0x1C6, 0x1C6, -2, 1},
    {0x1C8, 0x1C8, -1, 1},      {0x1C9, 0x1C9, -2, 1},       {0x1CB, 0x1CB, -1, 1},
    {0x1CC, 0x1CC, -2, 1},      {0x1CE, 0x1DC, -1, 2},       {0x1DD, 0x1DD, -79, 1},
    {0x1DF, 0x1EF, -1, 2},      {0x1F2, 0x1F2, -1, 1},       {0x1F3, 0x1F3, -2, 1},
    {0x1F5, 0x1F5, -1, 1},      {0x1F9, 0x21F, -1, 2},       {0x223, 0x233, -1, 2},
    {0x23C, 0x23C, -1, 1},      {0x23F, 0x240, 10815, 1},    {0x242, 0x242, -1, 1},
    {0x247, 0x24F, -1, 2},      {0x250, 0x250, 10783, 1},    {0x251, 0x251, 10780, 1},
    {0x252, 0x252, 10782, 1},   {0x253, 0x253, -210, 1},     {0x254, 0x254, -206, 1},
    {0x256, 0x257, -205, 1},    {0x259, 0x259, -202, 1},     {0x25B, 0x25B, -203, 1},
    {0x25C, 0x25C, 42319, 1},   {0x260, 0x260, -205, 1},     {0x261, 0x261, 42315, 1},
    {0x263, 0x263, -207, 1},    {0x265, 0x265, 42280, 1},    {0x266, 0x266, 42308, 1},
    {0x268, 0x268, -209, 1},    {0x269, 0x269, -211, 1},     {0x26A, 0x26A, 42308, 1},
    {0x26B, 0x26B, 10743, 1},   {0x26C, 0x26C, 42305, 1},    {0x26F, 0x26F, -211, 1},
    {0x271, 0x271, 10749, 1},   {0x272, 0x272, -213, 1},     {0x275, 0x275, -214, 1},
    {0x27D, 0x27D, 10727, 1},   {0x280, 0x280, -218, 1},     {0x282, 0x282, 42307, 1},
    {0x283, 0x283, -218, 1},    {0x287, 0x287, 42282, 1},    {0x288, 0x288, -218, 1},
    {0x289, 0x289, -69, 1},     {0x28A, 0x28B, -217, 1},     {0x28C, 0x28C, -71, 1},
    {0x292, 0x292, -219, 1},    {0x29D, 0x29D, 42261, 1},    {0x29E, 0x29E, 42258, 1},
    {0x345, 0x345, 84, 1},      {0x371, 0x373, -1, 2},       {0x377, 0x377, -1, 1},
    {0x37B, 0x37D, 130, 1},     {0x3AC, 0x3AC, -38, 1},      {0x3AD, 0x3AF, -37, 1},
    {0x3B1, 0x3C1, -32, 1},     {0x3C2, 0x3C2, -31, 1},      {0x3C3, 0x3CB, -32, 1},
    {0x3CC, 0x3CC, -64, 1},     {0x3CD, 0x3CE, -63, 1},      {0x3D0, 0x3D0, -62, 1},
    {0x3D1, 0x3D1, -57, 1},     {0x3D5, 0x3D5, -47, 1},      {0x3D6, 0x3D6, -54, 1},
    {0x3D7, 0x3D7, -8, 1},      {0x3D9, 0x3EF, -1, 2},       {0x3F0, 0x3F0, -86, 1},
    {0x3F1, 0x3F1, -80, 1},     {0x3F2, 0x3F2, 7, 1},        {0x3F3, 0x3F3, -116, 1},
    {0x3F5, 0x3F5, -96, 1},     {0x3F8, 0x3F8, -1, 1},       {0x3FB, 0x3FB, -1, 1},
    {0x430, 0x44F, -32, 1},     {0x450, 0x45F, -80, 1},      {0x461, 0x481, -1, 2},
    {0x48B, 0x4BF, -1, 2},      {0x4C2, 0x4CE, -1, 2},       {0x4CF, 0x4CF, -15, 1},
    {0x4D1, 0x52F, -1, 2},      {0x561, 0x586, -48, 1},      {0x10D0, 0x10FA, 3008, 1},
    {0x10FD, 0x10FF, 3008, 1},  {0x13F8, 0x13FD, -8, 1},     {0x1C80, 0x1C80, -6254, 1},
    {0x1C81, 0x1C81, -6253, 1}, {0x1C82, 0x1C82, -6244, 1},  {0x1C83, 0x1C84, -6242, 1},
    {0x1C85, 0x1C85, -6243, 1}, {0x1C86, 0x1C86, -6236, 1},  {0x1C87, 0x1C87, -6181, 1},
    {0x1C88, 0x1C88, 35266, 1}, {0x1D79, 0x1D79, 35332, 1},  {0x1D7D, 0x1D7D, 3814, 1},
    {0x1D8E, 0x1D8E, 35384, 1}, {0x1E01, 0x1E95, -1, 2},     {0x1E9B, 0x1E9B, -59, 1},
    {0x1EA1, 0x1EFF, -1, 2},    {0x1F00, 0x1F07, 8, 1},      {0x1F10, 0x1F15, 8, 1},
    {0x1F20, 0x1F27, 8, 1},     {0x1F30, 0x1F37, 8, 1},      {0x1F40, 0x1F45, 8, 1},
    {0x1F51, 0x1F57, 8, 2},     {0x1F60, 0x1F67, 8, 1},      {0x1F70, 0x1F71, 74, 1},
    {0x1F72, 0x1F75, 86, 1},    {0x1F76, 0x1F77, 100, 1},    {0x1F78, 0x1F79, 128, 1},
    {0x1F7A, 0x1F7B, 112, 1},   {0x1F7C, 0x1F7D, 126, 1},    {0x1FB0, 0x1FB1, 8, 1},
    {0x1FBE, 0x1FBE, -7205, 1}, {0x1FD0, 0x1FD1, 8, 1},      {0x1FE0, 0x1FE1, 8, 1},
    {0x1FE5, 0x1FE5, 7, 1},     {0x214E, 0x214E, -28, 1},    {0x2170, 0x217F, -16, 1},
    {0x2184, 0x2184, -1, 1},    {0x24D0, 0x24E9, -26, 1},    {0x2C30, 0x2C5F, -48, 1},
    {0x2C61, 0x2C61, -1, 1},    {0x2C65, 0x2C65, -10795, 1}, {0x2C66, 0x2C66, -10792, 1},
    {0x2C68, 0x2C6C, -1, 2},    {0x2C73, 0x2C73, -1, 1},     {0x2C76, 0x2C76, -1, 1},
    {0x2C81, 0x2CE3, -1, 2},    {0x2CEC, 0x2CEE, -1, 2},     {0x2CF3, 0x2CF3, -1, 1},
    {0x2D00, 0x2D25, -7264, 1}, {0x2D27, 0x2D27, -7264, 1},  {0x2D2D, 0x2D2D, -7264, 1},
    {0xA641, 0xA66D, -1, 2},    {0xA681, 0xA69B, -1, 2},     {0xA723, 0xA72F, -1, 2},
    {0xA733, 0xA76F, -1, 2},    {0xA77A, 0xA77C, -1, 2},     {0xA77F, 0xA787, -1, 2},
    {0xA78C, 0xA78C, -1, 1},    {0xA791, 0xA793, -1, 2},     {0xA794, 0xA794, 48, 1},
    {0xA797, 0xA7A9, -1, 2},    {0xA7B5, 0xA7C3, -1, 2},     {0xA7C8, 0xA7CA, -1, 2},
    {0xA7D1, 0xA7D1, -1, 1},    {0xA7D7, 0xA7D9, -1, 2},     {0xA7F6, 0xA7F6, -1, 1},
    {0xAB53, 0xAB53, -928, 1},  {0xAB70, 0xABBF, -38864, 1}, {0xFF41, 0xFF5A, -32, 1},
    {0x10428, 0x1044F, -40, 1}, {0x104D8, 0x104FB, -40, 1},  {0x10597, 0x105A1, -39, 1},
    {0x105A3, 0x105B1, -39, 1}, {0x105B3, 0x105B9, -39, 1},  {0x105BB, 0x105BC, -39, 1},
    {0x10CC0, 0x10CF2, -64, 1}, {0x118C0, 0x118DF, -32, 1},  {0x16E60, 0x16E7F, -32, 1},
    {0x1E922, 0x1E943, -34, 1},

};

char32_t UpperCaseCharacter(char32_t code) {
  // ASCII bypasses the table, so only a to z change there, just as in UpperCase's byte-wise path.
  if (code < 0x80) return static_cast<char32_t>(UpperCaseLetter(static_cast<char>(code)));
  size_t low = 0, high = sizeof UpperCaseRuns / sizeof UpperCaseRuns[0];
  while (low < high) {
    size_t mid = (low + high) / 2;
    const UpperCaseRun& run = UpperCaseRuns[mid];
    // Binary search: a code below the run looks left, above it looks right; a code between runs or
    // off a run's stride maps to itself.
    if (code < run.first)
      high = mid;
    else if (code > run.last)
      low = mid + 1;
    else
      return (code - run.first) % run.stride == 0 ? char32_t(int(code) + run.delta) : code;
  }
  return code;
}

// The byte where the first `characters` characters of UTF-8 text end.
size_t CharacterEnd(const std::string& text, size_t characters) {
  // Callers pass only text that IsUtf8 accepts; a byte DecodeCharacter rejects would give length 0
  // and leave at in place. The loop also stops early at the end of the text.
  size_t at = 0;
  char32_t code;
  for (size_t n = 0; n < characters && at < text.size(); n++) at += DecodeCharacter(text, at, code);
  return at;
}

}  // namespace

// Only spaces count as blanks, not tabs or line breaks; empty or all-space text gives "".
std::string TrimBlanks(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string OneLine(const std::string& text) {
  std::string line;
  // The two separators are looked for only when the whole text is valid UTF-8; in any other text
  // their bytes pass through unchanged.
  bool utf8 = IsUtf8(text);
  for (size_t i = 0; i < text.size(); i++) {
    // CR LF is one break: skipping the CR leaves the LF to become a single space. So "a\r\nb"
    // gives "a b", while "a\n\nb" gives two spaces.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') i++;
    if (text[i] == '\r' || text[i] == '\n') {
      line += ' ';
    } else if (utf8 && text.compare(i, 2, "\xE2\x80") == 0 && i + 2 < text.size() &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      line += ' ';  // the line and paragraph separators
      i += 2;
    } else {
      line += text[i];
    }
  }
  return line;
}

bool IsUtf8(const std::string& text) {
  char32_t code;
  for (size_t at = 0, n; at < text.size(); at += n)
    if ((n = DecodeCharacter(text, at, code)) == 0) return false;
  return true;
}

size_t TextWidth(const std::string& text) {
  // One column per character, counted as the bytes that are not continuation bytes (10xxxxxx):
  // "é!" is three bytes, width 2. Text that is not UTF-8 counts one column per byte.
  if (!IsUtf8(text)) return text.size();
  size_t width = 0;
  for (unsigned char c : text) width += (c & 0xC0) != 0x80;
  return width;
}

std::string FitText(const std::string& text, size_t width) {
  size_t have = TextWidth(text);
  // Shorter text is padded with spaces and longer text cut at width characters, so the result
  // always has width columns by TextWidth's count.
  if (have < width) return text + std::string(width - have, ' ');
  return text.substr(0, IsUtf8(text) ? CharacterEnd(text, width) : width);
}

std::string CutUtf8(const std::string& text, size_t most) {
  if (text.size() <= most) return text;
  // Backs off continuation bytes at the cut so no character is split: for "aé" (61 C3 A9) and most
  // 2, text[2] is A9, so end moves to 1 and "a" comes back.
  size_t end = most;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end--;
  return text.substr(0, end);
}

std::string LastCharacters(const std::string& text, size_t n) {
  size_t width = TextWidth(text);
  if (width <= n) return text;
  // Skips the first width - n characters, or bytes for text that is not UTF-8: with width 5 and n
  // 2 the last two characters remain.
  return text.substr(IsUtf8(text) ? CharacterEnd(text, width - n) : text.size() - n);
}

size_t ColumnOffset(const std::string& text, size_t columns) {
  size_t at = 0;
  char32_t code;
  for (size_t n = 0; n < columns && at < text.size(); n++) {
    size_t length = DecodeCharacter(text, at, code);
    // Invalid UTF-8 falls back to one column per byte, with the column count capped at the text's
    // length.
    if (length == 0) return columns < text.size() ? columns : text.size();
    at += length;
  }
  return at;
}

std::vector<std::string> SplitCharacters(const std::string& text) {
  std::vector<std::string> pieces;
  bool utf8 = IsUtf8(text);
  char32_t code;
  for (size_t at = 0, n; at < text.size(); at += n) {
    // Non-UTF-8 text splits byte by byte, so MatchFrom's "?" takes one whole character in valid
    // names and one byte otherwise.
    n = utf8 ? DecodeCharacter(text, at, code) : 1;
    pieces.push_back(text.substr(at, n));
  }
  return pieces;
}

char UpperCaseLetter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCase(std::string text) {
  // Text that is not valid UTF-8 only has its ASCII letters raised, so its length stays the same
  // and undecodable bytes are kept as they are.
  if (!IsUtf8(text)) {
    for (char& c : text) c = UpperCaseLetter(c);
    return text;
  }
  std::string upper;
  upper.reserve(text.size());
  char32_t code;
  // The length can change: 0x131 with delta -232 becomes 0x49, two bytes becoming one.
  for (size_t at = 0, n; at < text.size(); at += n) {
    n = DecodeCharacter(text, at, code);
    EncodeCharacter(UpperCaseCharacter(code), upper);
  }
  return upper;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  // True for names that differ only in letter case, even when the two strings differ in byte
  // length.
  return UpperCase(a) == UpperCase(b);
}

// -1 for anything but a hexadecimal digit; both letter cases are accepted.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// value & 15 keeps the index inside the 16 digits, which are written in upper case.
char HexDigitOf(int value) { return "0123456789ABCDEF"[value & 15]; }

std::string PercentEscape(unsigned char byte) {
  // High nibble first: byte 0xE9 gives "%E9".
  return {'%', HexDigitOf(byte >> 4), HexDigitOf(byte & 15)};
}
