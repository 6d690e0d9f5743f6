// imaging/colour.cpp - colour conversions through Little CMS, each made once for its profile.
//
// Making a transform reads the profile and builds its tables, which costs far more than
// converting a preview's pixels; pictures of one camera or scanner share their profile, so
// the transforms are kept by the profile's bytes and the format converted. Transforms are made
// without Little CMS's one-pixel cache, the one part of a transform that is not safe to use
// from several threads at once.
#include "imaging/colour.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

struct ColourConversion {
  cmsHTRANSFORM transform = nullptr;
  ColourConversion() = default;
  ColourConversion(const ColourConversion&) = delete;
  ColourConversion& operator=(const ColourConversion&) = delete;
  ~ColourConversion() {
    if (transform) cmsDeleteTransform(transform);
  }
};

const char* const PressProfilePath = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

namespace {

// Profiles in use at once are few (a phone's, a camera's, a scanner's); past this many the
// oldest made is let go, and made again when a picture names it.
constexpr size_t KeptTransforms = 16;

struct TransformCache {
  std::mutex lock;
  std::map<std::string, ColourTransform> kept;
  std::vector<std::string> order;  // keys, the oldest first
};

TransformCache& Cache() {
  static TransformCache cache;
  return cache;
}

struct ProfileHandle {
  cmsHPROFILE profile;
  explicit ProfileHandle(cmsHPROFILE p) : profile(p) {}
  ProfileHandle(const ProfileHandle&) = delete;
  ProfileHandle& operator=(const ProfileHandle&) = delete;
  ~ProfileHandle() {
    if (profile) cmsCloseProfile(profile);
  }
};

cmsHPROFILE OpenProfile(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return nullptr;
  return cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
}

std::vector<uint8_t> ReadPressProfile() {
  std::vector<uint8_t> bytes;
  FILE* file = std::fopen(PressProfilePath, "rb");
  if (!file) return bytes;
  uint8_t buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(file);
  return bytes;
}

const std::vector<uint8_t>& PressProfile() {
  static const std::vector<uint8_t> bytes = ReadPressProfile();
  return bytes;
}

// A grey sample followed by the two copies of it that make a grey picture's RGB.
constexpr cmsUInt32Number GreyInRgbFormat =
    COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(2);

// A transform from `source` in the given format to 8-bit sRGB, with alpha when the format has
// exactly one extra sample; null when the profile cannot be read or is not for that colour
// space.
ColourTransform MakeTransform(const std::vector<uint8_t>& source, cmsUInt32Number format,
                              cmsColorSpaceSignature space) {
  ProfileHandle input(OpenProfile(source));
  if (!input.profile || cmsGetColorSpace(input.profile) != space) return nullptr;
  ProfileHandle srgb(cmsCreate_sRGBProfile());
  if (!srgb.profile) return nullptr;
  bool alpha = T_EXTRA(format) == 1;
  cmsUInt32Number flags = cmsFLAGS_NOCACHE | (alpha ? cmsFLAGS_COPY_ALPHA : 0);
  auto made = std::make_shared<ColourConversion>();
  made->transform = cmsCreateTransform(input.profile, format, srgb.profile,
                                       alpha ? TYPE_RGBA_8 : TYPE_RGB_8, INTENT_PERCEPTUAL, flags);
  if (!made->transform) return nullptr;
  return made;
}

// Every pixel grey: the picture came from grey samples, which a grey profile describes.
bool IsGreyPicture(const Picture& p) {
  for (size_t i = 0; i + 2 < p.pixels.size(); i += 3)
    if (p.pixels[i] != p.pixels[i + 1] || p.pixels[i] != p.pixels[i + 2]) return false;
  return true;
}

// The kept transform for this profile and format, made on first use. A profile that cannot be
// used is remembered as such too.
ColourTransform FindTransform(const std::vector<uint8_t>& profile, cmsUInt32Number format,
                              cmsColorSpaceSignature space) {
  std::string key(reinterpret_cast<const char*>(&format), sizeof format);
  key.append(profile.begin(), profile.end());
  TransformCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  auto found = cache.kept.find(key);
  if (found != cache.kept.end()) return found->second;
  ColourTransform made = MakeTransform(profile, format, space);
  if (cache.order.size() >= KeptTransforms) {
    cache.kept.erase(cache.order.front());
    cache.order.erase(cache.order.begin());
  }
  cache.kept.emplace(key, made);
  cache.order.push_back(std::move(key));
  return made;
}

cmsToneCurve* BuildToneCurve(ToneCurve curve) {
  // Little CMS's type 4: Y = (aX + b)^g for X >= d, else cX.
  switch (curve) {
    case ToneCurve::Srgb: {
      const cmsFloat64Number p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
      return cmsBuildParametricToneCurve(nullptr, 4, p);
    }
    case ToneCurve::Rec709: {
      const cmsFloat64Number p[5] = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
      return cmsBuildParametricToneCurve(nullptr, 4, p);
    }
    case ToneCurve::Smpte240: {
      const cmsFloat64Number p[5] = {1 / 0.45, 1 / 1.1115, 0.1115 / 1.1115, 1 / 4.0, 0.0913};
      return cmsBuildParametricToneCurve(nullptr, 4, p);
    }
    case ToneCurve::Linear:
      return cmsBuildGamma(nullptr, 1.0);
    case ToneCurve::Gamma22:
      return cmsBuildGamma(nullptr, 2.2);
    case ToneCurve::Gamma28:
      return cmsBuildGamma(nullptr, 2.8);
  }
  return nullptr;
}

void DescribeProfile(cmsHPROFILE profile, const char* text) {
  cmsMLU* description = cmsMLUalloc(nullptr, 1);
  if (!description) return;
  if (cmsMLUsetASCII(description, "en", "US", text))
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
  cmsMLUfree(description);
}

std::vector<uint8_t> SaveProfile(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  std::vector<uint8_t> bytes;
  if (!cmsSaveProfileToMem(profile, nullptr, &size) || size == 0) return bytes;
  bytes.resize(size);
  if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
  return bytes;
}

}  // namespace

