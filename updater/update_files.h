#pragma once
// The files an update offers, and their download into the "update" folder.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// One file offered by the update service, texts as received (local code page).
struct UpdateFile {
    std::string filename;  // a plain name: the file's name in "update" and in the program folder
    std::string file_size; // its size in bytes, decimal
    std::string file_url;  // where it is downloaded from (http or https)
    std::string file_md5;  // MD5 of the whole file, 32 lower-case hexadecimal digits
};

// The files of the last answer, in its order.
extern std::vector<UpdateFile> g_updateFiles;

// Whether name can only mean a file directly in a folder: not empty, not "." or "..", and
// free of "/", "\", ":", NUL and control characters (a GBK character's trail byte is no "\").
bool is_plain_file_name(const std::string& name);

// The MD5 of a whole file as 32 lower-case hexadecimal digits; false when it cannot be read.
bool file_md5_hex(const std::string& path, std::string& hex);

// Reads fd to its end in pieces (an update file may be larger than is wise to hold in memory),
// hashing each and handing it to each_piece when one is given; hex then holds the MD5 as 32
// lower-case hexadecimal digits. False when a read, the hash or each_piece fails.
bool md5_hex_of_reads(int fd, const std::function<bool(const char*, size_t)>& each_piece,
                      std::string& hex);

// Downloads the files in order into update_dir, each verified before the next is fetched: a
// plain name, a decimal size (0 for an empty file), a 2xx download of exactly that size, the
// MD5 of the whole file equal to file_md5. The first file that fails empties update_dir, is
// logged, and ends the downloads. ca_file: the CA file HTTPS trusts, empty for the system's
// store. Returns how many files were verified: files.size() when all were.
size_t download_update_files(const std::string& update_dir, const std::vector<UpdateFile>& files,
                             const std::string& ca_file);

// Removes everything in folder: files, links (as links, never followed) and folders with all
// they hold. False when folder is no folder (a link to one included) or something stays.
bool empty_folder(const std::string& folder);

// Makes folder an empty folder of its own: a link or file of that name is removed (never
// followed), a missing folder made, and whatever it holds removed as empty_folder does.
bool make_empty_folder(const std::string& folder);
