/*
 * Gives tests a disposable working folder around the running executable and captures message boxes
 * in memory. Tests clear the folder, write input files by relative name, run the client and read
 * back what it left on disk. Boxes arrive through a plain callback into one mutex-guarded list,
 * which every recorder object shares.
 */
#include "tests/gateway/sign_in/program_folder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "gateway/logger.h"
#include "gateway/message_box.h"
#include "platform/files.h"
#include "platform/program_paths.h"

namespace fs = std::filesystem;

namespace test_support {

std::string ProgramFolder::dir() {
    return exe_dir();
}

std::string ProgramFolder::path(const std::string& name) {
    return dir() + "/" + name;
}

void ProgramFolder::reset() {
    // The link names the binary actually running, whose entry must survive the sweep below.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir())) {
        if (entry.path().filename() != self.filename()) {
            // The error code overload does not throw on a failed removal, so the sweep goes on to
            // the next entry.
            fs::remove_all(entry.path(), error);
        }
    }
}

void ProgramFolder::write(const std::string& name, const std::string& content) {
    const fs::path target = path(name);
    // Lets a name such as pic/logo.tmp work right after a reset has removed pic.
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << content;
}

bool ProgramFolder::exists(const std::string& name) {
    return fs::exists(path(name));
}

std::string ProgramFolder::read(const std::string& name) {
    std::string content;
    platform::read_file(path(name), content);
    return content;
}

std::string ProgramFolder::log_text() {
    std::string content;
    platform::read_file(log_dir() + "/" + log_file_name(), content);
    return content;
}

std::vector<std::string> ProgramFolder::files_in(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a folder that does not exist yields an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(path(folder), error)) {
        if (entry.is_regular_file()) {
            names.push_back(entry.path().filename().string());
        }
    }
    // Directory iteration order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

std::mutex g_boxMutex;
std::vector<std::pair<std::string, std::string>> g_boxes;

void record_box(const std::string& title, const std::string& text) {
    std::lock_guard<std::mutex> lock(g_boxMutex);
    g_boxes.emplace_back(title, text);
}

} // namespace

MessageBoxRecorder::MessageBoxRecorder() {
    clear();
    set_message_box_function(&record_box);
}

MessageBoxRecorder::~MessageBoxRecorder() {
    // Clears the callback without restoring an earlier one, so recorder lifetimes must not
    // overlap.
    set_message_box_function(nullptr);
}

std::vector<std::pair<std::string, std::string>> MessageBoxRecorder::boxes() const {
    std::lock_guard<std::mutex> lock(g_boxMutex);
    return g_boxes;
}

void MessageBoxRecorder::clear() {
    std::lock_guard<std::mutex> lock(g_boxMutex);
    g_boxes.clear();
}

} // namespace test_support
