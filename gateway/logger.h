#pragma once
// The daily file logger that every deliverable uses, in the folder log_dir()
// (platform/program_paths.h).

#include <string>
#include <string_view>

#include "gateway/log_levels.h"

// Today's log file name: the local date "%Y-%m-%d", the deliverable's suffix, ".log".
std::string log_file_name();

// The longest line written whole (time, level and message; the line end not counted). A
// longer message is cut so that the line ends at this length, followed by kLogCutMarker,
// the number of bytes cut and "]": a huge request or reply cannot grow the log by megabytes.
constexpr size_t kLogLineCap = 32 * 1024;
constexpr const char* kLogCutMarker = " ...[line cut: ";

// Appends "<local time>:  <level> <message>" and a line end to today's file in log_dir(),
// creating the folder and the file on demand, both readable by owner and group only (0750
// and 0640). A Log link is followed only to a folder inside the program folder, and a day's
// file that is a link or no regular file is never written: such a line is lost. Every
// line break is written as CR LF. Lines from several threads never mix: one lock and one
// append-mode write per line. The day's file stays open between lines; each line still goes
// to the file at the day's path, so that a new day, a file moved or deleted and a folder
// removed while the program runs are met by the next line. Returns 1 when the line was
// written, 0 when a file error lost it (callers ignore it).
int write_log(std::string_view message, std::string_view level);

// The suffix of the daily file name: "_vemtora" (library and console, the default),
// "_assist" (assistant), "_update" (updater). Set once by a program before it logs.
void set_log_suffix(std::string_view suffix);
