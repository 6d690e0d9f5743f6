// imaging/captions.h - the caption a picture carries in its own metadata, as photo managers,
// phones and editors write it, read with exiv2 (and libheif for the blocks of a HEIF file).
//
// Operations:
//   ReadPictureCaption(path)      the caption of the picture file at path, UTF-8, one line of
//                                 at most MaxCaptionCharacters; "" when it has none, only a
//                                 camera's or an editor's stock text, or cannot be read
//   CaptionOfBytes(data, size)    the same for a file's bytes held in memory
//   ReadCaptionFields(path)       every field a caption is taken from, decoded to UTF-8 as it
//                                 stands (the caption is the first that CleanCaption keeps)
//   ChooseCaption(fields)         the first field, in the order below, that makes a caption
//   CleanCaption(text)            a field's text as a caption: control characters and line
//                                 breaks as blanks, trimmed, cut at a character; "" for stock
//                                 text
//   IsStockCaption(text)          whether the text is one that cameras and editors write by
//                                 themselves (StockCaptions), or only ASCII punctuation (the
//                                 "????" a failed conversion leaves)
//   StockCaptions()               that table
//
// The fields, first found first: XMP dc:description, IPTC Caption-Abstract (2:120), EXIF
// ImageDescription, a PNG's Description text, EXIF UserComment, then the titles: XMP dc:title,
// IPTC Object Name (2:05). Text is decoded as each standard says: XMP is UTF-8 (x-default of a
// language alternative first); IPTC is UTF-8 under its 1:90 marker and Latin-1 otherwise
// (unless the bytes are valid UTF-8, which Latin-1 text practically never is); EXIF text is
// UTF-8 when valid, else Latin-1; UserComment follows its code prefix (ASCII, UTF-16 in either
// byte order, JIS). A file is read no further than its size; nothing is kept between calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t MaxCaptionCharacters = 2000;

struct CaptionFields {
  std::string xmpDescription;
  std::string iptcCaption;
  std::string exifDescription;
  std::string pngDescription;
  std::string userComment;
  std::string xmpTitle;
  std::string iptcObjectName;
};

std::string ReadPictureCaption(const std::string& path);
std::string CaptionOfBytes(const uint8_t* data, size_t size);
CaptionFields ReadCaptionFields(const std::string& path);
std::string ChooseCaption(const CaptionFields& fields);
std::string CleanCaption(const std::string& text);
bool IsStockCaption(const std::string& text);
std::vector<std::string> StockCaptions();
