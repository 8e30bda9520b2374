#pragma once
// Installing the update folder over the program folder.

#include <string>

// Whether path (one trailing "/" ignored) is a folder.
bool is_directory(const std::string& path);

// Copies the tree of source over target, all or nothing: 1 when every file of source is in
// place, 0 when nothing was changed. 0 when source is no folder or target cannot be made;
// 1 at once when both are the same folder.
//
// Every file is first staged as a temporary file beside its target; only when all are
// staged are they renamed into place, so a program or library that runs from the target
// keeps its mapped file, and a failure anywhere removes what was staged and keeps the target
// as it was. A replaced file keeps its mode bits; a new file gets 0755 when it is a program
// (ELF or "#!"), else 0644.
int copy_folder(const std::string& source, const std::string& target);
