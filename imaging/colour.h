// imaging/colour.h - colours as a file declares them, brought to sRGB (what screens and
// browsers assume of pixels without a profile) through Little CMS: RGB under an ICC profile,
// CMYK ink through its profile or a press profile, and profiles made for colours given as codes.
//
// Operations:
//   ColourTransform                  a conversion, made once for each profile and kept for the
//                                    next picture that names the same one
//   RgbToSrgb(profile, channels)     RGB (3) or RGBA (4, alpha copied) under an ICC profile to
//                                    sRGB; null when the profile is not a usable RGB one
//   CmykToSrgb(profile, bits, inverted)  CMYK ink of 8 or 16 bits a sample to sRGB through the
//                                    profile, or the press profile when it is none for CMYK;
//                                    inverted stores 255 (65535) for no ink, as Adobe's JPEGs do;
//                                    null when neither profile can be used
//   ApplyColourTransform(t, in, out, pixels)  pixels converted; `in` and `out` may be one buffer
//                                    when the sizes of a pixel are equal
//   ConvertPictureToSrgb(picture)    its pixels brought to sRGB by its profile (one for RGB, or
//                                    one for grey when every pixel is grey), which is then
//                                    dropped; false, and the picture as it was, when the profile
//                                    cannot be used
//   MakeRgbProfile(primaries, curve) the ICC profile of RGB with those primaries and tone curve
//   PressProfilePath                 the standard press profile (SWOP) CMYK falls back on
//   ProfileSpace(profile)            the colour space of an ICC profile's header ("RGB ", "CMYK")
//
// Nothing here reads a picture file; the coders (imaging/codecs.h) use it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/pixels.h"

struct ColourConversion;
// Shared by every thread that converts with it; any number may use it at once.
using ColourTransform = std::shared_ptr<const ColourConversion>;

ColourTransform RgbToSrgb(const std::vector<uint8_t>& profile, int channels);
ColourTransform CmykToSrgb(const std::vector<uint8_t>& profile, int bits, bool inverted);
void ApplyColourTransform(const ColourTransform& t, const void* in, uint8_t* out,
                          size_t pixels) noexcept;
bool ConvertPictureToSrgb(Picture& picture);

// Red, green, blue and white as CIE xy chromaticities.
struct Primaries {
  double red[2], green[2], blue[2], white[2];
};
// Tone curves of the codes files use (ITU-T H.273 transfer characteristics).
enum class ToneCurve { Srgb, Rec709, Linear, Gamma22, Gamma28, Smpte240 };
std::vector<uint8_t> MakeRgbProfile(const Primaries& primaries, ToneCurve curve);

extern const char* const PressProfilePath;
std::string ProfileSpace(const std::vector<uint8_t>& profile);
