/*
 * Maps a gateway id to a place in the program folder and to a built double, and copies one to the
 * other. The test and the loaded double then talk through files beside the library: script()
 * writes what the double answers, received() and calls() read what it recorded. Installing wipes
 * those files, so script() comes after install().
 */
#include "tests/fakes/outside_libraries/outside_libraries.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace fakeoutside {
namespace {

std::string built_double(const std::string& gate_id) {
    if (gate_id == "0033") {
        return FAKE_PREPAY_MAP_SERVICE_LIBRARY;
    }
    if (gate_id == "0056") {
        return FAKE_INSURANCE_LIBRARY;
    }
    return FAKE_MAP_SERVICE_LIBRARY;
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

OutsideLibraries::OutsideLibraries(std::string program_dir)
    : program_dir_(std::move(program_dir)) {}

std::string OutsideLibraries::path(const std::string& gate_id) const {
    if (gate_id == "0033") {
        return program_dir_ + "/SPOSDLL/prepay/p_mapservice.so";
    }
    if (gate_id == "0056") {
        return program_dir_ + "/pkdll/pksoftpos.so";
    }
    return program_dir_ + "/SPOSDLL/mapservice.so";
}

void OutsideLibraries::install(const std::string& gate_id) const {
    copy_double(built_double(gate_id), gate_id);
}

// Swaps the doubles: "0056" gets the map service one, while "0034" gets the insurance one, whose
// entry is InsuranceTrans and not MapService.
void OutsideLibraries::install_without_entry(const std::string& gate_id) const {
    copy_double(built_double(gate_id == "0056" ? "0034" : "0056"), gate_id);
}

void OutsideLibraries::copy_double(const std::string& built, const std::string& gate_id) const {
    // Removing first clears old scripts and records, and makes the copy a new file, so a process
    // that still has the old library mapped is not written into.
    remove(gate_id);
    const fs::path target = path(gate_id);
    fs::create_directories(target.parent_path());
    fs::copy_file(built, target, fs::copy_options::overwrite_existing);
}

void OutsideLibraries::remove(const std::string& gate_id) const {
    const std::string target = path(gate_id);
    std::error_code ignored;
    // "" is the library itself. A new kind of side file must be added here, or it would survive
    // into the next install.
    for (const char* what : {"", ".answer", ".result", ".strout", ".resp_add_info", ".request",
                             ".strin", ".add_info", ".calls"}) {
        fs::remove(target + what, ignored);
    }
}

void OutsideLibraries::script(const std::string& gate_id, const char* what,
                              const std::string& bytes) const {
    std::ofstream out(path(gate_id) + "." + what, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string OutsideLibraries::received(const std::string& gate_id, const char* what) const {
    return read_all(path(gate_id) + "." + what);
}

int OutsideLibraries::calls(const std::string& gate_id) const {
    const std::string lines = read_all(path(gate_id) + ".calls");
    int count = 0;
    for (char c : lines) {
        // Each call appends one line, so "call\ncall\n" counts 2; a missing file counts 0.
        count += c == '\n';
    }
    return count;
}

} // namespace fakeoutside
