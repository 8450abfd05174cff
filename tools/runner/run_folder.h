// The run's files on disk: the run folder, the copies a row plays from, the `latest` link,
// and the hashes that tell which files a run used.
//
// Contract:
//  - RunMakeFolder makes `parent`/<stamp> with a plain mkdir (never an existing folder): a
//    second run that starts in the same second gets `<stamp>-2`, `-3` and so on. The name
//    made is returned in `name`. Fails when the parent cannot be made or written.
//  - RunPointLatest points `parent`/latest at `name` by renaming a new link over the old
//    one, so a reader never sees it missing.
//  - RunCopyFile copies a file byte for byte (fails on a short read or write).
//  - RunHashFile is FNV-1a (64 bit) over the file's bytes; RunHashFiles over each named
//    file's name and bytes in turn (a missing file fails). Both print 16 hex digits.
//  - RunMakeDirs makes a folder and its parents (mkdir -p).
//  - RunWriteText writes a whole file (created or truncated) and fails with the reason
//    (ENOSPC as "No space left on device") when any of it, or its close, fails;
//    RunAppendText adds to one likewise.
//  - RunIsRegularFile: the path is a readable regular file (not a FIFO, device or folder,
//    which a reader would block on or read forever).
#pragma once

#include <string>
#include <vector>

#include "tools/runner/run_child.h"

int RunMakeFolder(const std::string& parent, const std::string& stamp, std::string& name, RunError& error);
int RunPointLatest(const std::string& parent, const std::string& name, RunError& error);
int RunCopyFile(const std::string& from, const std::string& to, RunError& error);
int RunHashFile(const std::string& path, std::string& hex, RunError& error);
int RunHashFiles(const std::string& folder, const std::vector<std::string>& names, std::string& hex, RunError& error);
int RunMakeDirs(const std::string& path, RunError& error);
bool RunIsReadable(const std::string& path);
bool RunIsRegularFile(const std::string& path);
int RunWriteText(const std::string& path, const std::string& text, RunError& error);
int RunAppendText(const std::string& path, const std::string& text, RunError& error);
// The absolute form of a path (relative to the working folder), without checking it exists.
std::string RunAbsolute(const std::string& path);
std::string RunUtcStamp();  // 20260101T120000Z
// The time now in UTC, through strftime with `format`.
std::string RunUtcNow(const char* format);
