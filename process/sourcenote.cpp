// process/sourcenote.cpp - a picture's size, time and head-and-tail checksum as one line.
#include "process/sourcenote.h"

#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "system/files.h"

namespace {

// Bumped whenever a thumbnail made from the same picture would come out otherwise (its height,
// its quality, its scaling), so that thumbnails of an older rule are made again.
constexpr int ThumbnailRules = 1;

constexpr long SampledBytes = 64 * 1024;

// FNV-1a over 64-bit words, then the bytes left over: no defence against anyone, but a
// change in the bytes read shows, at a few cycles a word.
uint64_t AddToChecksum(uint64_t sum, const std::vector<unsigned char>& bytes, size_t count) {
  constexpr uint64_t prime = 0x100000001b3ULL;
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t word;
    std::memcpy(&word, &bytes[i], 8);
    sum = (sum ^ word) * prime;
  }
  for (; i < count; i++) sum = (sum ^ bytes[i]) * prime;
  return sum;
}

bool ChecksumHeadAndTail(const std::string& path, long size, uint64_t& sum) {
  FILE* file = OpenRegularFile(path);
  if (!file) return false;
  std::vector<unsigned char> bytes(SampledBytes);
  sum = 0xcbf29ce484222325ULL;
  size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
  sum = AddToChecksum(sum, bytes, read);
  bool ok = read == size_t(std::min(size, SampledBytes));
  if (ok && size > SampledBytes) {
    ok = std::fseek(file, std::max(SampledBytes, size - SampledBytes), SEEK_SET) == 0;
    read = ok ? std::fread(bytes.data(), 1, bytes.size(), file) : 0;
    sum = AddToChecksum(sum, bytes, read);
  }
  std::fclose(file);
  return ok;
}

}  // namespace

std::string SourceNote(const std::string& picturePath) {
  struct stat st;
  if (stat(picturePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  uint64_t sum = 0;
  if (!ChecksumHeadAndTail(picturePath, long(st.st_size), sum)) return "";
  char note[160];
  std::snprintf(note, sizeof note,
                "Quorel thumbnail, rules %d, of %lld bytes modified %lld.%09ld, sum %016" PRIx64,
                ThumbnailRules, static_cast<long long>(st.st_size),
                static_cast<long long>(st.st_mtim.tv_sec), long(st.st_mtim.tv_nsec), sum);
  return note;
}
