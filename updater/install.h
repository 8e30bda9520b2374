#pragma once
// Installing the verified files of the update folder over the program folder, all or
// nothing, also across a kill or a power cut.

#include <string>
#include <vector>

#include "updater/update_files.h"

// Whether path (one trailing "/" ignored) is a folder.
bool is_directory(const std::string& path);

// The install's journal in the program folder: while it exists, an install is under way or
// was cut short.
constexpr const char* kInstallJournal = "update.journal";

// Installs exactly the given files (verified downloads, each named by its plain file name)
// from update_dir into program_dir: 1 when every one is in place, 0 when nothing was
// changed. Nothing else of update_dir is looked at.
//
// Each file is copied beside its target (checked once more against its size and MD5 on the
// way, so that what goes in is what was verified) and kept on disk; only then are all renamed
// into place, so a program or library that runs from the program folder keeps its mapped
// file. A journal, written and synced before the first staged file and again before the first
// rename, names every staged file and every second name of a replaced file, so that
// finish_interrupted_install can end what a kill or a power cut interrupted. A replaced file
// keeps its mode bits; a new file gets 0755 when it is a program (ELF or "#!"), else 0644.
int install_files(const std::string& update_dir, const std::string& program_dir,
                  const std::vector<UpdateFile>& files);

// Ends an install that the journal of program_dir shows was cut short: one cut short before
// its renames began is undone, one cut short during them is finished (or, when a rename
// cannot be done, undone), and the staged files and second names are removed, so that every
// target is either all old or all new. Nothing to do without a journal. True when no
// interrupted install is left.
bool finish_interrupted_install(const std::string& program_dir);
