// imaging/video.cpp - one still of a video through FFmpeg's libraries: a keyframe near one
// second in (the first frame of a shorter clip), upright by the stream's display matrix, in
// the colours the stream declares.
//
// A video is read through a FILE the caller opened, so only regular files are read, and each
// read and each packet is held to a deadline: a damaged or hostile file can cost at most that
// long, and never more than one frame of at most MaxPicturePixels.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "imaging/codecs.h"

namespace {

using Clock = std::chrono::steady_clock;

// Longest a video may take to give its still: a phone clip takes a small part of it.
constexpr auto VideoTimeLimit = std::chrono::seconds(5);
// Packets read after the seek before the still must have come: audio and other streams
// interleave with the video's, and a decoder holds back a few frames.
constexpr int MostPacketsRead = 3000;
// Where the still is taken, in seconds; a clip no longer than this shows its first frame.
constexpr double StillSeconds = 1.0;
constexpr int IoBufferBytes = 64 * 1024;
// What one pixel of a frame costs: the decoder's frames (up to 10-bit 4:4:4, the one shown and
// the one it refers to) and the RGB picture made of it.
constexpr int64_t VideoBytesPerPixel = 3 + 2 * 6;

bool FrameTooLarge(int64_t width, int64_t height) {
  return width * height > MaxPicturePixels || width * height * VideoBytesPerPixel > MaxPictureBytes;
}

struct VideoInput {
  FILE* file = nullptr;
  Clock::time_point deadline;
  bool late() const { return Clock::now() > deadline; }
};

int ReadInput(void* opaque, uint8_t* buffer, int size) {
  auto* input = static_cast<VideoInput*>(opaque);
  if (input->late()) return AVERROR_EXIT;
  size_t got = std::fread(buffer, 1, size_t(size), input->file);
  return got > 0 ? int(got) : AVERROR_EOF;
}

int64_t SeekInput(void* opaque, int64_t offset, int whence) {
  auto* input = static_cast<VideoInput*>(opaque);
  FILE* file = input->file;
  if (whence & AVSEEK_SIZE) {
    off_t here = ftello(file);
    if (fseeko(file, 0, SEEK_END) != 0) return -1;
    off_t size = ftello(file);
    return fseeko(file, here, SEEK_SET) == 0 ? int64_t(size) : -1;
  }
  if (fseeko(file, off_t(offset), whence & ~AVSEEK_FORCE) != 0) return -1;
  return int64_t(ftello(file));
}

int InterruptWhenLate(void* opaque) { return static_cast<VideoInput*>(opaque)->late() ? 1 : 0; }

// Everything one read holds, given back whatever way it ends.
struct VideoReader {
  VideoInput input;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  VideoReader() = default;
  VideoReader(const VideoReader&) = delete;
  VideoReader& operator=(const VideoReader&) = delete;
  ~VideoReader() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }
};

void SilenceLibraryLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Only the two containers phones and the web use are read: ISO media (MP4, MOV, 3GP) and
// Matroska (WebM); FFmpeg's other demuxers never see the file.
const AVInputFormat* ContainerOf(FILE* file) {
  unsigned char head[4] = {0, 0, 0, 0};
  size_t got = std::fread(head, 1, sizeof head, file);
  std::rewind(file);
  bool matroska =
      got == 4 && head[0] == 0x1A && head[1] == 0x45 && head[2] == 0xDF && head[3] == 0xA3;
  return av_find_input_format(matroska ? "matroska" : "mov");
}

// The codecs of phone, camera and web videos; a file holding another is left alone.
bool ReadsCodec(AVCodecID id) {
  for (AVCodecID known : {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC, AV_CODEC_ID_VP8, AV_CODEC_ID_VP9,
                          AV_CODEC_ID_AV1, AV_CODEC_ID_MPEG4, AV_CODEC_ID_H263, AV_CODEC_ID_MJPEG,
                          AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_PRORES})
    if (id == known) return true;
  return false;
}

