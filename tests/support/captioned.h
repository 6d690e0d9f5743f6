// tests/support/captioned.h - pictures carrying captions in their metadata, written with
// exiv2 (libheif and libwebp for HEIC and WebP, which exiv2 does not write), in every format the
// tool reads. Header only.
#pragma once
#include <zlib.h>
#include <exiv2/exiv2.hpp>

#include <fstream>
#include <string>
#include <vector>

#include "samples/picture_files.h"
#include "tests/support/formats.h"
#include "tests/support/pictures.h"

namespace testcaptions {

inline bool PutBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return bool(out.flush());
}

enum Format { Jpeg, Png, Webp, Tiff, Heic };

// What a fixture carries; exiv2 writes it into the file.
struct Metadata {
  Exiv2::ExifData exif;
  Exiv2::IptcData iptc;
  Exiv2::XmpData xmp;
};

inline void AltText(Exiv2::XmpData& xmp, const char* key,
                    const std::vector<std::string>& languages) {
  Exiv2::LangAltValue value;
  for (const std::string& text : languages) value.read(text);
  xmp.add(Exiv2::XmpKey(key), &value);
}

inline void IptcBytes(Exiv2::IptcData& iptc, const char* key, const std::string& bytes) {
  Exiv2::StringValue value(bytes);
  iptc.add(Exiv2::IptcKey(key), &value);
}

inline void UserComment(Exiv2::ExifData& exif, const std::string& raw,
                        Exiv2::ByteOrder order = Exiv2::littleEndian) {
  Exiv2::CommentValue value;
  value.read(reinterpret_cast<const Exiv2::byte*>(raw.data()), long(raw.size()), order);
  exif.add(Exiv2::ExifKey("Exif.Photo.UserComment"), &value);
}

inline std::string Utf16(const std::u16string& text, bool little, bool mark = false) {
  std::string out;
  auto put = [&](char16_t unit) {
    out += little ? char(unit & 0xFF) : char(unit >> 8);
    out += little ? char(unit >> 8) : char(unit & 0xFF);
  };
  if (mark) put(0xFEFF);
  for (char16_t unit : text) put(unit);
  return out;
}

inline std::string ExifBlock(const Exiv2::ExifData& exif, Exiv2::ByteOrder order) {
  Exiv2::Blob blob;
  Exiv2::ExifParser::encode(blob, order, exif);
  return std::string(blob.begin(), blob.end());
}

inline std::string XmpPacket(const Exiv2::XmpData& xmp) {
  std::string packet;
  Exiv2::XmpParser::encode(packet, xmp);
  return packet;
}

// One PNG chunk, inserted right after the header chunk.
inline void AddPngChunk(const std::string& path, const std::string& type, const std::string& data) {
  const std::vector<uint8_t> file = testformats::FileBytes(path);
  std::string bytes(file.begin(), file.end());
  std::string chunk;
  for (int shift = 24; shift >= 0; shift -= 8) chunk += char(data.size() >> shift);
  std::string body = type + data;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
  chunk += body;
  for (int shift = 24; shift >= 0; shift -= 8) chunk += char(crc >> shift);
  PutBytes(path, bytes.insert(33, chunk));
}

// A small picture of the format with the metadata in it: exiv2 writes JPEG, PNG and TIFF;
// a WebP and a HEIC get their EXIF (big-endian in the HEIC, as some phones write it) and XMP
// blocks from libwebp and libheif.
inline bool WritePicture(Format format, const std::string& path, const Metadata& m) {
  Picture photo = testpictures::MakePhoto(32, 24, 7);
  testformats::Extras extras;
  if (!m.exif.empty())
    extras.exif = ExifBlock(m.exif, format == Heic ? Exiv2::bigEndian : Exiv2::littleEndian);
  if (!m.xmp.empty()) extras.xmp = XmpPacket(m.xmp);
  switch (format) {
    case Webp:
      return testformats::WriteWebpFile(photo, path, extras);
    case Heic:
      return testformats::WriteHeifFile(photo, path, false, extras);
    case Jpeg:
      if (!PutBytes(path, testpictures::JpegBytes(photo, {}))) return false;
      break;
    case Png:
      if (!WritePngFile(photo, path)) return false;
      break;
    case Tiff:
      if (!testformats::WriteTiffFile({photo}, path)) return false;
      break;
  }
  Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
  image->readMetadata();
  if (!m.exif.empty()) {
    Exiv2::ExifData exif = image->exifData();
    for (const Exiv2::Exifdatum& datum : m.exif) exif[datum.key()].setValue(&datum.value());
    image->setExifData(exif);
  }
  image->setIptcData(m.iptc);
  image->setXmpData(m.xmp);
  image->writeMetadata();
  return true;
}

inline const char* Suffix(Format format) {
  switch (format) {
    case Jpeg:
      return ".jpg";
    case Png:
      return ".png";
    case Webp:
      return ".webp";
    case Tiff:
      return ".tif";
    case Heic:
      return ".heic";
  }
  return "";
}

// A folder's worth: each format, several fields and codings, a camera's stock text and a
// picture with no metadata; `caption` is what the album is to show (plain text).
struct CaptionedPicture {
  std::string name;
  Format format;
  Metadata metadata;
  std::string caption;
};

inline std::vector<CaptionedPicture> CaptionedFolder() {
  std::vector<CaptionedPicture> pictures(7);
  pictures[0] = {"a_harbour.jpg", Jpeg, {}, "Harbour at dawn"};
  AltText(pictures[0].metadata.xmp, "Xmp.dc.description",
          {"lang=de-DE Hafen", "lang=x-default Harbour at dawn"});
  pictures[1] = {"b_cafe.png", Png, {}, "Caf\xC3\xA9 & bar <2>"};
  IptcBytes(pictures[1].metadata.iptc, "Iptc.Application2.Caption", "Caf\xE9 & bar <2>");
  pictures[2] = {"c_fjord.heic", Heic, {}, "Fjord \xF0\x9F\x8C\x8A"};
  UserComment(pictures[2].metadata.exif,
              std::string("UNICODE\0", 8) + Utf16(u"Fjord \U0001F30A", false), Exiv2::bigEndian);
  pictures[3] = {"d_olympus.jpg", Jpeg, {}, ""};
  pictures[3].metadata.exif["Exif.Image.ImageDescription"] = "OLYMPUS DIGITAL CAMERA";
  pictures[4] = {"e_bridge.tif", Tiff, {}, "Old bridge"};
  pictures[4].metadata.exif["Exif.Image.ImageDescription"] = "Old bridge";
  pictures[5] = {"f_market.webp", Webp, {}, "\xCE\x91\xCE\xB3\xCE\xBF\xCF\x81\xCE\xAC"};
  AltText(pictures[5].metadata.xmp, "Xmp.dc.title",
          {"lang=x-default \xCE\x91\xCE\xB3\xCE\xBF\xCF\x81\xCE\xAC"});
  pictures[6] = {"g_plain.jpg", Jpeg, {}, ""};
  return pictures;
}

inline bool WriteCaptionedFolder(const std::string& folder) {
  for (const CaptionedPicture& p : CaptionedFolder())
    if (!WritePicture(p.format, folder + p.name, p.metadata)) return false;
  return true;
}

}  // namespace testcaptions
