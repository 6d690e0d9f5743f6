// Captions read from pictures' own metadata: every field photo tools write, in every format the
// tool reads, in every character coding, with the stock texts of cameras and editors left out.
// The fixtures are written in the test (tests/support/captioned.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "imaging/captions.h"
#include "system/text.h"
#include "tests/support/captioned.h"
#include "tests/support/fixtures.h"

namespace {

using namespace testcaptions;
using Fill = std::function<void(Metadata&)>;

// One parameter of PictureCaptionsTest: what labels failures, fill writes the metadata that
// WritePicture stores in a picture of the given format, and caption is the text both readers must
// return, empty where none should be found.
struct Case {
  const char* what;
  Format format;
  Fill fill;
  std::string caption;
};

const std::string Greek =
    "\xCE\x9B\xCE\xAF\xCE\xBC\xCE\xBD\xCE\xB7 \xCF\x84\xCE\xB7\xCF\x82 "
    "\xCE\xA1\xCF\x8C\xCE\xB4\xCE\xBF\xCF\x85";        // Λίμνη της Ρόδου
const std::string Wave = "\xF0\x9F\x8C\x8A";           // 🌊, beyond UTF-16's plane
const std::string Nihon = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本

// For each of the five formats there are four cases every format takes, then two IPTC cases for
// JPEG, PNG and TIFF only, so 5 × 4 + 3 × 2 = 26 cases.
std::vector<Case> FieldCases() {
  std::vector<Case> cases;
  for (Format f : {Jpeg, Png, Webp, Tiff, Heic}) {
    cases.push_back({"XMP description, x-default among languages", f,
                     [](Metadata& m) {
                       // The x-default entry comes second, so the reader must choose it by its
                       // language tag rather than by its place.
                       AltText(
                           m.xmp, "Xmp.dc.description",
                           {"lang=de-DE Hafen im Morgenlicht", "lang=x-default Harbour at dawn"});
                     },
                     "Harbour at dawn"});
    cases.push_back({"EXIF ImageDescription", f,
                     [](Metadata& m) {
                       // The literal is split because a hex escape takes every hex digit after it;
                       // written as one string, the e would join the escape.
                       m.exif["Exif.Image.ImageDescription"] =
                           "Stra\xC3\x9F"
                           "e am Markt";
                     },
                     "Stra\xC3\x9F"
                     "e am Markt"});
    cases.push_back(
        {"EXIF UserComment in UTF-16 with a character beyond its plane", f,
         [f](Metadata& m) {
           // The Utf16 flag and the byte order given to UserComment both switch on HEIC, so the
           // UTF-16 text always matches its EXIF block's byte order and the reader must follow
           // that block's order.
           UserComment(m.exif, std::string("UNICODE\0", 8) + Utf16(u"Fjord \U0001F30A", f != Heic),
                       f == Heic ? Exiv2::bigEndian : Exiv2::littleEndian);
         },
         "Fjord " + Wave});
    cases.push_back(
        {"XMP title alone", f,
         [](Metadata& m) { AltText(m.xmp, "Xmp.dc.title", {"lang=x-default Old town"}); },
         "Old town"});
    // The two IPTC cases below therefore run for JPEG, PNG and TIFF alone.
    if (f == Heic || f == Webp) continue;  // neither carries IPTC
    cases.push_back(
        {"IPTC Caption-Abstract in Latin-1, without the UTF-8 marker", f,
         [](Metadata& m) { IptcBytes(m.iptc, "Iptc.Application2.Caption", "Caf\xE9 de la Paix"); },
         "Caf\xC3\xA9 de la Paix"});
    // Unlike the Latin-1 case above, these bytes are taken as UTF-8 because the envelope's
    // character set record, written first, declares it.
    cases.push_back({"IPTC Object Name in UTF-8 under its marker", f,
                     [](Metadata& m) {
                       IptcBytes(m.iptc, "Iptc.Envelope.CharacterSet", "\x1B%G");
                       IptcBytes(m.iptc, "Iptc.Application2.ObjectName", Greek);
                     },
                     Greek});
  }
  return cases;
}

// The choice among fields, and the codings, on JPEG alone: the format does not take part.
std::vector<Case> ChoiceCases() {
  // The expected captions rank XMP above IPTC above EXIF, and a description above a title; stock
  // and blank texts count as absent, so a lower-ranked field takes their place.
  return {
      {"a description wins over a title", Jpeg,
       [](Metadata& m) {
         AltText(m.xmp, "Xmp.dc.title", {"lang=x-default IMG_2231"});
         m.exif["Exif.Image.ImageDescription"] = "Grandmother's garden";
       },
       "Grandmother's garden"},
      {"the same caption in three places is read once", Jpeg,
       [](Metadata& m) {
         AltText(m.xmp, "Xmp.dc.description", {"lang=x-default Bridge in fog"});
         IptcBytes(m.iptc, "Iptc.Application2.Caption", "Bridge in fog");
         m.exif["Exif.Image.ImageDescription"] = "Bridge in fog";
       },
       "Bridge in fog"},
      {"XMP over an EXIF and an IPTC copy out of step", Jpeg,
       [](Metadata& m) {
         AltText(m.xmp, "Xmp.dc.description", {"lang=x-default Bridge in the sun"});
         IptcBytes(m.iptc, "Iptc.Application2.Caption", "Bridge in fog");
         m.exif["Exif.Image.ImageDescription"] = "Bridge in fog";
       },
       "Bridge in the sun"},
      {"IPTC over EXIF", Jpeg,
       [](Metadata& m) {
         IptcBytes(m.iptc, "Iptc.Application2.Caption", "From the tower");
         m.exif["Exif.Image.ImageDescription"] = "From the roof";
       },
       "From the tower"},
      {"a camera's stock description gives way to the title", Jpeg,
       [](Metadata& m) {
         // The trailing blanks are padding in the field; they must not stop the match against the
         // stock text.
         m.exif["Exif.Image.ImageDescription"] = "OLYMPUS DIGITAL CAMERA         ";
         IptcBytes(m.iptc, "Iptc.Application2.ObjectName", "Lake Bled");
       },
       "Lake Bled"},
      {"stock texts and blanks alone give no caption", Jpeg,
       [](Metadata& m) {
         m.exif["Exif.Image.ImageDescription"] = "SONY DSC";
         // Eight bytes name the coding, as EXIF's UserComment requires; after them come only
         // blanks and NULs, 16 bytes in all.
         UserComment(m.exif, std::string("ASCII\0\0\0     \0\0\0", 16));
         AltText(m.xmp, "Xmp.dc.title", {"lang=x-default Exif_JPEG_PICTURE"});
       },
       ""},
      {"a UserComment of NULs under no coding", Jpeg,
       [](Metadata& m) { UserComment(m.exif, std::string(24, '\0')); }, ""},
      {"EXIF ImageDescription in Latin-1", Jpeg,
       [](Metadata& m) { m.exif["Exif.Image.ImageDescription"] = "Gar\xE7on \xE0 V\xE9lo"; },
       "Gar\xC3\xA7on \xC3\xA0 V\xC3\xA9lo"},
      {"UserComment in ASCII", Jpeg,
       [](Metadata& m) { UserComment(m.exif, std::string("ASCII\0\0\0Sunset\0", 15)); }, "Sunset"},
      {"UserComment in big-endian UTF-16 with its byte order mark", Jpeg,
       [](Metadata& m) {
         // The text is big-endian UTF-16 behind a byte order mark; the expected caption shows the
         // mark is consumed and never appears as a character.
         UserComment(m.exif, std::string("UNICODE\0", 8) + Utf16(u"\u65E5\u672C", false, true));
       },
       Nihon},
      {"UserComment in JIS with ISO-2022-JP escapes", Jpeg,
       [](Metadata& m) {
         // The JIS coding is tested twice: here with escape sequences switching into and out of a
         // double-byte set, and with bare high-bit bytes below; both must yield the same text.
         UserComment(m.exif, std::string("JIS\0\0\0\0\0", 8) + "\x1B$BF|K\\\x1B(B");
       },
       Nihon},
      {"UserComment in JIS as EUC-JP bytes", Jpeg,
       [](Metadata& m) {
         UserComment(m.exif, std::string("JIS\0\0\0\0\0", 8) + "\xC6\xFC\xCB\xDC");
       },
       Nihon},
      {"XMP language alternative without x-default: its first language", Jpeg,
       [](Metadata& m) { AltText(m.xmp, "Xmp.dc.description", {"lang=fr-FR Le port"}); },
       "Le port"},
      {"line breaks become blanks, the ends trimmed", Jpeg,
       [](Metadata& m) {
         // Leading and trailing blanks, a CR LF pair and a tab: each break or tab becomes one
         // blank and the ends are trimmed.
         AltText(m.xmp, "Xmp.dc.description", {"lang=x-default   First line\r\nsecond\tline  "});
       },
       "First line second line"},
  };
}

// The fixture gives each parameter its own TempFolder, so every case writes its picture into a
// fresh folder.
class PictureCaptionsTest : public ::testing::TestWithParam<Case> {
 protected:
  TempFolder folder;
};

TEST_P(PictureCaptionsTest, ReadsTheCaptionPhotoToolsWrote) {
  const Case& c = GetParam();
  Metadata m;
  c.fill(m);
  std::string path = folder / (std::string("picture") + Suffix(c.format));
  ASSERT_TRUE(WritePicture(c.format, path, m)) << c.what;
  // The caption is read once by path and once from the file's bytes in memory; both must equal the
  // expected text, so the two entry points cannot drift apart.
  EXPECT_EQ(ReadPictureCaption(path), c.caption) << c.what << " in " << Suffix(c.format);
  std::string bytes = ReadBytes(path);
  EXPECT_EQ(CaptionOfBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), c.caption)
      << c.what << " in " << Suffix(c.format) << ", from memory";
}

