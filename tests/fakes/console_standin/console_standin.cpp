// console_standin: plays VemtoraConsole for the assistant's payment run. Copied into the
// program folder under the console's name, it
//   - appends its pid and its first argument, one line each, to standin_runs.txt beside it;
//   - with VEMTORA_STANDIN_ORDSEQ set, writes temp/payresp.txt as the payment library does:
//     styled JSON with "merOrdId" (the request's, or VEMTORA_STANDIN_ORDER when set),
//     "ordSeq" and "resultCode" "0000";
//   - sleeps VEMTORA_STANDIN_SLEEP_MS milliseconds;
//   - exits with VEMTORA_STANDIN_EXIT (0 when unset).

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <json/json.h>
#include <sys/stat.h>

#include "tests/fakes/gateway/crypto_util.h"

namespace {

std::string own_folder() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string path = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string(".");
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string order_of(const std::string& argument) {
    std::string json;
    Json::Value request;
    Json::CharReaderBuilder builder;
    std::string error;
    std::istringstream in;
    if (!fakegw::base64_decode(argument, &json)) {
        return "";
    }
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(json.data(), json.data() + json.size(), &request, &error) ||
        !request.isObject() || !request["merOrdId"].isString()) {
        return "";
    }
    return request["merOrdId"].asString();
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = own_folder();
    std::string argument = argc > 1 ? argv[1] : "";
    {
        std::ofstream runs(folder + "/standin_runs.txt", std::ios::app | std::ios::binary);
        runs << getpid() << "\n" << argument << "\n";
    }
    std::string ord_seq = env("VEMTORA_STANDIN_ORDSEQ");
    if (!ord_seq.empty()) {
        std::string order = env("VEMTORA_STANDIN_ORDER");
        if (order.empty()) {
            order = order_of(argument);
        }
        mkdir((folder + "/temp").c_str(), 0755);
        std::ofstream out(folder + "/temp/payresp.txt", std::ios::binary | std::ios::trunc);
        out << "{\r\n   \"merOrdId\" : \"" << order << "\",\r\n   \"ordSeq\" : \"" << ord_seq
            << "\",\r\n   \"resultCode\" : \"0000\"\r\n}\r\n";
    }
    int sleep_ms = std::atoi(env("VEMTORA_STANDIN_SLEEP_MS").c_str());
    if (sleep_ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(sleep_ms));
    }
    return std::atoi(env("VEMTORA_STANDIN_EXIT").c_str());
}
