// File names with Windows rules on this machine: '\' and '/' both separate,
// and each component is found without regard to case.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Names compare without regard to case as Windows does for this system's
// Shift-JIS names: only the single-byte letters a-z and A-Z fold; both bytes of
// a two-byte character compare as they are (0x83 0x61 is not 0x83 0x41).
std::string FoldNameCase(const std::string& name);  // a-z upper-cased outside pairs
bool NamesMatchIgnoringCase(const char* a, const char* b);

// Turns a relative or absolute path written with '\' or '/' into a host path.
// Each component that exists under another case is replaced by the name on
// disk; a component that does not exist is kept as given, so a file created
// through the result gets the name as the caller wrote it.
std::string FindPathIgnoringCase(const std::string& path);

// fopen through FindPathIgnoringCase: "Key.ini" opens the key.ini on disk.
FILE* OpenFileIgnoringCase(const char* path, const char* mode);

// What a lookup learnt of the names it found.
enum class NameState {
  Found,    // every component is there (as the listings of its folders show)
  Missing,  // a component is not there, so nothing by that path can be opened
  Unknown,  // some folder was asked without being remembered; open to see
};

// The components of rest (relative, written with '\' or '/') found below
// folder, a host folder taken as it stands (absolute for folders to be
// remembered), joined with '/'. Empty components are skipped.
std::string FindNamesIgnoringCase(const std::string& folder, const char* rest, NameState* state);

// The lookups made on this thread while a scope lives see the folders as they
// were when its outermost scope began, and one current directory: an open
// that looks up several names takes the change reports once.
struct FolderLookupScope {
  FolderLookupScope();
  ~FolderLookupScope();
  FolderLookupScope(const FolderLookupScope&) = delete;
  FolderLookupScope& operator=(const FolderLookupScope&) = delete;
};
// The host's current directory (read once per outermost scope); "" when it
// cannot be read. Valid until the next call on this thread.
const std::string& CurrentHostFolder();
// From now on, the lookups of the calling thread learn that a watched folder
// changed from a signal (SIGIO, sent to this thread by the kernel inside the
// system call that made the change) instead of asking the kernel at each
// lookup. Only where SIGIO is neither handled nor ignored elsewhere and this
// thread does not block it; false when it stays as before. The thread must
// keep SIGIO unblocked. Other threads go on asking.
bool LearnFolderChangesBySignal();
// Changes whenever remembered listings are forgotten: a lookup's Found or
// Missing stays true while this stays the same. It takes the change reports
// first (once per scope), as every lookup does.
uint64_t FolderListingGeneration();