// Both suites run the same test over their own lists; the Fields and Choice prefixes tell them
// apart in test names.
INSTANTIATE_TEST_SUITE_P(Fields, PictureCaptionsTest, ::testing::ValuesIn(FieldCases()));
INSTANTIATE_TEST_SUITE_P(Choice, PictureCaptionsTest, ::testing::ValuesIn(ChoiceCases()));

// PNG's own places, which exiv2 does not write: an eXIf chunk, and a tEXt Description.
TEST(PngCaptionsTest, ReadsExifChunkAndDescriptionText) {
  TempFolder folder;
  std::string path = folder / "scan.png";
  ASSERT_TRUE(WritePngFile(testpictures::MakePhoto(32, 24, 3), path));
  Exiv2::ExifData exif;
  exif["Exif.Image.ImageDescription"] = "Wedding, 1962";
  // The big-endian EXIF block goes in as a raw chunk added after the file is written.
  AddPngChunk(path, "eXIf", ExifBlock(exif, Exiv2::bigEndian));
  EXPECT_EQ(ReadPictureCaption(path), "Wedding, 1962");

  std::string text = folder / "text.png";
  ASSERT_TRUE(WritePngFile(testpictures::MakePhoto(32, 24, 3), text));
  // The keyword and its text are separated by a NUL; tEXt text is Latin-1, so the expected caption
  // is the same text in UTF-8.
  AddPngChunk(text, "tEXt", std::string("Description\0Caf\xE9 terrace", 25));
  EXPECT_EQ(ReadPictureCaption(text), "Caf\xC3\xA9 terrace");
}

