// imaging/captions.cpp - captions from a picture's EXIF, IPTC and XMP, through exiv2; a HEIF
// file's blocks through libheif, which exiv2 does not read.
#include "imaging/captions.h"

#include <iconv.h>
#include <libheif/heif.h>
#include <sys/stat.h>
#include <exiv2/exiv2.hpp>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>

#include "imaging/codecs.h"
#include "system/files.h"
#include "system/text.h"

namespace {

// The texts cameras and editors write into these fields on their own. An entry ending in "*"
// stands for every text that begins with it. Compared without regard to ASCII letter case,
// runs of blanks as one. Plain characters, with nothing to destroy at exit: a reading thread
// may still be at work while the program ends.
const char* const StockTable[] = {
    "OLYMPUS DIGITAL CAMERA",
    "SONY DSC",
    "KONICA MINOLTA DIGITAL CAMERA",
    "MINOLTA DIGITAL CAMERA",
    "SAMSUNG DIGITAL CAMERA",
    "SAMSUNG CAMERA PICTURES",
    "PENTAX DIGITAL CAMERA",
    "KODAK DIGITAL STILL CAMERA",
    "CASIO DIGITAL CAMERA",
    "SANYO DIGITAL CAMERA",
    "NIKON DIGITAL CAMERA",
    "DIGITAL CAMERA",
    "DIGITAL STILL CAMERA",
    "DSC",
    "DCIM",
    "IMAGE",
    "PICTURE",
    "PHOTO",
    "DEFAULT",
    "UNTITLED",
    "DESCRIPTION",
    "CAPTION",
    "TITLE",
    "APPLEMARK",
    "EXIF_JPEG*",
    "LEAD TECHNOLOGIES*",
    "CREATED WITH GIMP*",
    "CREATED WITH THE GIMP*",
    "CREATOR: GD-JPEG*",
    "PROCESSED WITH VSCO*",
    "MADE WITH PHOTOSCAPE*",
    "JFIF*",
};

// ASCII letters in upper case and runs of blanks as one, for comparing with the table.
std::string StockKey(const std::string& text) {
  std::string key;
  for (char c : text) {
    if (c == ' ' && (key.empty() || key.back() == ' ')) continue;
    key += UpperCaseLetter(c);
  }
  if (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

bool OnlyPunctuation(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80 || std::isalnum(c)) return false;
  return true;
}

// ---- character codings

std::string Latin1ToUtf8(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += char(c);
    } else {
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Text a standard leaves to its writers: UTF-8 when it is valid UTF-8, else Latin-1.
std::string Utf8OrLatin1(const std::string& text) {
  return IsUtf8(text) ? text : Latin1ToUtf8(text);
}

std::string UpToNul(const std::string& text) { return text.substr(0, text.find('\0')); }

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | code >> 6);
    out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += char(0xE0 | code >> 12);
    out += char(0x80 | (code >> 6 & 0x3F));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xF0 | code >> 18);
    out += char(0x80 | (code >> 12 & 0x3F));
    out += char(0x80 | (code >> 6 & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

// UTF-16 up to its first NUL; a byte order mark decides the order, else the EXIF block's.
// A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::string& bytes, bool littleEndian) {
  size_t at = 0;
  if (bytes.size() >= 2) {
    auto b0 = uint8_t(bytes[0]), b1 = uint8_t(bytes[1]);
    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
      littleEndian = b0 == 0xFF;
      at = 2;
    }
  }
  auto unit = [&](size_t i) {
    auto a = uint8_t(bytes[i]), b = uint8_t(bytes[i + 1]);
    return uint32_t(littleEndian ? a | b << 8 : a << 8 | b);
  };
  std::string out;
  for (; at + 1 < bytes.size(); at += 2) {
    uint32_t code = unit(at);
    if (code == 0) break;
    if (code >= 0xD800 && code < 0xDC00 && at + 3 < bytes.size()) {
      uint32_t low = unit(at + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        AppendUtf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
        at += 2;
        continue;
      }
    }
    AppendUtf8(out, code >= 0xD800 && code < 0xE000 ? 0xFFFD : code);
  }
  return out;
}

// Through iconv; "" when the text is not in that coding.
std::string ConvertToUtf8(const std::string& text, const char* coding) {
  iconv_t converter = iconv_open("UTF-8", coding);
  // iconv_open's failure is this one value, by its interface.
  if (converter == iconv_t(-1)) return "";  // NOLINT(performance-no-int-to-ptr)
  std::string out(text.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size(), outLeft = out.size();
  char* to = out.data();
  size_t done = iconv(converter, &in, &inLeft, &to, &outLeft);
  iconv_close(converter);
  if (done == size_t(-1) || inLeft != 0) return "";
  out.resize(out.size() - outLeft);
  return out;
}

// EXIF's "JIS" names JIS X 0208. Writers store it with ISO-2022-JP escapes, as EUC-JP or
// Shift_JIS bytes, or as the bare two-byte codes; each is tried as its bytes allow.
std::string JisToUtf8(const std::string& bytes) {
  std::string text = UpToNul(bytes);
  bool high = false, escape = false, bareCodes = text.size() % 2 == 0;
  for (unsigned char c : text) {
    high = high || c >= 0x80;
    escape = escape || c == 0x1B;
    bareCodes = bareCodes && c >= 0x21 && c <= 0x7E;
  }
  if (escape) return ConvertToUtf8(text, "ISO-2022-JP");
  if (high) {
    std::string euc = ConvertToUtf8(text, "EUC-JP");
    return euc.empty() ? ConvertToUtf8(text, "CP932") : euc;
  }
  if (bareCodes) {
    std::string jis = ConvertToUtf8("\x1B$B" + text + "\x1B(B", "ISO-2022-JP");
    if (!jis.empty()) return jis;
  }
  return text;
}

// UserComment: eight bytes naming the coding, then the text.
std::string DecodeUserComment(const std::string& raw, bool littleEndian) {
  if (raw.size() < 8) return Utf8OrLatin1(UpToNul(raw));
  std::string code = raw.substr(0, 8), text = raw.substr(8);
  if (code == std::string("UNICODE\0", 8)) return Utf16ToUtf8(text, littleEndian);
  if (code == std::string("JIS\0\0\0\0\0", 8)) return JisToUtf8(text);
  return Utf8OrLatin1(UpToNul(text));
}

// ---- the fields

void PrepareExiv2() {
  static std::once_flag ready;
  // Never destroyed, for the same reason as the table above.
  static auto* xmpToolkit = new std::mutex;
  std::call_once(ready, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    // The XMP toolkit is shared by every thread that reads; exiv2 takes this lock around it.
    Exiv2::XmpParser::initialize(
        [](void* mutex, bool lock) {
          auto* m = static_cast<std::mutex*>(mutex);
          if (lock)
            m->lock();
          else
            m->unlock();
        },
        xmpToolkit);
  });
}

// A language alternative's x-default, else its first language; any other value as text.
std::string XmpText(const Exiv2::XmpData& xmp, const char* key) {
  auto found = xmp.findKey(Exiv2::XmpKey(key));
  if (found == xmp.end()) return "";
  if (const auto* alt = dynamic_cast<const Exiv2::LangAltValue*>(&found->value())) {
    auto deflt = alt->value_.find("x-default");
    if (deflt != alt->value_.end() && !deflt->second.empty()) return deflt->second;
    for (const auto& [language, text] : alt->value_)
      if (!text.empty()) return text;
    return "";
  }
  return found->toString();
}

std::string IptcText(const Exiv2::IptcData& iptc, const char* key, bool utf8Marked) {
  auto found = iptc.findKey(Exiv2::IptcKey(key));
  if (found == iptc.end()) return "";
  std::string text = UpToNul(found->toString());
  return utf8Marked ? text : Utf8OrLatin1(text);
}

// 1:90 holding ESC % G declares the record UTF-8.
bool IptcMarkedUtf8(const Exiv2::IptcData& iptc) {
  auto found = iptc.findKey(Exiv2::IptcKey("Iptc.Envelope.CharacterSet"));
  return found != iptc.end() && found->toString().find("\x1B%G") != std::string::npos;
}

void ReadExifFields(const Exiv2::ExifData& exif, bool littleEndian, CaptionFields& fields) {
  auto description = exif.findKey(Exiv2::ExifKey("Exif.Image.ImageDescription"));
  if (description != exif.end())
    fields.exifDescription = Utf8OrLatin1(UpToNul(description->toString()));
  auto comment = exif.findKey(Exiv2::ExifKey("Exif.Photo.UserComment"));
  if (comment != exif.end()) {
    const auto* value = dynamic_cast<const Exiv2::CommentValue*>(&comment->value());
    if (value) fields.userComment = DecodeUserComment(value->value_, littleEndian);
  }
}

void ReadXmpFields(const Exiv2::XmpData& xmp, CaptionFields& fields) {
  fields.xmpDescription = XmpText(xmp, "Xmp.dc.description");
  fields.xmpTitle = XmpText(xmp, "Xmp.dc.title");
}

void ReadIptcFields(const Exiv2::IptcData& iptc, CaptionFields& fields) {
  bool utf8 = IptcMarkedUtf8(iptc);
  fields.iptcCaption = IptcText(iptc, "Iptc.Application2.Caption", utf8);
  fields.iptcObjectName = IptcText(iptc, "Iptc.Application2.ObjectName", utf8);
}

// What exiv2 reads of a JPEG, PNG, WebP or TIFF file (or any other kind it knows).
CaptionFields ReadExiv2Fields(Exiv2::BasicIo::AutoPtr io) {
  CaptionFields fields;
  Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(io);
  if (!image.get()) return fields;
  image->readMetadata();
  ReadExifFields(image->exifData(), image->byteOrder() != Exiv2::bigEndian, fields);
  ReadXmpFields(image->xmpData(), fields);
  ReadIptcFields(image->iptcData(), fields);
  // exiv2 gives a PNG's Description text as the picture's comment; a JPEG's comment segment
  // is not a caption (editors stamp it), so only a PNG's is taken.
  if (image->imageType() == Exiv2::ImageType::png)
    fields.pngDescription = Utf8OrLatin1(image->comment());
  return fields;
}

// ---- HEIF

// One metadata block of the primary picture, never larger than the file.
std::string HeifBlock(const heif_image_handle* handle, heif_item_id id, size_t fileSize) {
  size_t size = heif_image_handle_get_metadata_size(handle, id);
  if (size == 0 || size > fileSize) return "";
  std::string block(size, '\0');
  if (heif_image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok) return "";
  return block;
}

// The EXIF block starts with the offset of its TIFF header; the XMP block is a MIME item of
// type application/rdf+xml.
void ReadHeifBlocks(const heif_image_handle* handle, size_t fileSize, CaptionFields& fields) {
  heif_item_id ids[16];
  int count = heif_image_handle_get_list_of_metadata_block_IDs(handle, nullptr, ids, 16);
  for (int i = 0; i < count; i++) {
    const char* kind = heif_image_handle_get_metadata_type(handle, ids[i]);
    const char* mime = heif_image_handle_get_metadata_content_type(handle, ids[i]);
    std::string type = kind ? kind : "", content = mime ? mime : "";
    if (type == "Exif") {
      std::string block = HeifBlock(handle, ids[i], fileSize);
      if (block.size() < 4) continue;
      uint32_t skip = uint32_t(uint8_t(block[0])) << 24 | uint32_t(uint8_t(block[1])) << 16 |
                      uint32_t(uint8_t(block[2])) << 8 | uint8_t(block[3]);
      if (skip > block.size() - 4) continue;
      Exiv2::ExifData exif;
      const auto* tiff = reinterpret_cast<const Exiv2::byte*>(block.data()) + 4 + skip;
      Exiv2::ByteOrder order =
          Exiv2::ExifParser::decode(exif, tiff, uint32_t(block.size() - 4 - skip));
      ReadExifFields(exif, order != Exiv2::bigEndian, fields);
    } else if (type == "mime" && content == "application/rdf+xml") {
      Exiv2::XmpData xmp;
      if (Exiv2::XmpParser::decode(xmp, UpToNul(HeifBlock(handle, ids[i], fileSize))) == 0)
        ReadXmpFields(xmp, fields);
    }
  }
}

// exiv2 may throw from inside ReadHeifBlocks: libheif's objects are freed however it ends.
using HeifContext = std::unique_ptr<heif_context, void (*)(heif_context*)>;
using HeifHandle = std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)>;

