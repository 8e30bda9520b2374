/*
 * Gives the tests scratch folders, shell commands, byte-exact file access and a log of their own.
 * Time-outs are placed in the environment while static objects are initialised, before any test
 * runs. ScratchDir and ShortHttpTimeOut undo their effect when they go out of scope.
 */
#include "tests/gateway/envelope/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

#include "gateway/logger.h"
#include "platform/files.h"
#include "platform/owners/file.h"
#include "platform/program_paths.h"

namespace {

// Time-outs for the whole test process: short enough that a silent server costs seconds,
// not minutes, and long enough for a loaded machine; ShortHttpTimeOut for the tests of
// the time-out itself.
const bool kShortTimeouts = [] {
    // The final 0 keeps a value that the environment already has.
    setenv("VEMTORA_HTTP_CONNECT_TIMEOUT_MS", "10000", 0);
    setenv("VEMTORA_HTTP_TIMEOUT_MS", "15000", 0);
    setenv("VEMTORA_DOWNLOAD_TIMEOUT_MS", "15000", 0);
    return true;
}();

} // namespace

namespace envelope_test {

ScratchDir::ScratchDir() {
    // A writable array, because mkdtemp() puts the chosen name into it.
    char pattern[] = "/tmp/vemtora_envelope_XXXXXX";
    if (!mkdtemp(pattern)) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    run("rm -rf " + quoted(path_));
}

ShortHttpTimeOut::ShortHttpTimeOut(const char* milliseconds) {
    setenv("VEMTORA_HTTP_TIMEOUT_MS", milliseconds, 1);
}

ShortHttpTimeOut::~ShortHttpTimeOut() {
    setenv("VEMTORA_HTTP_TIMEOUT_MS", "15000", 1);
}

// Gives the command's exit status, or -1 if it could not be started or was ended by a signal.
int run(const std::string& command, std::string* out) {
    PipePtr pipe(popen(command.c_str(), "r"));
    if (!pipe) {
        return -1;
    }
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) {
        if (out) {
            out->append(buffer, n);
        }
    }
    const int status = close_pipe(std::move(pipe));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // Single quotes allow no escape inside, so the quote is closed, written escaped and
        // reopened: it's becomes 'it'\''s'.
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

void write_bytes(const std::string& path, const std::string& bytes) {
    if (!platform::write_file_atomic(path, bytes)) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string read_bytes(const std::string& path) {
    std::string content;
    platform::read_file(path, content);
    return content;
}

std::string hex(const std::string& bytes) {
    static const char k[] = "0123456789abcdef";
    std::string out;
    // Unsigned, so that 0xD6 gives the indices 13 and 6, never negative ones.
    for (unsigned char c : bytes) {
        out += k[c >> 4];
        out += k[c & 15];
    }
    return out;
}

void use_private_log() {
    // The static makes this run once per process, however many tests call it.
    static const bool once = [] {
        set_log_suffix("_envelope_test_" + std::to_string(getpid()));
        std::atexit(clear_log); // one file per test process would pile up
        return true;
    }();
    (void)once;
}

std::string log_text() {
    return read_bytes(log_dir() + "/" + log_file_name());
}

void clear_log() {
    platform::remove_file(log_dir() + "/" + log_file_name());
}

} // namespace envelope_test