// Damaged, cut or foreign files give no caption and never throw.
TEST(PictureCaptionsLimitsTest, DamagedFilesGiveNoCaption) {
  TempFolder folder;
  Metadata m;
  AltText(m.xmp, "Xmp.dc.description", {"lang=x-default Harbour"});
  m.exif["Exif.Image.ImageDescription"] = "Harbour";
  // Each format is first written whole with the same caption in both XMP and EXIF.
  for (Format f : {Jpeg, Png, Webp, Tiff, Heic}) {
    std::string path = folder / (std::string("whole") + Suffix(f));
    ASSERT_TRUE(WritePicture(f, path, m));
    std::string bytes = ReadBytes(path);
    // Cuts at nothing, inside the first bytes, and a third and half through the file; each may
    // lose the caption but must never give a partial or garbled one, and an exception would fail
    // the test.
    for (size_t cut : {size_t(0), size_t(5), size_t(13), bytes.size() / 3, bytes.size() / 2}) {
      std::string part = bytes.substr(0, cut);
      std::string caption =
          CaptionOfBytes(reinterpret_cast<const uint8_t*>(part.data()), part.size());
      EXPECT_TRUE(caption.empty() || caption == "Harbour") << Suffix(f) << " cut at " << cut;
    }
  }
  // A path that does not exist and a path naming a folder both give an empty caption.
  EXPECT_EQ(ReadPictureCaption(folder / "missing.jpg"), "");
  EXPECT_EQ(ReadPictureCaption(folder.path()), "");
}