HeifContext NewHeifContext() { return HeifContext(heif_context_alloc(), heif_context_free); }

void ReadHeifContext(heif_context* context, size_t fileSize, CaptionFields& fields) {
  heif_image_handle* primary = nullptr;
  if (heif_context_get_primary_image_handle(context, &primary).code != heif_error_Ok) return;
  HeifHandle handle(primary, heif_image_handle_release);
  ReadHeifBlocks(handle.get(), fileSize, fields);
}

bool IsHeifHead(const uint8_t* head, size_t size) {
  return size >= 12 && std::memcmp(head + 4, "ftyp", 4) == 0;
}

// Every failure of the libraries, whatever it throws, is a picture without a caption.
template <typename Read>
CaptionFields Guarded(Read read) {
  PrepareExiv2();
  try {
    return read();
  } catch (const Exiv2::AnyError&) {
  } catch (const std::exception&) {
  }
  return {};
}

}  // namespace

CaptionFields ReadCaptionFields(const std::string& path) {
  return Guarded([&] {
    CaptionFields fields;
    std::unique_ptr<FILE, int (*)(FILE*)> file(OpenRegularFile(path), std::fclose);
    if (!file) return fields;
    uint8_t head[12];
    size_t got = std::fread(head, 1, sizeof head, file.get());
    struct stat st {};
    if (fstat(fileno(file.get()), &st) != 0) return fields;
    if (IsHeifHead(head, got)) {
      std::rewind(file.get());
      HeifContext context = NewHeifContext();
      if (ParseHeifFile(file.get(), context.get()) == PictureFault::None)
        ReadHeifContext(context.get(), size_t(st.st_size), fields);
      return fields;
    }
    file.reset();
    return ReadExiv2Fields(Exiv2::BasicIo::AutoPtr(new Exiv2::FileIo(path)));
  });
}

