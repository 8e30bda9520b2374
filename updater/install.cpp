#include "updater/install.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gateway/gateway.h"
#include "platform/platform.h"
#include "updater/file_descriptor.h"
#include "updater/update_checker.h"
#include "updater/update_files.h"

namespace {

constexpr mode_t kProgramMode = 0755;
constexpr mode_t kDataMode = 0644;
constexpr char kElfMagic[4] = {0x7f, 'E', 'L', 'F'};

// The journal is written under this name and renamed onto kInstallJournal, so that a kill
// while writing it leaves the journal before it whole.
constexpr const char* kJournalNext = "update.journal.new";
constexpr const char* kJournalHead = "VemtoraUpdate install journal 1";

// How far the install got. Written before what it names begins.
enum class Phase {
    kStage,    // staged files and second names are being made; no target has changed
    kCommit,   // every file is staged and synced; renames onto the targets may have begun
    kRollBack, // a rename failed: the renamed targets are being put back
};

const char* phase_word(Phase phase) {
    switch (phase) {
    case Phase::kStage:
        return "stage";
    case Phase::kCommit:
        return "commit";
    case Phase::kRollBack:
        return "rollback";
    }
    return "";
}

// One file of the install, by names in the program folder.
struct Entry {
    std::string target;
    std::string staged; // the new bytes, until renamed onto target
    std::string backup; // a second name of the replaced file; "" when target is new
};

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// A rename or removal in a folder lasts a power cut only once the folder itself is synced.
bool sync_folder(const std::string& dir) {
    const FileDescriptor fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.ok() && fsync(fd.get()) == 0;
}

bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t w = write(fd, data, size);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            return false;
        }
        data += w;
        size -= static_cast<size_t>(w);
    }
    return true;
}

// Puts the journal in place and on the disk: written beside, synced, renamed, the folder
// synced.
bool write_journal(const std::string& dir, Phase phase, const std::vector<Entry>& entries) {
    std::string text = std::string(kJournalHead) + "\nphase " + phase_word(phase) + "\n";
    for (const Entry& e : entries) {
        text += "file\t" + e.target + "\t" + e.staged + "\t" + e.backup + "\n";
    }
    text += "end\n";
    const std::string next = dir + "/" + kJournalNext;
    FileDescriptor fd(
        open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    bool ok = fd.ok() && write_all(fd.get(), text.data(), text.size()) && fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    ok = ok && rename(next.c_str(), (dir + "/" + kInstallJournal).c_str()) == 0 && sync_folder(dir);
    if (!ok) {
        unlink(next.c_str());
    }
    return ok;
}

// A name the journal gives: one directly in the program folder (a journal changed by hand
// reaches nowhere else).
bool journal_name(const std::string& name, bool may_be_empty) {
    return (may_be_empty && name.empty()) ||
           (is_plain_file_name(name) && name != kInstallJournal && name != kJournalNext);
}

enum class Read { kNone, kRead, kBad };

Read read_journal(const std::string& dir, Phase& phase, std::vector<Entry>& entries) {
    std::string text;
    const std::string path = dir + "/" + kInstallJournal;
    if (!exists(path)) {
        return Read::kNone;
    }
    if (!platform::read_file(path, text)) {
        return Read::kBad;
    }
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(text.substr(at, end - at));
    }
    if (lines.size() < 3 || lines[0] != kJournalHead || lines.back() != "end") {
        return Read::kBad;
    }
    if (lines[1] == "phase stage") {
        phase = Phase::kStage;
    } else if (lines[1] == "phase commit") {
        phase = Phase::kCommit;
    } else if (lines[1] == "phase rollback") {
        phase = Phase::kRollBack;
    } else {
        return Read::kBad;
    }
    for (size_t i = 2; i + 1 < lines.size(); ++i) {
        std::vector<std::string> fields;
        for (size_t at = 0;;) {
            const size_t tab = lines[i].find('\t', at);
            fields.push_back(lines[i].substr(at, tab - at));
            if (tab == std::string::npos) {
                break;
            }
            at = tab + 1;
        }
        if (fields.size() != 4 || fields[0] != "file" || !journal_name(fields[1], false) ||
            !journal_name(fields[2], false) || !journal_name(fields[3], true)) {
            return Read::kBad;
        }
        entries.push_back({fields[1], fields[2], fields[3]});
    }
    return Read::kRead;
}

