// fuzz/fuzz_support.h - what every fuzz target shares: a scratch folder on a RAM disk where
// the input is written as a file, since the tool reads regular files only.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

// The folder, created on first use and kept for the process; it ends with "/".
inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    std::string pattern =
        access("/dev/shm", W_OK) == 0 ? "/dev/shm/quorel-fuzz-XXXXXX" : "/tmp/quorel-fuzz-XXXXXX";
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) + "/" : std::string("./");
  }();
  return folder;
}

// Writes the input as the file `name` in the scratch folder; its full path.
inline std::string WriteInput(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = ScratchFolder() + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) abort();
  if (size && std::fwrite(data, 1, size, f) != size) abort();
  std::fclose(f);
  return path;
}