std::string ReadPictureCaption(const std::string& path) {
  return ChooseCaption(ReadCaptionFields(path));
}

std::string CaptionOfBytes(const uint8_t* data, size_t size) {
  return ChooseCaption(Guarded([&] {
    CaptionFields fields;
    if (IsHeifHead(data, size)) {
      // Through a stream over the bytes, so that they are bounded as a file is.
      std::unique_ptr<FILE, int (*)(FILE*)> file(fmemopen(const_cast<uint8_t*>(data), size, "rb"),
                                                 std::fclose);
      HeifContext context = NewHeifContext();
      if (file && ParseHeifFile(file.get(), context.get()) == PictureFault::None)
        ReadHeifContext(context.get(), size, fields);
      return fields;
    }
    return ReadExiv2Fields(Exiv2::BasicIo::AutoPtr(new Exiv2::MemIo(data, long(size))));
  }));
}

std::string ChooseCaption(const CaptionFields& fields) {
  for (const std::string* field :
       {&fields.xmpDescription, &fields.iptcCaption, &fields.exifDescription,
        &fields.pngDescription, &fields.userComment, &fields.xmpTitle, &fields.iptcObjectName}) {
    std::string caption = CleanCaption(*field);
    if (!caption.empty()) return caption;
  }
  return "";
}

std::string CleanCaption(const std::string& text) {
  std::string line = OneLine(text);
  for (char& c : line)
    if (uint8_t(c) < 0x20 || c == 0x7F) c = ' ';
  line = TrimBlanks(line);
  if (TextWidth(line) > MaxCaptionCharacters)
    line = TrimBlanks(line.substr(0, ColumnOffset(line, MaxCaptionCharacters)));
  return IsStockCaption(line) ? "" : line;
}

bool IsStockCaption(const std::string& text) {
  std::string key = StockKey(text);
  if (OnlyPunctuation(key)) return true;
  for (std::string_view stock : StockTable) {
    std::string_view start = stock.substr(0, stock.size() - 1);
    if (stock.back() == '*' ? std::string_view(key).substr(0, start.size()) == start : key == stock)
      return true;
  }
  return false;
}

std::vector<std::string> StockCaptions() {
  return std::vector<std::string>(std::begin(StockTable), std::end(StockTable));
}
