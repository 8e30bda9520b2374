// A till that is no wx program: it loads libvemtora.so, registers both callbacks and runs a
// plain GLib main loop, the way a host keeps the modeless cashier dialog of a reused sign-in
// alive. What it sees goes to standard output, one event a line:
//   record <resultCode> / json <resultCode>   an answer (json "" for an empty one)
//   return <name> <result>                    an entry returned
//   unloaded                                  the library is gone
// Its run: pay1 signs in and shows the modal cashier dialog (the cashier ends it); pay2
// reuses the sign-in and opens the modeless dialog; while that dialog's message box is open,
// a pay from a host timer (payT, when the file "pay-from-timer" appears beside the host) is
// refused; once the box has answered, pay3 is called from the loop (it ends pay2's dialog
// first); once pay3's dialog
// has paid, its answer's callback calls vemtora_request again (refused); then pay4 opens a
// dialog that the library's unload ends.

#include <dlfcn.h>
#include <glib.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "gateway/gateway.h"
#include "service/vemtora.h"

namespace {

VemtoraRequestFn g_request = nullptr;
GMainLoop* g_loop = nullptr;
int g_phase = 0; // 2: pay2's dialog is open; 3: pay3's dialog is open

std::string request_for(const char* order_id) {
    const std::string json =
        std::string(R"({"operationCode":"00","merId":"M0001","merDepId":"D0001",)") +
        R"("merTermId":"T0001","deviceId":"DEV01","merOrdDate":"20261226","merOrdId":")" +
        order_id + R"(","ordAmt":"1205","ordDetail":[]})";
    return base64_encode(json, false);
}

void event(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

std::string result_code_of(const std::string& base64) {
    int length = 0;
    std::string text = base64_decode(base64.c_str(), static_cast<int>(base64.size()), false,
                                     &length);
    text.resize(static_cast<size_t>(length > 0 ? length : 0));
    const size_t at = text.find("\"resultCode\" : \"");
    return at == std::string::npos ? std::string() : text.substr(at + 16, 4);
}

gboolean run_pay3(gpointer) {
    g_phase = 3;
    event("return pay3 " + std::to_string(g_request(request_for("GLIB-3"))));
    return G_SOURCE_REMOVE;
}

std::string g_dir; // the host's folder

// The desk asks for a pay while pay2's dialog shows its box: a host's timer fires inside
// the box's loop, nested in the dialog's key handler.
gboolean pay_from_timer(gpointer) {
    const std::string trigger = g_dir + "/pay-from-timer";
    if (g_phase != 2 || access(trigger.c_str(), F_OK) != 0) {
        return G_SOURCE_CONTINUE;
    }
    unlink(trigger.c_str());
    event("return payT " + std::to_string(g_request(request_for("GLIB-T"))));
    return G_SOURCE_REMOVE;
}

gboolean quit_loop(gpointer) {
    g_main_loop_quit(g_loop);
    return G_SOURCE_REMOVE;
}

int on_record(CString resultCode, CString, CString, CString, CString, CString, CString, CString,
              CString, CString, CString, CString, CString, CString, CString, CString, CString,
              CString, CString, CString, CString, CString, CString) {
    event("record " + resultCode.str());
    return 0;
}

int on_json(std::string answer) {
    const std::string code = result_code_of(answer);
    event("json " + code);
    if (g_phase == 2 && code == "9999") {
        // pay2's message box has answered; the next pay comes from the loop, not from here
        g_idle_add(run_pay3, nullptr);
    } else if (g_phase == 3 && code == "0000") {
        event("reentrant " + std::to_string(g_request(request_for("GLIB-X"))));
        g_phase = 4;
        g_idle_add(quit_loop, nullptr);
    }
    return 0;
}

} // namespace

int main() {
    g_dir = [] {
        char path[4096];
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        std::string exe(path, n > 0 ? static_cast<size_t>(n) : 0);
        return exe.substr(0, exe.rfind('/'));
    }();
    const std::string& dir = g_dir;
    void* library = dlopen((dir + "/libvemtora.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        event(std::string("no library: ") + dlerror());
        return 2;
    }
    g_request = reinterpret_cast<VemtoraRequestFn>(dlsym(library, "vemtora_request"));
    auto on_records = reinterpret_cast<VemtoraResponseCallbackFn>(
        dlsym(library, "vemtora_response_callback"));
    auto on_jsons = reinterpret_cast<VemtoraResponseJsonCallbackFn>(
        dlsym(library, "vemtora_responseJson_callback"));
    if (!g_request || !on_records || !on_jsons) {
        event("no entries");
        return 2;
    }
    on_records(on_record);
    on_jsons(on_json);

    event("return pay1 " + std::to_string(g_request(request_for("GLIB-1"))));
    g_phase = 2;
    event("return pay2 " + std::to_string(g_request(request_for("GLIB-2"))));
    g_timeout_add(50, pay_from_timer, nullptr);
    g_loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(g_loop);
    g_main_loop_unref(g_loop);
    event("return pay4 " + std::to_string(g_request(request_for("GLIB-4"))));
    dlclose(library);
    event("unloaded");
    return 0;
}