// The container opened from the file and its best video stream found; false for a file
// FFmpeg does not read as a video.
bool OpenContainer(VideoReader& r, FILE* file) {
  SilenceLibraryLog();
  const AVInputFormat* container = ContainerOf(file);
  if (!container) return false;
  r.input.file = file;
  r.input.deadline = Clock::now() + VideoTimeLimit;
  auto* buffer = static_cast<uint8_t*>(av_malloc(IoBufferBytes));
  if (!buffer) return false;
  r.io = avio_alloc_context(buffer, IoBufferBytes, 0, &r.input, ReadInput, nullptr, SeekInput);
  if (!r.io) {
    av_free(buffer);
    return false;
  }
  r.format = avformat_alloc_context();
  if (!r.format) return false;
  r.format->pb = r.io;
  r.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  r.format->interrupt_callback = {InterruptWhenLate, &r.input};
  if (avformat_open_input(&r.format, nullptr, container, nullptr) < 0) return false;
  r.stream = av_find_best_stream(r.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (r.stream < 0) return false;
  // The headers of the containers listed give the size; a stream that lacks it is probed.
  const AVCodecParameters* p = r.format->streams[r.stream]->codecpar;
  if (p->width < 1 || p->height < 1) {
    if (avformat_find_stream_info(r.format, nullptr) < 0) return false;
  }
  return true;
}

PictureFault OpenDecoder(VideoReader& r) {
  const AVCodecParameters* p = r.format->streams[r.stream]->codecpar;
  if (FrameTooLarge(p->width, p->height)) return PictureFault::TooLarge;
  // The decoder's frames count as the picture's memory: a large one waits its turn.
  AdmitPictureBytes(size_t(p->width) * size_t(p->height) * VideoBytesPerPixel);
  const AVCodec* decoder = ReadsCodec(p->codec_id) ? avcodec_find_decoder(p->codec_id) : nullptr;
  if (!decoder) return PictureFault::NotAPicture;
  r.codec = avcodec_alloc_context3(decoder);
  if (!r.codec) return PictureFault::OutOfMemory;
  if (avcodec_parameters_to_context(r.codec, p) < 0) return PictureFault::NotAPicture;
  // One thread: Process already keeps every core busy with a picture each.
  r.codec->thread_count = 1;
  r.codec->max_pixels = MaxPictureBytes / VideoBytesPerPixel;
  if (avcodec_open2(r.codec, decoder, nullptr) < 0) return PictureFault::NotAPicture;
  r.packet = av_packet_alloc();
  r.frame = av_frame_alloc();
  return r.packet && r.frame ? PictureFault::None : PictureFault::OutOfMemory;
}

double StreamSeconds(const AVFormatContext* format, const AVStream* stream) {
  if (stream->duration > 0 && stream->time_base.den > 0)
    return double(stream->duration) * av_q2d(stream->time_base);
  if (format->duration > 0) return double(format->duration) / AV_TIME_BASE;
  return -1;
}

// To the keyframe at or before one second, when the clip runs longer; a clip whose keyframes
// cannot be found starts from its beginning, where the reading stands already.
void SeekToStill(VideoReader& r) {
  AVStream* stream = r.format->streams[r.stream];
  if (StreamSeconds(r.format, stream) <= StillSeconds) return;
  int64_t at =
      av_rescale_q(int64_t(StillSeconds * AV_TIME_BASE), AV_TIME_BASE_Q, stream->time_base);
  if (stream->start_time != AV_NOPTS_VALUE) at += stream->start_time;
  if (av_seek_frame(r.format, r.stream, at, AVSEEK_FLAG_BACKWARD) < 0)
    av_seek_frame(r.format, r.stream, stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0,
                  AVSEEK_FLAG_BACKWARD);
}

// The first frame the decoder gives from where the reading stands; false when none comes in
// time.
bool DecodeFirstFrame(VideoReader& r) {
  for (int read = 0; read < MostPacketsRead && !r.input.late(); ++read) {
    int got = av_read_frame(r.format, r.packet);
    if (got < 0) break;
    bool ours = r.packet->stream_index == r.stream;
    int sent = ours ? avcodec_send_packet(r.codec, r.packet) : 0;
    av_packet_unref(r.packet);
    if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) return false;
    if (ours && avcodec_receive_frame(r.codec, r.frame) == 0) return true;
  }
  // The end of the file, or of what is read: the frames the decoder still holds.
  if (r.input.late() || avcodec_send_packet(r.codec, nullptr) < 0) return false;
  return avcodec_receive_frame(r.codec, r.frame) == 0;
}

