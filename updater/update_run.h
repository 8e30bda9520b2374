#pragma once
// One run of the updater: check, download, wait until no console runs, install.

#include <functional>
#include <string>
#include <vector>

#include "updater/update_files.h"

class UpdateChecker;

struct UpdateSettings {
    std::string program_dir;
    // The wait before each look for a running console, and the number of looks.
    unsigned wait_ms = 10000;
    int looks = 11;
    // The console's executable file name, and the folder its executable must lie in to
    // count (empty: anywhere on the machine).
    std::string console_name = "VemtoraConsole";
    std::string console_dir;
    // How the updater waits (tests count the looks through it).
    std::function<void(unsigned)> sleep;
};

// The settings for a program folder: the defaults above, with VEMTORA_UPDATE_WAIT_MS,
// VEMTORA_UPDATE_LOOKS (positive integers) and VEMTORA_UPDATE_CONSOLE_DIR from the
// environment when given.
UpdateSettings update_settings_from_environment(const std::string& program_dir);

// Up to settings.looks times: waits, then looks for a running console. True as soon as a
// look finds none; false when one still runs after the last look.
bool wait_for_consoles(const UpdateSettings& settings);

// The update folder of a program folder.
std::string update_folder(const std::string& program_dir);

// Installs the verified files from the update folder over the program folder and then
// empties the update folder, whether or not the install succeeded. 1 when installed, 0
// otherwise.
int install_update(const std::string& program_dir, const std::vector<UpdateFile>& files);

// The whole run after start-up: an interrupted install ended, the update check, a fresh
// update folder, the downloads, and, when every offered file was verified, the wait and the
// install. True when an update was installed.
bool run_update(UpdateChecker& checker, const UpdateSettings& settings);
