/*
 * Byte-wise text operations over one std::string. Cutting and deleting pull out-of-range numbers
 * back into the text through clamp_index, while searching answers -1 for a start outside it. Null
 * operands of comparing, assigning and joining count as empty text.
 */
#include "platform/cstring.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Brings value into 0..size. The sign is tested first because a negative int cast to size_t would
// turn into a huge number.
size_t clamp_index(int value, size_t size) {
    if (value < 0) {
        return 0;
    }
    return static_cast<size_t>(value) > size ? size : static_cast<size_t>(value);
}

} // namespace

CString CString::Left(int count) const {
    return CString(bytes_.substr(0, clamp_index(count, bytes_.size())));
}

CString CString::Right(int count) const {
    size_t n = clamp_index(count, bytes_.size());
    return CString(bytes_.substr(bytes_.size() - n));
}

CString CString::Mid(int first) const {
    return CString(bytes_.substr(clamp_index(first, bytes_.size())));
}

CString CString::Mid(int first, int count) const {
    size_t start = clamp_index(first, bytes_.size());
    // The count is limited to what remains behind start: in "abcde", Mid(3, 10) takes the 2 bytes
    // "de".
    return CString(bytes_.substr(start, clamp_index(count, bytes_.size() - start)));
}

int CString::Find(const char* sub, int start) const {
    // A start equal to the length is allowed, so an empty sub is found at the very end.
    if (!sub || start < 0 || static_cast<size_t>(start) > bytes_.size()) {
        return -1;
    }
    size_t at = bytes_.find(sub, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(char ch, int start) const {
    if (start < 0 || static_cast<size_t>(start) > bytes_.size()) {
        return -1;
    }
    size_t at = bytes_.find(ch, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Replace(const char* old_text, const char* new_text) {
    if (!old_text || !*old_text) {
        return 0;
    }
    const std::string from(old_text);
    const std::string to(new_text ? new_text : "");
    int count = 0;
    std::string out;
    size_t pos = 0;
    // The search runs over the unchanged bytes_ and resumes behind each match, so inserted text is
    // not searched again: "aaa" with "aa" replaced by "b" gives "ba", count 1.
    for (size_t at; (at = bytes_.find(from, pos)) != std::string::npos; pos = at + from.size()) {
        out.append(bytes_, pos, at - pos).append(to);
        ++count;
    }
    if (count > 0) {
        out.append(bytes_, pos, std::string::npos);
        bytes_.swap(out);
    }
    return count;
}

int CString::Delete(int index, int count) {
    size_t start = clamp_index(index, bytes_.size());
    bytes_.erase(start, clamp_index(count, bytes_.size() - start));
    return GetLength();
}

int CString::Compare(const char* other) const {
    // strcmp stops at the first zero byte, so two texts that differ only behind one are equal
    // here, though operator== between CStrings tells them apart.
    int r = std::strcmp(bytes_.c_str(), other ? other : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // This pass only measures, and it uses up the copy because a va_list cannot be walked twice.
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed < 0) {
        bytes_.clear();
    } else {
        // Formatting into a separate buffer keeps arguments that point into this text valid until
        // the assign; the extra byte holds the terminating zero.
        std::vector<char> buffer(static_cast<size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        bytes_.assign(buffer.data(), static_cast<size_t>(needed));
    }
    va_end(args);
}

CString& CString::operator=(const char* text) {
    bytes_ = text ? text : "";
    return *this;
}

CString& CString::operator+=(const CString& other) {
    bytes_ += other.bytes_;
    return *this;
}

CString& CString::operator+=(const char* text) {
    bytes_ += text ? text : "";
    return *this;
}

CString& CString::operator+=(char ch) {
    bytes_ += ch;
    return *this;
}

CString operator+(const CString& a, const CString& b) {
    return CString(a.str() + b.str());
}

CString operator+(const CString& a, const char* b) {
    return CString(a.str() + (b ? b : ""));
}

CString operator+(const char* a, const CString& b) {
    return CString((a ? a : "") + b.str());
}
