#pragma once
// CString: the framework text class of the Windows design, holding bytes in the local
// code page (GBK). It offers what the system uses of it and no more; lengths and
// positions count bytes, as they do for the design's multi-byte build.

#include <cstdarg>
#include <string>
#include <string_view>

class CString {
public:
    CString() = default;
    CString(const char* text) : bytes_(text ? text : "") {}
    CString(const char* data, int length) : bytes_(data ? std::string(data, length > 0 ? length : 0) : "") {}
    CString(std::string bytes) : bytes_(std::move(bytes)) {}

    int GetLength() const { return static_cast<int>(bytes_.size()); }
    bool IsEmpty() const { return bytes_.empty(); }
    void Empty() { bytes_.clear(); }
    const char* GetString() const { return bytes_.c_str(); }
    // A CString is no plain pointer: pass GetString() to printf-style functions.
    operator const char*() const { return bytes_.c_str(); }
    operator std::string_view() const { return bytes_; }
    const std::string& str() const { return bytes_; }
    char GetAt(int index) const { return bytes_.at(static_cast<size_t>(index)); }

    // Sub-texts; counts and positions out of range are clamped, as the framework does.
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    // Position of the first occurrence at or after start, or -1.
    int Find(const char* sub, int start = 0) const;
    int Find(char ch, int start = 0) const;
    // Replaces every occurrence; returns how many were replaced.
    int Replace(const char* old_text, const char* new_text);
    // Removes count bytes at index; returns the new length.
    int Delete(int index, int count = 1);
    // strcmp-like result over the bytes.
    int Compare(const char* other) const;

    // printf-style formatting into this text.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    CString& operator=(const char* text);
    CString& operator+=(const CString& other);
    CString& operator+=(const char* text);
    CString& operator+=(char ch);

    friend bool operator==(const CString& a, const CString& b) { return a.bytes_ == b.bytes_; }
    friend bool operator!=(const CString& a, const CString& b) { return a.bytes_ != b.bytes_; }
    friend bool operator==(const CString& a, const char* b) { return a.bytes_ == (b ? b : ""); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    friend bool operator<(const CString& a, const CString& b) { return a.bytes_ < b.bytes_; }

private:
    std::string bytes_;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const char* b);
CString operator+(const char* a, const CString& b);
