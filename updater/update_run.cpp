#include "updater/update_run.h"

#include <cstdlib>

#include "console/console.h"
#include "gateway/gateway.h"
#include "platform/platform.h"
#include "updater/install.h"
#include "updater/update_checker.h"
#include "updater/update_files.h"

namespace {

long positive_from_environment(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) {
        return fallback;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The whole text must be a number: "10x", "0" and "-5" all give the fallback.
    return *end == '\0' && value > 0 ? value : fallback;
}

bool console_runs(const UpdateSettings& settings) {
    if (settings.console_dir.empty()) {
        return is_process_running(settings.console_name);
    }
    return platform::is_process_running_in(settings.console_name, settings.console_dir);
}

} // namespace

UpdateSettings update_settings_from_environment(const std::string& program_dir) {
    UpdateSettings settings;
    settings.program_dir = program_dir;
    settings.wait_ms = static_cast<unsigned>(
        positive_from_environment("VEMTORA_UPDATE_WAIT_MS", settings.wait_ms));
    settings.looks =
        static_cast<int>(positive_from_environment("VEMTORA_UPDATE_LOOKS", settings.looks));
    if (const char* dir = std::getenv("VEMTORA_UPDATE_CONSOLE_DIR")) {
        settings.console_dir = dir;
    }
    return settings;
}

bool wait_for_consoles(const UpdateSettings& settings) {
    for (int look = 0; look < settings.looks; ++look) {
        // An empty function counts as false, so the platform's sleep is the default.
        if (settings.sleep) {
            settings.sleep(settings.wait_ms);
        } else {
            platform::sleep_ms(settings.wait_ms);
        }
        // The wait comes before each look, so the defaults give up after 11 waits of 10000 ms,
        // about 110 seconds.
        if (!console_runs(settings)) {
            return true;
        }
    }
    return false;
}

std::string update_folder(const std::string& program_dir) {
    return program_dir + "/update";
}

int install_update(const std::string& program_dir, const std::vector<UpdateFile>& files) {
    const std::string update = update_folder(program_dir);
    const int installed = install_files(update, program_dir, files);
    empty_folder(update);
    return installed;
}

bool run_update(UpdateChecker& checker, const UpdateSettings& settings) {
    // First of all: an install that a kill or a power cut interrupted is ended.
    finish_interrupted_install(settings.program_dir);
    checker.check_for_update();
    const std::string update = update_folder(settings.program_dir);
    // Whatever an earlier run or anyone else left there goes: only this run's files count.
    make_empty_folder(update);
    const size_t verified = download_update_files(update, g_updateFiles, checker.ca_file);
    if (verified == 0 || verified != g_updateFiles.size()) {
        return false;
    }
    if (!wait_for_consoles(settings)) {
        write_log("A console still runs; the update waits in the update folder", kUpdateLogInfo);
        return false;
    }
    return install_update(settings.program_dir, g_updateFiles) == 1;
}
