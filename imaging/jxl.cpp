// imaging/jxl.cpp - JPEG XL reading through libjxl: the picture upright by its orientation, in
// 8-bit RGB (with alpha when it has one), with the colour profile of the pixels as decoded.
#include <jxl/decode.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "imaging/codecs.h"

namespace {

// What libjxl holds besides the picture: its planes in floating point while it decodes.
constexpr int64_t JxlWorkBytesPerPixel = 12;

struct DecoderFree {
  void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};

PictureFault SizeFromInfo(JxlDecoder* decoder, JxlPixelFormat& format, Picture& out) {
  JxlBasicInfo info;
  if (JxlDecoderGetBasicInfo(decoder, &info) != JXL_DEC_SUCCESS) return PictureFault::NotAPicture;
  int64_t pixels = int64_t(info.xsize) * info.ysize;
  format.num_channels = info.alpha_bits > 0 ? 4 : 3;
  if (pixels < 1) return PictureFault::NotAPicture;
  if (pixels > MaxPicturePixels ||
      pixels * (format.num_channels + JxlWorkBytesPerPixel) > MaxPictureBytes)
    return PictureFault::TooLarge;
  // libjxl turns the picture upright as it decodes it; a turned one then has the sides swapped.
  int width = int(info.xsize), height = int(info.ysize);
  if (StoredSideways(int(info.orientation))) std::swap(width, height);
  if (!SizePicture(out, width, height, int(format.num_channels))) return PictureFault::OutOfMemory;
  return PictureFault::None;
}

void KeepDataProfile(JxlDecoder* decoder, const JxlPixelFormat& format, Picture& out) {
  size_t size = 0;
  if (JxlDecoderGetICCProfileSize(decoder, &format, JXL_COLOR_PROFILE_TARGET_DATA, &size) !=
          JXL_DEC_SUCCESS ||
      size == 0)
    return;
  std::vector<uint8_t> profile(size);
  if (JxlDecoderGetColorAsICCProfile(decoder, &format, JXL_COLOR_PROFILE_TARGET_DATA,
                                     profile.data(), size) == JXL_DEC_SUCCESS)
    KeepColourProfile(out, profile.data(), size);
}

// The first frame whole; a file cut short or broken gives nothing, as libjxl cannot tell
// which pixels it lacks.
PictureFault DecodeJxl(const std::vector<uint8_t>& bytes, Picture& out) {
  std::unique_ptr<JxlDecoder, DecoderFree> decoder(JxlDecoderCreate(nullptr));
  if (!decoder) return PictureFault::OutOfMemory;
  JxlDecoder* d = decoder.get();
  if (JxlDecoderSubscribeEvents(
          d, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetInput(d, bytes.data(), bytes.size()) != JXL_DEC_SUCCESS)
    return PictureFault::NotAPicture;
  JxlDecoderCloseInput(d);
  JxlPixelFormat format = {3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  for (;;) {
    JxlDecoderStatus status = JxlDecoderProcessInput(d);
    if (status == JXL_DEC_BASIC_INFO) {
      PictureFault fault = SizeFromInfo(d, format, out);
      if (fault != PictureFault::None) return fault;
    } else if (status == JXL_DEC_COLOR_ENCODING) {
      KeepDataProfile(d, format, out);
    } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
      size_t size = 0;
      if (JxlDecoderImageOutBufferSize(d, &format, &size) != JXL_DEC_SUCCESS ||
          size != out.pixels.size() ||
          JxlDecoderSetImageOutBuffer(d, &format, out.pixels.data(), size) != JXL_DEC_SUCCESS)
        return PictureFault::NotAPicture;
    } else if (status == JXL_DEC_FULL_IMAGE) {
      return PictureFault::None;
    } else {
      return PictureFault::NotAPicture;  // an error, or input that ends too soon
    }
  }
}

PictureFault ReadJxl(FILE* file, Picture& out) {
  struct stat st {};
  if (fstat(fileno(file), &st) != 0 || st.st_size < 1) return PictureFault::NotAPicture;
  if (st.st_size > MaxPictureBytes) return PictureFault::TooLarge;
  std::vector<uint8_t> bytes(size_t(st.st_size));
  if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
    return PictureFault::NotAPicture;
  return DecodeJxl(bytes, out);
}

}  // namespace

PictureFault DecodeJxlFile(const std::string& path, Picture& out) {
  return DecodeRegularFile(path, out, [&out](FILE* file) { return ReadJxl(file, out); });
}