// Removes what was made beside the targets before any rename: the targets are as they were.
void remove_staged(const std::string& dir, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
        unlink((dir + "/" + e.staged).c_str());
        if (!e.backup.empty()) {
            unlink((dir + "/" + e.backup).c_str());
        }
    }
}

// Renames every file still staged onto its target; false at the first that fails.
bool roll_forward(const std::string& dir, const std::vector<Entry>& entries, std::string& why) {
    for (const Entry& e : entries) {
        const std::string staged = dir + "/" + e.staged;
        if (exists(staged) && rename(staged.c_str(), (dir + "/" + e.target).c_str()) != 0) {
            why = "cannot rename into " + e.target + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

// Puts back every target: one whose staged file is still there was never renamed; one that
// was renamed gets its old file back from the second name, or is removed when it was new.
// Safe to repeat after a kill: a second name renamed back is gone, a removed target stays
// removed.
void roll_back(const std::string& dir, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
        const std::string staged = dir + "/" + e.staged;
        const std::string target = dir + "/" + e.target;
        if (exists(staged)) {
            unlink(staged.c_str());
            if (!e.backup.empty()) {
                unlink((dir + "/" + e.backup).c_str());
            }
        } else if (e.backup.empty()) {
            unlink(target.c_str());
        } else if (exists(dir + "/" + e.backup)) {
            rename((dir + "/" + e.backup).c_str(), target.c_str());
        }
    }
}

// The end of every install, finished or undone: the second names and the journal go.
void close_journal(const std::string& dir, const std::vector<Entry>& entries) {
    sync_folder(dir);
    for (const Entry& e : entries) {
        if (!e.backup.empty()) {
            unlink((dir + "/" + e.backup).c_str());
        }
    }
    unlink((dir + "/" + kInstallJournal).c_str());
    sync_folder(dir);
}

// A rename failed after the renames began: undone, the journal first saying so, so that a
// kill meanwhile is undone too.
void undo_commit(const std::string& dir, const std::vector<Entry>& entries) {
    write_journal(dir, Phase::kRollBack, entries);
    roll_back(dir, entries);
    close_journal(dir, entries);
}

bool fail(const std::string& why) {
    write_log("Install stopped, nothing changed: " + why, kUpdateLogError);
    return false;
}

// A name for this install's files beside the targets that no other install used.
std::string install_token() {
    unsigned char bytes[8];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        return std::to_string(getpid()) + "-" + std::to_string(std::rand());
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token += kDigits[b >> 4];
        token += kDigits[b & 15];
    }
    return token;
}

// Copies the verified file into the staged file, hashing what it copies: false unless the
// bytes are the declared size and MD5. head: the first bytes, to tell a program.
bool copy_verified(int in, int out, const UpdateFile& file, std::string& head) {
    unsigned long long total = 0;
    const auto copy_piece = [&](const char* piece, size_t n) {
        if (head.size() < 4) {
            head.append(piece, std::min<size_t>(4 - head.size(), n));
        }
        total += static_cast<unsigned long long>(n);
        return write_all(out, piece, n);
    };
    std::string hex;
    return md5_hex_of_reads(in, copy_piece, hex) &&
           total == std::strtoull(file.file_size.c_str(), nullptr, 10) && hex == file.file_md5;
}

bool looks_like_program(const std::string& head) {
    return (head.size() >= 4 && std::memcmp(head.data(), kElfMagic, sizeof kElfMagic) == 0) ||
           (head.size() >= 2 && head[0] == '#' && head[1] == '!');
}

// Writes the staged file of one entry (never through a link, never over a file that is there)
// and, for a replaced file, a second name of it.
bool stage_file(const std::string& update_dir, const std::string& dir, const UpdateFile& file,
                const Entry& e, bool keep_mode, mode_t mode) {
    const std::string source = update_dir + "/" + file.filename;
    const FileDescriptor in(open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!in.ok() || fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return fail("the verified file " + file.filename + " is gone from the update folder");
    }
    const std::string staged = dir + "/" + e.staged;
    FileDescriptor out(
        open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.ok()) {
        return fail("cannot make " + e.staged + ": " + std::strerror(errno));
    }
    std::string head;
    if (!copy_verified(in.get(), out.get(), file, head)) {
        return fail(file.filename + " is no longer what was verified, or cannot be copied");
    }
    if (!keep_mode) {
        mode = looks_like_program(head) ? kProgramMode : kDataMode;
    }
    bool ok = fchmod(out.get(), mode) == 0 && fsync(out.get()) == 0;
    ok = out.close() && ok;
    if (!ok) {
        return fail("cannot write " + e.staged);
    }
    // A hard link: the replaced file itself, without a byte written or copied.
    if (!e.backup.empty() &&
        link((dir + "/" + e.target).c_str(), (dir + "/" + e.backup).c_str()) != 0) {
        return fail("cannot keep " + e.target + " for a roll-back: " + std::strerror(errno));
    }
    return true;
}

} // namespace

