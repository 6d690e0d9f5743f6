// bench/video.h - the thumbnail of a phone's 4K video: a 60 s clip (3840 x 2160, 30 frames a
// second, a keyframe a second, H.264 with AAC sound, as phones write them) made once with the
// ffmpeg command and kept under `work`, then thumbnailed 160 high by Quorel and by the ffmpeg
// command doing the same (a frame near 1 s, 160 rows, JPEG), each in a child of its own.
//
// Operations:
//   MeasureVideoThumbnail(work, runs, self)  prints one table: median wall time, CPU time and
//                                        peak memory of `self --video-thumbnail` (the thumbnail
//                                        as Process makes it, alone), of `self
//                                        --quorel-thumbnails` on a folder of the clip (the
//                                        whole tool, its start included) and of ffmpeg; and
//                                        whether Quorel's thumbnail keeps within 0.5 s of CPU
//   WriteVideoThumbnail(clip, thumbnail)  the thumbnail alone: read, scaled and written as
//                                        Process writes it; 0 when written
#pragma once
#include <string>

void MeasureVideoThumbnail(const std::string& work, int runs, const std::string& self);
int WriteVideoThumbnail(const std::string& clip, const std::string& thumbnail);
