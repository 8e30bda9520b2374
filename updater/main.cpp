// VemtoraUpdate: brings the program folder to the update service's current version. It has
// no window; it logs its work to its own daily file and ends by itself. The console starts
// it, hidden and not waited for, whenever none runs.

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include <wx/msgdlg.h>

#include "gateway/gateway.h"
#include "platform/ui/ui.h"
#include "updater/updater.h"

namespace {

constexpr const char* kAppName = "VemtoraUpdate";
// The one message text of the program.
constexpr const char* kSocketFailure = "Windows 通信端口初始化失败。";

// Constructed at start, once the log has its name, so that what reading the configuration
// logs lands in the updater's file.
std::optional<UpdateChecker> g_updateChecker;

// The program cannot work when it may not open network sockets (a limit on descriptors, a
// sandbox that forbids them): it looks once, before any work.
bool network_sockets_ready() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

// With a display, the box; without one (a service, a remote shell), standard error and
// the log, since nobody would see a box.
void report_socket_failure() {
    const std::string text = gbk_text(kSocketFailure);
    if (platform::ui::start_framework().ok()) {
        wxMessageBox(platform::ui::to_wx(CString(text)), kAppName, wxOK);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", kAppName, kSocketFailure);
    write_log(text, kUpdateLogError);
}

void write_closing_lines() {
    write_log(gbk_text("@@@@@@@@@@@@@@@@ 退出VemToraUpdate.exe @@@@@@@@@@@@@@@@@@@@@@"),
              kUpdateLogInfo);
    write_log("", "");
}

} // namespace

int main() {
    set_log_suffix("_update");
    g_updateChecker.emplace();
    if (!network_sockets_ready()) {
        report_socket_failure();
        return 1;
    }
    write_log(gbk_text("@@@@@@@@@@@@@@@@ 启动VemToraUpdate.exe @@@@@@@@@@@@@@@@@@@@@@"),
              kUpdateLogInfo);
    run_update(*g_updateChecker, update_settings_from_environment(exe_dir()));
    write_closing_lines();
    return 0;
}
