#pragma once
// The owners of C streams: a file from fopen (fclose) and a pipe from popen (pclose, which
// also waits for the command).

#include <cstdio>
#include <memory>

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileClose>;

struct PipeClose {
    void operator()(std::FILE* pipe) const { pclose(pipe); }
};
using PipePtr = std::unique_ptr<std::FILE, PipeClose>;

// Closes the pipe now, for the command's wait status (pclose's result; -1 for no pipe).
inline int close_pipe(PipePtr pipe) {
    return pipe ? pclose(pipe.release()) : -1;
}