TEST(CleanCaptionTest, CutsLongCaptionsAtACharacter) {
  std::string e = "\xC3\xA9";
  std::string longText;
  // 3000 copies of a two-byte character make 6000 bytes; the cut must keep whole characters, so
  // the result stays valid UTF-8 and holds exactly MaxCaptionCharacters characters.
  for (int i = 0; i < 3000; i++) longText += e;
  std::string caption = CleanCaption(longText);
  EXPECT_EQ(TextWidth(caption), MaxCaptionCharacters);
  EXPECT_TRUE(IsUtf8(caption));
  // Blanks and NULs alone clean to empty; the explicit length keeps the NULs inside the string.
  EXPECT_EQ(CleanCaption(std::string(" \0 \0 ", 5)), "");
  // The three bytes between the words become a single blank, like the line breaks in the choice
  // cases.
  EXPECT_EQ(CleanCaption("One\xE2\x80\xA8two"), "One two");
}

// Every entry of the table, as cameras pad and case it, is stock; captions that merely begin
// like one, or hold no ASCII letter at all, are not.
TEST(StockCaptionsTest, TableEntriesAreStockAndCaptionsAreNot) {
  const std::vector<std::string> table = StockCaptions();
  ASSERT_GE(table.size(), 2u);
  // Each of these literals must appear in the table exactly as written, including the trailing
  // asterisk.
  for (const char* known : {"OLYMPUS DIGITAL CAMERA", "SONY DSC", "EXIF_JPEG*"})
    EXPECT_NE(std::find(table.begin(), table.end(), known), table.end()) << known;
  for (std::string stock : table) {
    // An entry ending in an asterisk is treated as a prefix: the asterisk is replaced by " 2.10",
    // so "EXIF_JPEG*" is tested as "EXIF_JPEG 2.10".
    if (stock.back() == '*') stock = stock.substr(0, stock.size() - 1) + " 2.10";
    std::string lower;
    // Lower-casing goes through unsigned char, since std::tolower is undefined for negative char
    // values.
    for (char c : stock) lower += char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(IsStockCaption(stock)) << stock;
    EXPECT_TRUE(IsStockCaption(lower + "   ")) << lower;
    // Two leading blanks and two trailing NULs around a stock text still clean to an empty
    // caption.
    EXPECT_EQ(CleanCaption("  " + stock + std::string("\0\0", 2)), "") << stock;
  }
  // Punctuation and blanks without any letter count as stock.
  for (const char* text : {"???", "-", "  "}) EXPECT_TRUE(IsStockCaption(text)) << text;
  // These begin like table entries, or are made of characters outside ASCII; neither is stock, and
  // CleanCaption returns each unchanged.
  for (const std::string& caption :
       {std::string("Sony DSC-RX100 on the beach"), std::string("Olympus digital camera club"),
        std::string("Image of the week"), std::string("\xF0\x9F\x8C\x85"), Greek, Nihon}) {
    EXPECT_FALSE(IsStockCaption(caption)) << caption;
    EXPECT_EQ(CleanCaption(caption), caption);
  }
}

}  // namespace
