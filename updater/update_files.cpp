#include "updater/update_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "gateway/gateway.h"
#include "platform/owners/dir.h"
#include "platform/owners/evp.h"
#include "platform/platform.h"
#include "updater/file_descriptor.h"
#include "updater/update_checker.h"

std::vector<UpdateFile> g_updateFiles;

namespace {

bool is_gbk_lead(unsigned char c) {
    return c >= 0x81 && c <= 0xfe;
}

// The range takes in ASCII letters and 0x5C, so a byte can only be judged a trail right after a
// lead.
bool is_gbk_trail(unsigned char c) {
    return c >= 0x40 && c <= 0xfe && c != 0x7f;
}

// Texts from the answer go into the log with their control characters as "?", so that no
// answer can write lines of its own there.
std::string printable(std::string text) {
    for (char& c : text) {
        // Without the cast, a signed char would make every GBK byte negative, thus below 0x20, and
        // turn Chinese text into "?".
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return text;
}

// The declared size: decimal digits only, within the download cap (0 for an empty file).
bool parse_size(const std::string& text, size_t& size) {
    if (text.empty() || text.size() > 16) {
        return false;
    }
    unsigned long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > kDownloadCap) {
        return false;
    }
    size = static_cast<size_t>(value);
    return true;
}

bool file_size_of(const std::string& path, size_t& size) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    size = static_cast<size_t>(st.st_size);
    return true;
}

// Why the file cannot be used, or "" when it was downloaded and verified.
std::string fetch_one(const std::string& update_dir, const UpdateFile& file,
                      const std::string& ca_file) {
    if (!is_plain_file_name(file.filename)) {
        return "the file name is no plain name";
    }
    size_t size = 0;
    if (!parse_size(file.file_size, size)) {
        return "the size \"" + file.file_size + "\" is no size";
    }
    const std::string path = update_dir + "/" + file.filename;
    // The declared size is the cap: a longer body stops the download.
    const int result =
        download_to_file(file.file_url, path, size, 0, Redirects::kSameScheme, ca_file);
    if (result != kHttpOk) {
        return result == kHttpTimeout ? "the download timed out" : "the download failed";
    }
    size_t actual = 0;
    if (!file_size_of(path, actual) || actual != size) {
        return "the download holds " + std::to_string(actual) + " bytes, not " + file.file_size;
    }
    std::string md5;
    if (!file_md5_hex(path, md5)) {
        return "the downloaded file cannot be read";
    }
    if (md5 != file.file_md5) {
        return "the MD5 " + md5 + " differs from " + file.file_md5;
    }
    return std::string();
}

} // namespace

bool is_plain_file_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    // Walks by character, not by byte: 0x95 0x5C passes as one pair, while 0x5C after an ASCII
    // letter is refused. A lead byte without a valid trail is judged alone.
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (is_gbk_lead(c) && i + 1 < name.size() &&
            is_gbk_trail(static_cast<unsigned char>(name[i + 1]))) {
            ++i; // a two-byte character; its trail byte may be 0x5C without being a "\"
            continue;
        }
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') {
            return false;
        }
    }
    return true;
}

bool file_md5_hex(const std::string& path, std::string& hex) {
    const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return fd.get() >= 0 && md5_hex_of_reads(fd.get(), nullptr, hex);
}

bool md5_hex_of_reads(int fd, const std::function<bool(const char*, size_t)>& each_piece,
                      std::string& hex) {
    EvpMdCtxPtr context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) {
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        if (EVP_DigestUpdate(context.get(), buffer, static_cast<size_t>(n)) != 1 ||
            (each_piece && !each_piece(buffer, static_cast<size_t>(n)))) {
            return false;
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
        return false;
    }
    static const char kDigits[] = "0123456789abcdef";
    hex.clear();
    for (unsigned int i = 0; i < length; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 15];
    }
    return true;
}

size_t download_update_files(const std::string& update_dir, const std::vector<UpdateFile>& files,
                             const std::string& ca_file) {
    size_t verified = 0;
    for (const UpdateFile& file : files) {
        const std::string why = fetch_one(update_dir, file, ca_file);
        if (!why.empty()) {
            write_log(printable("Update file " + file.filename + " refused: " + why),
                      kUpdateLogError);
            // Removes the files verified earlier too, yet their count is still returned: when the
            // third of three fails, the result is 2, which the caller tells from success by
            // comparing it with files.size().
            empty_folder(update_dir);
            break;
        }
        ++verified;
    }
    return verified;
}

namespace {

// Deeper than any folder an update or its service makes; a deeper tree is left as it is.
constexpr int kMaxDepth = 64;

// Removes every entry of the open folder: folders with all they hold, links as links (never
// followed). False when anything stays.
bool remove_entries(int folder, int depth) {
    const int listing_fd = dup(folder);
    DirPtr listing(listing_fd >= 0 ? fdopendir(listing_fd) : nullptr);
    if (!listing) {
        if (listing_fd >= 0) {
            close(listing_fd);
        }
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    bool ok = true;
    for (const std::string& name : names) {
        struct stat st;
        if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = ok && errno == ENOENT;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const FileDescriptor sub(
                openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            ok = sub.ok() && depth < kMaxDepth && remove_entries(sub.get(), depth + 1) && ok;
            ok = unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 && ok;
        } else {
            ok = unlinkat(folder, name.c_str(), 0) == 0 && ok;
        }
    }
    return ok;
}

} // namespace

bool empty_folder(const std::string& folder) {
    const FileDescriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return fd.ok() && remove_entries(fd.get(), 0);
}

bool make_empty_folder(const std::string& folder) {
    struct stat st;
    if (lstat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && unlink(folder.c_str()) != 0) {
        return false;
    }
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        return false;
    }
    return empty_folder(folder);
}
