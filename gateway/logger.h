#pragma once
// The daily file logger and the program-folder paths that every deliverable uses.

#include <string>
#include <string_view>

// The folder of the running process's executable (the host program's, also inside the
// library), without a trailing separator.
std::string exe_dir();
// exe_dir(), "/", name.
std::string exe_path(std::string_view name);
// exe_dir() followed by "/Log".
std::string log_dir();
// Today's log file name: the local date "%Y-%m-%d", the deliverable's suffix, ".log".
std::string log_file_name();

// Appends "<local time>:  <level> <message>" and a line end to today's file in log_dir(),
// creating the folder and the file on demand. Every line break is written as CR LF. Lines
// from several threads never mix: one lock and one append-mode write per line.
// Returns 1 when the line was written, 0 when a file error lost it (callers ignore it).
int write_log(std::string_view message, std::string_view level);

// The suffix of the daily file name: "_vemtora" (library and console, the default),
// "_assist" (assistant), "_update" (updater). Set once by a program before it logs.
void set_log_suffix(std::string_view suffix);

// Stateless helpers the design groups in one class with one process-wide instance.
class FileUtil {
public:
    virtual ~FileUtil() = default;
    std::string exe_path(std::string_view name) const { return ::exe_path(name); }
    // Deletes every file in the folder name below exe_dir() (creating it when missing);
    // sub-folders stay. 1, or 0 when the folder cannot be listed.
    int clear_folder(std::string_view name) const;
};

extern FileUtil g_fileUtil;
