#pragma once
// The program folder and the paths every deliverable builds from it. The program folder is
// the folder of the running process's executable (/proc/self/exe): inside the payment
// library that is the host program's folder, not the library's, as the design wants.

#include <string>
#include <string_view>

// The program folder, without a trailing "/" ("/" for a program in the root, "." when the
// executable cannot be read). Read once: an executable does not move while it runs.
std::string exe_dir();
// exe_dir(), "/", name.
std::string exe_path(std::string_view name);
// exe_dir() followed by "/Log", the folder of the daily log files.
std::string log_dir();

// Stateless helpers the design groups in one class with one process-wide instance.
class FileUtil {
public:
    virtual ~FileUtil() = default;
    std::string exe_path(std::string_view name) const { return ::exe_path(name); }
    // Deletes every file and link (as a link) in the folder name below exe_dir() (creating
    // it when missing); sub-folders stay. 1, or 0 when the folder cannot be listed, or when
    // it is a link that leads out of exe_dir(): nothing is deleted through such a link.
    int clear_folder(std::string_view name) const;
};

extern FileUtil g_fileUtil;
