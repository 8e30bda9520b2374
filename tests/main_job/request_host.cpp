// A till that is no wx program and runs no event loop: it loads libvemtora.so from its
// folder, registers both callbacks and passes each of its arguments to vemtora_request in
// turn. What it sees goes to standard output, one event a line:
//   record <resultCode> <payResultDesc>   a record answer (texts in UTF-8)
//   json <resultCode>                     a JSON answer ("json" alone for an empty one)
//   return <n> <result>                   the n-th request (from 1) returned

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <json/json.h>

#include "gateway/gateway.h"
#include "service/vemtora.h"

namespace {

void event(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

int on_record(CString resultCode, CString, CString, CString, CString, CString, CString, CString,
              CString payResultDesc, CString, CString, CString, CString, CString, CString,
              CString, CString, CString, CString, CString, CString, CString, CString) {
    event("record " + resultCode.str() + " " + gbk_to_utf8(payResultDesc.str()));
    return 0;
}

int on_json(std::string answer) {
    int length = 0;
    std::string text = base64_decode(answer.c_str(), static_cast<int>(answer.size()), false,
                                     &length);
    text.resize(static_cast<size_t>(length > 0 ? length : 0));
    Json::Value value;
    if (text.empty() || !Json::Reader().parse(text, value) || !value.isObject()) {
        event(text.empty() ? "json" : "json unreadable");
        return 0;
    }
    event("json " + value["resultCode"].asString());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string dir(path, n > 0 ? static_cast<size_t>(n) : 0);
    dir = dir.substr(0, dir.rfind('/'));
    void* library = dlopen((dir + "/libvemtora.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        event(std::string("no library: ") + dlerror());
        return 2;
    }
    auto request = reinterpret_cast<VemtoraRequestFn>(dlsym(library, "vemtora_request"));
    auto on_records = reinterpret_cast<VemtoraResponseCallbackFn>(
        dlsym(library, "vemtora_response_callback"));
    auto on_jsons = reinterpret_cast<VemtoraResponseJsonCallbackFn>(
        dlsym(library, "vemtora_responseJson_callback"));
    if (!request || !on_records || !on_jsons) {
        event("no entries");
        return 2;
    }
    on_records(on_record);
    on_jsons(on_json);
    for (int i = 1; i < argc; ++i) {
        event("return " + std::to_string(i) + " " + std::to_string(request(argv[i])));
    }
    dlclose(library);
    return 0;
}