bool is_directory(const std::string& path) {
    std::string p = path;
    if (!p.empty() && p.back() == '/') {
        p.pop_back();
    }
    return !p.empty() && platform::dir_exists(p);
}

int install_files(const std::string& update_dir, const std::string& dir,
                  const std::vector<UpdateFile>& files) {
    if (files.empty()) {
        return 0;
    }
    // Plan: where each file goes and with which mode, before anything is made.
    const std::string token = install_token();
    std::vector<Entry> entries;
    std::vector<bool> keep_mode;
    std::vector<mode_t> modes;
    for (const UpdateFile& file : files) {
        if (!journal_name(file.filename, false)) {
            return fail(file.filename + " is a name the install keeps for itself");
        }
        Entry e{file.filename, file.filename + "." + token + ".new", ""};
        struct stat st;
        bool keep = false;
        mode_t mode = kDataMode;
        if (lstat((dir + "/" + e.target).c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                return fail(e.target + " is a folder");
            }
            e.backup = file.filename + "." + token + ".old";
            keep = S_ISREG(st.st_mode);
            mode = st.st_mode & 07777;
        }
        for (const Entry& other : entries) {
            if (other.target == e.target) {
                return fail(e.target + " is offered twice");
            }
        }
        entries.push_back(e);
        keep_mode.push_back(keep);
        modes.push_back(mode);
    }
    if (!write_journal(dir, Phase::kStage, entries)) {
        return fail("cannot write the journal " + std::string(kInstallJournal));
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (!stage_file(update_dir, dir, files[i], entries[i], keep_mode[i], modes[i])) {
            remove_staged(dir, entries);
            close_journal(dir, entries);
            return 0;
        }
    }
    // Every staged file on the disk before the journal says the renames may begin.
    if (!sync_folder(dir) || !write_journal(dir, Phase::kCommit, entries)) {
        remove_staged(dir, entries);
        close_journal(dir, entries);
        return fail("cannot write the journal " + std::string(kInstallJournal));
    }
    std::string why;
    if (!roll_forward(dir, entries, why)) {
        undo_commit(dir, entries);
        return fail(why);
    }
    close_journal(dir, entries);
    return 1;
}

bool finish_interrupted_install(const std::string& dir) {
    // A journal not yet in place: the phase it was to begin never began.
    unlink((dir + "/" + kJournalNext).c_str());
    Phase phase = Phase::kStage;
    std::vector<Entry> entries;
    switch (read_journal(dir, phase, entries)) {
    case Read::kNone:
        return true;
    case Read::kBad:
        // Nothing in it can be trusted to name our files: the next install writes it anew.
        write_log(std::string("The install journal cannot be read; left as it is: ") +
                      kInstallJournal,
                  kUpdateLogError);
        return false;
    case Read::kRead:
        break;
    }
    std::string why;
    switch (phase) {
    case Phase::kStage:
        remove_staged(dir, entries);
        close_journal(dir, entries);
        write_log("An install cut short before its renames was undone", kUpdateLogInfo);
        break;
    case Phase::kCommit:
        if (roll_forward(dir, entries, why)) {
            close_journal(dir, entries);
            write_log("An install cut short during its renames was finished", kUpdateLogInfo);
        } else {
            undo_commit(dir, entries);
            write_log("An install cut short during its renames was undone: " + why,
                      kUpdateLogError);
        }
        break;
    case Phase::kRollBack:
        roll_back(dir, entries);
        close_journal(dir, entries);
        write_log("An install cut short while it was undone was undone", kUpdateLogInfo);
        break;
    }
    return true;
}