std::string ProfileSpace(const std::vector<uint8_t>& profile) {
  if (profile.size() < 132) return "";
  return std::string(reinterpret_cast<const char*>(&profile[16]), 4);
}

ColourTransform RgbToSrgb(const std::vector<uint8_t>& profile, int channels) {
  if (channels != 3 && channels != 4) return nullptr;
  return FindTransform(profile, channels == 4 ? TYPE_RGBA_8 : TYPE_RGB_8, cmsSigRgbData);
}

ColourTransform CmykToSrgb(const std::vector<uint8_t>& profile, int bits, bool inverted) {
  cmsUInt32Number format = bits == 16 ? (inverted ? TYPE_CMYK_16_REV : TYPE_CMYK_16)
                                      : (inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8);
  if (bits != 8 && bits != 16) return nullptr;
  if (ProfileSpace(profile) == "CMYK") {
    ColourTransform own = FindTransform(profile, format, cmsSigCmykData);
    if (own) return own;
  }
  return FindTransform(PressProfile(), format, cmsSigCmykData);
}

void ApplyColourTransform(const ColourTransform& t, const void* in, uint8_t* out,
                          size_t pixels) noexcept {
  // Little CMS counts pixels in 32 bits.
  constexpr size_t Run = size_t(1) << 24;
  cmsUInt32Number inBytes = T_BYTES(cmsGetTransformInputFormat(t->transform)) *
                            (T_CHANNELS(cmsGetTransformInputFormat(t->transform)) +
                             T_EXTRA(cmsGetTransformInputFormat(t->transform)));
  cmsUInt32Number outBytes = T_CHANNELS(cmsGetTransformOutputFormat(t->transform)) +
                             T_EXTRA(cmsGetTransformOutputFormat(t->transform));
  const auto* source = static_cast<const uint8_t*>(in);
  for (size_t done = 0; done < pixels; done += Run) {
    size_t count = std::min(Run, pixels - done);
    cmsDoTransform(t->transform, source + done * inBytes, out + done * outBytes,
                   cmsUInt32Number(count));
  }
}

bool ConvertPictureToSrgb(Picture& picture) {
  if (picture.colourProfile.empty()) return true;
  ColourTransform t;
  if (ProfileSpace(picture.colourProfile) != "GRAY")
    t = RgbToSrgb(picture.colourProfile, picture.channels);
  else if (picture.channels == 3 && IsGreyPicture(picture))
    t = FindTransform(picture.colourProfile, GreyInRgbFormat, cmsSigGrayData);
  size_t pixels = size_t(picture.width) * size_t(picture.height);
  if (!t || picture.pixels.size() != pixels * size_t(picture.channels)) return false;
  ApplyColourTransform(t, picture.pixels.data(), picture.pixels.data(), pixels);
  picture.colourProfile.clear();
  return true;
}

std::vector<uint8_t> MakeRgbProfile(const Primaries& p, ToneCurve curve) {
  cmsCIExyY white = {p.white[0], p.white[1], 1.0};
  cmsCIExyYTRIPLE primaries = {
      {p.red[0], p.red[1], 1.0}, {p.green[0], p.green[1], 1.0}, {p.blue[0], p.blue[1], 1.0}};
  cmsToneCurve* tone = BuildToneCurve(curve);
  if (!tone) return {};
  cmsToneCurve* curves[3] = {tone, tone, tone};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(tone);
  if (!profile) return {};
  DescribeProfile(profile, "RGB from colour codes");
  std::vector<uint8_t> bytes = SaveProfile(profile);
  cmsCloseProfile(profile);
  return bytes;
}
