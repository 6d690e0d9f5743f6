// imaging/picture.h - reading picture files, found by content, and writing pictures as JPEG.
//
// Operations:
//   ReadPicture(path, wanted)       a BMP, JPEG, PNG, HEIC, AVIF, WebP, TIFF, GIF or JPEG XL
//                                   file, or one still of a video (MP4, MOV, 3GP, Matroska,
//                                   WebM: a keyframe near 1 s), found by content, upright as it
//                                   is meant to be shown, with why there is none or why it is
//                                   damaged; as much of it as `wanted` says:
//     WholePicture()                every pixel, with the colour profile if it is one for RGB
//     CoverHeight(height)           the same, but a JPEG may be decoded at 1/2, 1/4 or 1/8
//                                   scale, still at least 3 x height high, its full size kept in
//                                   fullWidth and fullHeight
//     PreviewSize(width, height)    the picture as a view shows it, exactly width x height, as
//                                   ScaledForScreen makes it of the whole picture; read at the
//                                   smallest scale that keeps it so (a JPEG decoded reduced, a
//                                   PNG or bitmap averaged row by row as it is read, a still
//                                   WebP without alpha scaled by libwebp) so that no full-size
//                                   picture is held but a WebP with alpha; a progressive JPEG
//                                   wanted at 1/8 is read from its DC scans alone, and damage in
//                                   the scans it skips goes unseen there. A side below 1: the
//                                   whole picture
//   ScaledPicture(picture, w, h)    area-averaged to exactly w x h, alpha and colour profile
//                                   kept; the picture itself when it is whole at that size
//                                   already, and when it cannot be made (a side below 1, more
//                                   than MaxPicturePixels in all, memory run out)
//   ScaledForScreen(picture, w, h)  as ScaledPicture, then its colours brought to sRGB by its
//                                   colour profile, as a screen shows them, the profile dropped
//   WritePictureJpeg(picture, path, quality, existing, note)  JPEG at quality 10 x q, written
//                                   whole; a file already at the path is replaced with
//                                   ExistingFile::Replace (the default) and left, nothing
//                                   written, with ExistingFile::Keep; the colour profile goes
//                                   with it, and the note (at most MaxJpegNote bytes) as its
//                                   comment segment, no other metadata; PictureFault::None when
//                                   written
//   ReadJpegLayout(path)            whether the file holds JPEG data, and its size upright and
//                                   whether it needs turning, from its head alone, no pixel
//                                   decoded; all 0 and false for any other file
//   ReadJpegNote(path)              the first comment segment of a JPEG file's head; "" when it
//                                   has none or is no JPEG
//   BrowsersShowFile(path)          false for a file whose content web browsers cannot show
//                                   as it is meant to be shown (HEIC and other HEIF that is not
//                                   AVIF, TIFF, JPEG XL, a still WebP turned by an EXIF
//                                   orientation, which browsers ignore there); true otherwise
//   IsMovingPicture(path)           a video or an animated GIF, by content: a file whose one
//                                   picture is not all it holds, so it is never rewritten
//   MovieSeconds(path)              a video's running time in seconds; below 0 for a file that
//                                   is no video or does not say
//
// None keeps state of its own, so that any thread may use them at once.
// The picture type, its faults, its limits and its memory gate are in imaging/pixels.h; the
// coders themselves in imaging/codecs.h, inside imaging/.
#pragma once
#include <string>

#include "imaging/pixels.h"

// How much of a file a read wants; made by the three procedures below.
struct PictureWanted {
  int coverHeight = 0;        // above 0: a JPEG may be decoded smaller, still 3 x this high
  int width = 0, height = 0;  // both above 0: exactly this size, as a view shows it
};

inline PictureWanted WholePicture() { return {}; }
inline PictureWanted CoverHeight(int height) { return {height, 0, 0}; }
inline PictureWanted PreviewSize(int width, int height) { return {0, width, height}; }

[[nodiscard]] PictureRead ReadPicture(const std::string& path,
                                      PictureWanted wanted = WholePicture());
PictureRef ScaledPicture(const PictureRef& picture, int width, int height);
PictureRef ScaledForScreen(const PictureRef& picture, int width, int height);
PictureFault WritePictureJpeg(const PictureRef& picture, const std::string& path, int quality,
                              ExistingFile existing = ExistingFile::Replace,
                              const std::string& note = "");
bool BrowsersShowFile(const std::string& path);
bool IsMovingPicture(const std::string& path);
double MovieSeconds(const std::string& path);
JpegLayout ReadJpegLayout(const std::string& path);
std::string ReadJpegNote(const std::string& path);
