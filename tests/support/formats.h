// tests/support/formats.h - writing HEIC, AVIF, WebP and TIFF files, which the tool itself only
// reads, with the libraries Debian ships for them; tests and benchmarks make their pictures
// with these. Header only.
#pragma once
#include <lcms2.h>
#include <libheif/heif.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/colour.h"
#include "imaging/picture.h"

namespace testformats {

// What a writer puts into the file besides the pixels.
struct Extras {
  int orientation = 1;           // HEIF: the file's own rotation and mirroring; TIFF: its tag
  int exifOrientation = 0;       // an EXIF block with this orientation tag; 0: no EXIF
  std::vector<uint8_t> profile;  // an ICC profile; empty: none
  int nclxPrimaries = 0;         // HEIF: colour codes (nclx) with these primaries and the sRGB
                                 // curve instead of a profile; 0: libheif's own choice
  std::string exif;              // HEIF, WebP: an EXIF block from its TIFF header on, as it is
  std::string xmp;               // HEIF, WebP: an XMP packet
};

// An EXIF block from its TIFF header on, holding one orientation tag.
inline std::string ExifBlock(int orientation) {
  std::string b("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18);
  b += char(orientation);
  b += std::string(7, '\0');
  return b;
}

// An ICC profile header for RGB data with no tags, told apart from others by the text after
// it: the bytes only need to arrive unchanged.
inline std::vector<uint8_t> MakeProfile(const std::string& text) {
  std::vector<uint8_t> p(132, 0);
  std::memcpy(&p[12], "mntrRGB XYZ ", 12);
  std::memcpy(&p[36], "acsp", 4);
  p.insert(p.end(), text.begin(), text.end());
  for (int i = 0; i < 4; ++i) p[size_t(i)] = uint8_t(p.size() >> (24 - 8 * i));
  p[8] = 2, p[9] = 0x10;  // version 2.1
  return p;
}

// HEIC (HEVC) or AVIF (AV1), 8 bits, lossy at the given quality.
inline bool WriteHeifFile(const Picture& in, const std::string& path, bool avif,
                          const Extras& extras = {}, int quality = 90) {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_image* image = nullptr;
  heif_image_handle* handle = nullptr;
  bool alpha = in.channels == 4;
  bool ok =
      heif_context_get_encoder_for_format(
          context, avif ? heif_compression_AV1 : heif_compression_HEVC, &encoder)
              .code == heif_error_Ok &&
      heif_image_create(in.width, in.height, heif_colorspace_RGB,
                        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &image)
              .code == heif_error_Ok &&
      heif_image_add_plane(image, heif_channel_interleaved, in.width, in.height, 8).code ==
          heif_error_Ok;
  if (ok) {
    int stride = 0;
    uint8_t* rows = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    size_t rowBytes = size_t(in.width) * size_t(in.channels);
    for (int y = 0; y < in.height; ++y)
      std::memcpy(rows + size_t(y) * size_t(stride), &in.pixels[size_t(y) * rowBytes], rowBytes);
    if (!extras.profile.empty())
      heif_image_set_raw_color_profile(image, "prof", extras.profile.data(), extras.profile.size());
    heif_encoder_set_lossy_quality(encoder, quality);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = heif_orientation(extras.orientation);
    heif_color_profile_nclx* nclx =
        extras.nclxPrimaries ? heif_nclx_color_profile_alloc() : nullptr;
    if (nclx) {
      nclx->color_primaries = heif_color_primaries(extras.nclxPrimaries);
      nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
      nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
      nclx->full_range_flag = 1;
      options->output_nclx_profile = nclx;
      heif_image_set_nclx_color_profile(image, nclx);  // libheif 1.15 writes the image's own
      options->macOS_compatibility_workaround_no_nclx_profile = 0;  // HEVC too, as Android does
    }
    ok = heif_context_encode_image(context, image, encoder, options, &handle).code == heif_error_Ok;
    heif_nclx_color_profile_free(nclx);
    heif_encoding_options_free(options);
  }
  if (ok && (extras.exifOrientation || !extras.exif.empty())) {
    std::string exif = extras.exif.empty() ? ExifBlock(extras.exifOrientation) : extras.exif;
    ok = heif_context_add_exif_metadata(context, handle, exif.data(), int(exif.size())).code ==
         heif_error_Ok;
  }
  if (ok && !extras.xmp.empty())
    ok = heif_context_add_XMP_metadata(context, handle, extras.xmp.data(), int(extras.xmp.size()))
             .code == heif_error_Ok;
  if (ok) ok = heif_context_write_to_file(context, path.c_str()).code == heif_error_Ok;
  heif_image_handle_release(handle);
  heif_image_release(image);
  if (encoder) heif_encoder_release(encoder);
  heif_context_free(context);
  return ok;
}

// Lossless, so that every pixel can be checked; the EXIF and ICC profile as chunks.
inline bool WriteWebpFile(const Picture& in, const std::string& path, const Extras& extras = {}) {
  uint8_t* coded = nullptr;
  int stride = in.width * in.channels;
  size_t size = in.channels == 4
                    ? WebPEncodeLosslessRGBA(in.pixels.data(), in.width, in.height, stride, &coded)
                    : WebPEncodeLosslessRGB(in.pixels.data(), in.width, in.height, stride, &coded);
  if (!size) return false;
  WebPMux* mux = WebPMuxNew();
  WebPData image = {coded, size}, assembled = {nullptr, 0};
  std::string exif = !extras.exif.empty()     ? extras.exif
                     : extras.exifOrientation ? ExifBlock(extras.exifOrientation)
                                              : "";
  WebPData exifData = {reinterpret_cast<const uint8_t*>(exif.data()), exif.size()};
  WebPData xmpData = {reinterpret_cast<const uint8_t*>(extras.xmp.data()), extras.xmp.size()};
  WebPData profileData = {extras.profile.data(), extras.profile.size()};
  bool ok = WebPMuxSetImage(mux, &image, 1) == WEBP_MUX_OK;
  if (ok && !exif.empty()) ok = WebPMuxSetChunk(mux, "EXIF", &exifData, 1) == WEBP_MUX_OK;
  if (ok && !extras.xmp.empty()) ok = WebPMuxSetChunk(mux, "XMP ", &xmpData, 1) == WEBP_MUX_OK;
  if (ok && !extras.profile.empty())
    ok = WebPMuxSetChunk(mux, "ICCP", &profileData, 1) == WEBP_MUX_OK;
  ok = ok && WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK;
  if (ok) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ok = f && std::fwrite(assembled.bytes, 1, assembled.size, f) == assembled.size;
    if (f) ok = std::fclose(f) == 0 && ok;
  }
  WebPDataClear(&assembled);
  WebPMuxDelete(mux);
  WebPFree(coded);
  return ok;
}

// How a TIFF page stores its samples.
struct TiffLayout {
  int bits = 8;          // 8 or 16
  bool grey = false;     // one sample a pixel, the red channel's
  bool deflate = false;  // strips compressed, rather than stored as they are
};

// Every picture a page of the file, the first first; uncompressed strips.
inline bool WriteTiffFile(const std::vector<Picture>& pages, const std::string& path,
                          const Extras& extras = {}, TiffLayout layout = {}) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (!tiff) return false;
  bool ok = true;
  for (const Picture& page : pages) {
    int samples = layout.grey ? 1 : page.channels;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(page.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(page.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(layout.bits));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16_t(extras.orientation));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    if (layout.deflate) TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    if (samples == 4) {
      uint16_t extra = EXTRASAMPLE_UNASSALPHA;
      TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (!extras.profile.empty())
      TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(extras.profile.size()),
                   extras.profile.data());
    size_t bytes = size_t(layout.bits / 8);
    std::vector<uint8_t> row(size_t(page.width) * size_t(samples) * bytes);
    for (int y = 0; ok && y < page.height; ++y) {
      const uint8_t* source = &page.pixels[size_t(y) * size_t(page.width) * size_t(page.channels)];
      for (int x = 0; x < page.width; ++x)
        for (int s = 0; s < samples; ++s) {
          uint8_t v = source[size_t(x) * size_t(page.channels) + size_t(s)];
          size_t at = (size_t(x) * size_t(samples) + size_t(s)) * bytes;
          if (bytes == 1) {
            row[at] = v;
          } else {  // 16-bit samples in the machine's order, as libtiff expects them
            uint16_t wide = uint16_t(v * 257);
            std::memcpy(&row[at], &wide, 2);
          }
        }
      ok = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) == 1;
    }
    ok = ok && TIFFWriteDirectory(tiff) == 1;
  }
  TIFFClose(tiff);
  return ok;
}