// The EXIF orientation that shows the frame as the display matrix says: turns of a quarter,
// and the mirrors among them. Other angles are shown as stored.
int MatrixOrientation(const int32_t* m) {
  double theta = -std::round(av_display_rotation_get(m));
  theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
  if (std::fabs(theta - 90) < 1) return m[3] > 0 ? 5 : 6;
  if (std::fabs(theta - 270) < 1) return m[3] < 0 ? 7 : 8;
  if (std::fabs(theta - 180) < 1) {
    if (m[0] < 0 && m[4] < 0) return 3;
    return m[0] < 0 ? 2 : 4;
  }
  if (std::fabs(theta) < 1 && m[4] < 0) return 4;
  return 1;
}

int StreamOrientation(const AVStream* stream) {
  size_t size = 0;
  const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!data || size < 9 * sizeof(int32_t)) return 1;
  return MatrixOrientation(reinterpret_cast<const int32_t*>(data));
}

// The matrix the frame declares: BT.709 or BT.601 (and BT.2020); a frame that says none is
// taken for BT.709 from HD size up, as players do.
int FrameColourSpace(const AVFrame* frame) {
  switch (frame->colorspace) {
    case AVCOL_SPC_BT709:
      return SWS_CS_ITU709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
      return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M:
      return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      return SWS_CS_BT2020;
    default:
      return frame->height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
  }
}

bool FullRangeFormat(int format) {
  return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
         format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P ||
         format == AV_PIX_FMT_YUVJ411P;
}

// The frame as full-range RGB, stored as it is decoded.
PictureFault ConvertFrame(const AVFrame* frame, Picture& out) {
  int width = frame->width, height = frame->height;
  if (width < 1 || height < 1) return PictureFault::NotAPicture;
  if (FrameTooLarge(width, height)) return PictureFault::TooLarge;
  SwsContext* sws = sws_getContext(
      width, height, AVPixelFormat(frame->format), width, height, AV_PIX_FMT_RGB24,
      SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
  if (!sws) return PictureFault::NotAPicture;
  bool fullRange = frame->color_range == AVCOL_RANGE_JPEG || FullRangeFormat(frame->format);
  const int* coefficients = sws_getCoefficients(FrameColourSpace(frame));
  sws_setColorspaceDetails(sws, coefficients, fullRange ? 1 : 0,
                           sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  PictureFault fault = PictureFault::OutOfMemory;
  if (SizePicture(out, width, height, 3)) {
    uint8_t* rows[4] = {out.pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {width * 3, 0, 0, 0};
    int made = sws_scale(sws, frame->data, frame->linesize, 0, height, rows, strides);
    fault = made == height ? PictureFault::None : PictureFault::NotAPicture;
  }
  sws_freeContext(sws);
  return fault;
}

PictureFault ReadStill(FILE* file, Picture& out) {
  VideoReader r;
  if (!OpenContainer(r, file)) return PictureFault::NotAPicture;
  PictureFault fault = OpenDecoder(r);
  if (fault != PictureFault::None) return fault;
  SeekToStill(r);
  if (!DecodeFirstFrame(r)) return PictureFault::NotAPicture;
  fault = ConvertFrame(r.frame, out);
  if (fault != PictureFault::None) return fault;
  out.orientation = StreamOrientation(r.format->streams[r.stream]);
  if (!TurnUpright(out)) return PictureFault::OutOfMemory;
  return PictureFault::None;
}

}  // namespace

PictureFault DecodeVideoFile(const std::string& path, Picture& out) {
  return DecodeRegularFile(path, out, [&out](FILE* file) { return ReadStill(file, out); });
}

double VideoSeconds(const std::string& path) {
  FILE* file = OpenRegularFile(path);
  if (!file) return -1;
  double seconds = -1;
  {
    VideoReader r;
    if (OpenContainer(r, file)) seconds = StreamSeconds(r.format, r.format->streams[r.stream]);
  }
  std::fclose(file);
  return seconds;
}
