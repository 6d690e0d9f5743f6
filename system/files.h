// system/files.h - the file system as the tool expects it to behave.
//
// Operations:
//   ListFolder(folder, pattern, names)  every name matching the wildcard, "." and ".." included,
//                                       ordered by name compared without regard to case
//   SplitPath(path, folder, name)       cuts after the last "/" or "\"
//   RenameNoReplace(from, to)           never replaces a file, also not one named in another case
//   RenameExactNoReplace(from, to)      never replaces a file of exactly that name; other cases of
//                                       it are not looked for
//   FolderNamesScope(folder)            while it lives, RenameNoReplace checks names in that
//                                       folder against one listing, taken as it begins and kept
//                                       up to date with its own renames, not a listing a rename
//   IsReadOnlyFile(path)                a regular file its mode or its owner keeps from being
//                                       written: one the user made read-only, also for root
//   WriteFileWhole(path, write)         writes beside path, then renames over it when complete;
//                                       never over a read-only file or a folder
//   WriteFileNew(path, write)           the same for a name no file has; never replaces one
//   WriteFileForUser(path, write)       as WriteFileNew, readable by the user alone, the name
//                                       checked exactly (no listing of the folder)
//   (these three say why they did nothing with a FileFault; None when done)
//   TargetOfTemporary(candidate)        the name they write a temporary ".name.XXXXXX" for (the
//                                       X's letters or digits, the name cut to its first 200
//                                       bytes); "" for a name that is no such temporary
//   IsTemporaryOf(candidate, name)      a temporary written for that name
//   RemoveStaleTemporaries(folder, names)  the temporaries a killed write left in the folder for
//                                       these names; nothing else
//   SyncFolder(folder)                  the folder's entries (renames, links) on the disk
//   OpenRegularFile(path)               for reading, a regular file only (never waits on a FIFO)
//   CopyFileWhole(from, to)             a copy that replaces the target whole
//   DeleteFile(path)
//   IsCopyOf(copy, original)            two distinct regular files holding the same bytes
//   IsBareFileName(name)                a name that can only stand for a file inside its folder
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

enum class [[nodiscard]] FileFault{
    None,
    NotFound,    // the file to rename or read is not there
    NameTaken,   // a rename's target name is taken, also in another letter case
    ReadOnly,    // the target is a folder or a file the user may not write
    NotWritten,  // the write or the rename failed (full disk, no permission, a missing folder)
};

// A run that renames thousands of files in one folder lists it once instead of once a rename.
// A name another program adds meanwhile in another letter case goes unseen; the exact name is
// still never replaced.
class FolderNamesScope {
 public:
  explicit FolderNamesScope(const std::string& folder);
  ~FolderNamesScope();
  FolderNamesScope(const FolderNamesScope&) = delete;
  FolderNamesScope& operator=(const FolderNamesScope&) = delete;
};

bool ListFolder(const std::string& folder, const std::string& pattern,
                std::vector<std::string>& names);
void SplitPath(const std::string& path, std::string& folder, std::string& name);
FileFault RenameNoReplace(const std::string& from, const std::string& to);
FileFault RenameExactNoReplace(const std::string& from, const std::string& to);
bool IsReadOnlyFile(const std::string& path);
FileFault WriteFileWhole(const std::string& path, const std::function<bool(FILE*)>& write);
void SyncFolder(const std::string& folder);
FileFault WriteFileNew(const std::string& path, const std::function<bool(FILE*)>& write);
FileFault WriteFileForUser(const std::string& path, const std::function<bool(FILE*)>& write);
std::string TargetOfTemporary(const std::string& candidate);
bool IsTemporaryOf(const std::string& candidate, const std::string& name);
void RemoveStaleTemporaries(const std::string& folder, const std::vector<std::string>& names);
FILE* OpenRegularFile(const std::string& path);
bool CopyFileWhole(const std::string& from, const std::string& to);
bool DeleteFile(const std::string& path);
bool IsCopyOf(const std::string& copy, const std::string& original);
bool IsBareFileName(const std::string& name);