// CMYK ink, four samples a pixel (0: no ink), as a prepress or scanner program stores it; 8 or
// 16 bits a sample, with the given profile or none.
inline bool WriteCmykTiffFile(const std::vector<uint8_t>& inks, int width, int height,
                              const std::string& path, int bits,
                              const std::vector<uint8_t>& profile = {}) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (!tiff) return false;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(4));
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
  TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
  if (!profile.empty())
    TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(profile.size()), profile.data());
  bool ok = true;
  size_t bytes = size_t(bits / 8);
  std::vector<uint8_t> row(size_t(width) * 4 * bytes);
  for (int y = 0; ok && y < height; ++y) {
    for (size_t i = 0; i < size_t(width) * 4; ++i) {
      uint8_t v = inks[size_t(y) * size_t(width) * 4 + i];
      uint16_t wide = uint16_t(v * 257);
      if (bytes == 1)
        row[i] = v;
      else
        std::memcpy(&row[i * 2], &wide, 2);
    }
    ok = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) == 1;
  }
  ok = ok && TIFFWriteDirectory(tiff) == 1;
  TIFFClose(tiff);
  return ok;
}

// Grey or RGB in 32-bit floating point, 0 to 1, as a raw converter or a scientific program
// writes it.
inline bool WriteFloatTiffFile(const Picture& in, const std::string& path) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (!tiff) return false;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(in.width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(in.height));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(32));
  TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
  bool ok = true;
  std::vector<float> row(size_t(in.width) * 3);
  for (int y = 0; ok && y < in.height; ++y) {
    for (size_t i = 0; i < row.size(); ++i)
      row[i] = in.pixels[size_t(y) * size_t(in.width) * 3 + i] / 255.0f;
    ok = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) == 1;
  }
  ok = ok && TIFFWriteDirectory(tiff) == 1;
  TIFFClose(tiff);
  return ok;
}

// The bytes of a file; empty when it cannot be read.
inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The colours a colour-managed viewer shows for `pixels` pixels of the given Little CMS format
// under `profile`: Little CMS's own transform to its built-in sRGB, perceptual, 8-bit RGB out.
// Empty when the profile cannot be used.
inline std::vector<uint8_t> ReferenceToSrgb(const std::vector<uint8_t>& profile,
                                            cmsUInt32Number format, const void* in, size_t pixels) {
  std::vector<uint8_t> out;
  cmsHPROFILE source = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM t =
      source ? cmsCreateTransform(source, format, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0) : nullptr;
  if (t) {
    out.resize(pixels * 3);
    cmsDoTransform(t, in, out.data(), cmsUInt32Number(pixels));
    cmsDeleteTransform(t);
  }
  if (source) cmsCloseProfile(source);
  cmsCloseProfile(srgb);
  return out;
}

// CMYK ink amounts (0: none) as the standard press profile shows them.
inline std::vector<uint8_t> PressInkToSrgb(const std::vector<uint8_t>& inks) {
  return ReferenceToSrgb(FileBytes(PressProfilePath), TYPE_CMYK_8, inks.data(), inks.size() / 4);
}

}  // namespace testformats
