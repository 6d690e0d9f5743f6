// fuzz/fuzz_support.h - what every fuzz target shares: a scratch folder on a RAM disk where
// the input is written as a file, since the tool reads regular files only.
#pragma once
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The files the targets wrote there and the folder itself, removed as the process ends.
inline void RemoveScratchFolder();

// The folder, created on first use and kept for the process, then removed with what it holds;
// it ends with "/".
inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    std::string pattern =
        access("/dev/shm", W_OK) == 0 ? "/dev/shm/quorel-fuzz-XXXXXX" : "/tmp/quorel-fuzz-XXXXXX";
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) + "/" : std::string("./");
  }();
  // Registered after the folder's name, so that it runs while the name still stands.
  static const bool removedAtExit = std::atexit(RemoveScratchFolder) == 0;
  (void)removedAtExit;
  return folder;
}

inline void RemoveScratchFolder() {
  const std::string& folder = ScratchFolder();
  if (folder == "./") return;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        unlink((folder + entry->d_name).c_str());
    closedir(dir);
  }
  rmdir(folder.c_str());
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
