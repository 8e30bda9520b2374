/*
 * Splits configuration text into lines and keeps the accepted ones as key and value in file order.
 * read loads a file and passes it to parse, which hands each line to take_line, where the limits
 * are applied. Repeated keys are all kept; choosing between them is left to the caller.
 */
#include "gateway/config_file.h"

#include "gateway/logger.h"
#include "platform/platform.h"

bool ConfigFile::read(const std::string& path) {
    // Cleared before the file is tried, so a failed read leaves no entries of an earlier one.
    entries_.clear();
    std::string text;
    if (!platform::file_exists(path) || !platform::read_file(path, text)) {
        return false;
    }
    parse(text, path);
    return true;
}

void ConfigFile::parse(const std::string& text, const std::string& name) {
    entries_.clear();
    size_t line_number = 0;
    size_t start = 0;
    while (start < text.size()) {
        ++line_number;
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            // The last line has no break, so a CR at its end stays in the value.
            take_line(text.substr(start), false, name, line_number);
            break;
        }
        take_line(text.substr(start, end - start), true, name, line_number);
        start = end + 1;
    }
}

void ConfigFile::take_line(std::string line, bool has_break, const std::string& name,
                           size_t line_number) {
    // Text mode: the CR of a CR LF line end is no part of the line.
    if (has_break && !line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    // The lines are C texts: a zero byte ends one.
    size_t zero = line.find('\0');
    if (zero != std::string::npos) {
        line.resize(zero);
        has_break = false;
    }
    if (line.size() > kMaxLineBytes) {
        write_log(gbk_text("配置文件中的行过长，已跳过：") + name + " line " +
                      std::to_string(line_number),
                  kLogError);
        return;
    }
    // The break counts here: "a=" followed by one makes 3 and is kept with an empty value, but as
    // the unbroken last line it makes 2 and is skipped.
    if (line.size() + (has_break ? 1 : 0) <= 2) {
        return;
    }
    size_t equals = line.find('=');
    if (equals == std::string::npos) {
        return;
    }
    ConfigEntry entry{line.substr(0, equals), line.substr(equals + 1)};
    if (entry.key.size() > kMaxKeyBytes || entry.value.size() > kMaxValueBytes) {
        write_log(gbk_text("配置文件中的键或值过长，已跳过：") + name + " line " +
                      std::to_string(line_number),
                  kLogError);
        return;
    }
    entries_.push_back(std::move(entry));
}
