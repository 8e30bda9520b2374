#pragma once
// The key=value format of every configuration file of the system.
//
// A line, read in text mode (CR LF counts as one line break), holds a key, "=", and a
// value: the key is everything before the first "=", the value everything after it up to
// the line break (it may hold "=" itself). Nothing is trimmed, keys are compared exactly,
// and there are no sections or comments: a line without "=" is skipped, and so is a line
// of two bytes or less, its line break included. A line longer than kMaxLineBytes, or
// whose key or value is over its limit, is skipped whole with a log line: a piece of it
// must never act as a line of its own.

#include <cstddef>
#include <string>
#include <vector>

struct ConfigEntry {
    std::string key;
    std::string value;
};

class ConfigFile {
public:
    static constexpr size_t kMaxLineBytes = 2099; // without the line break
    static constexpr size_t kMaxKeyBytes = 99;
    static constexpr size_t kMaxValueBytes = 1999;

    // Reads the file's entries in file order. False (and no entries) when it cannot be
    // opened or read; a missing file is no error worth a log line.
    bool read(const std::string& path);
    // The same rules over text already in memory; name stands for the file in log lines.
    void parse(const std::string& text, const std::string& name);

    const std::vector<ConfigEntry>& entries() const { return entries_; }

private:
    void take_line(std::string line, bool has_break, const std::string& name, size_t line_number);

    std::vector<ConfigEntry> entries_;
};
