#include "tests/fakes/update/fake_update_service.h"

#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <httplib.h>
#include <openssl/evp.h>

namespace fakeupd {
namespace {

namespace fs = std::filesystem;

const char kLocalHost[] = "127.0.0.1";

[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error("FakeUpdateService: " + message);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) {
        fail("cannot write " + path);
    }
}

std::string write_json(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

// Runs a program with its standard streams on /dev/null but standard error, which goes to
// err_file; its exit status, or -1.
int run_quietly(const std::vector<std::string>& argv, const std::string& err_file) {
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        const int null_fd = open("/dev/null", O_RDWR);
        const int err_fd = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (null_fd < 0 || err_fd < 0) {
            _exit(126);
        }
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(err_fd, 2);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void openssl(const std::vector<std::string>& args, const std::string& dir) {
    std::vector<std::string> argv{"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string err = dir + "/openssl.err";
    if (run_quietly(argv, err) != 0) {
        fail("openssl " + args[0] + " failed: " + read_file(err));
    }
}

// A CA and a server certificate for 127.0.0.1 and localhost, on P-256 keys (quick to make).
void make_certificates(const std::string& dir) {
    const auto path = [&](const char* name) { return dir + "/" + name; };
    openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", path("ca_key.pem"), "-out", path("ca.pem"), "-days", "2", "-subj",
             "/CN=Vemtora Update Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
            dir);
    openssl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", path("tls_key.pem"), "-subj", "/CN=127.0.0.1", "-out", path("tls.csr")},
            dir);
    write_file(path("tls_ext.cnf"), "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                    "basicConstraints=CA:FALSE\n"
                                    "keyUsage=critical,digitalSignature\n"
                                    "extendedKeyUsage=serverAuth\n");
    openssl({"x509", "-req", "-in", path("tls.csr"), "-CA", path("ca.pem"), "-CAkey",
             path("ca_key.pem"), "-set_serial", "1", "-days", "2", "-extfile", path("tls_ext.cnf"),
             "-out", path("tls_cert.pem")},
            dir);
}

std::string temp_root() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

std::string text(const Json::Value& record, const char* name) {
    return record[name].isString() ? record[name].asString() : std::string();
}

Record to_record(const Json::Value& r) {
    Record out;
    out.seq = r["seq"].isInt64() ? static_cast<long>(r["seq"].asInt64()) : 0;
    out.kind = text(r, "kind");
    out.listener = text(r, "listener");
    out.method = text(r, "method");
    out.path = text(r, "path");
    out.body = text(r, "body");
    for (const Json::Value& row : r["headers"]) {
        if (row.isArray() && row.size() == 2 && row[0].isString() && row[1].isString()) {
            out.headers.emplace_back(row[0].asString(), row[1].asString());
        }
    }
    out.parsed = r["parsed"].isBool() && r["parsed"].asBool();
    out.members = r["members"];
    out.file = text(r, "file");
    out.status = r["status"].isInt() ? r["status"].asInt() : 0;
    out.bytes_sent =
        r["bytes_sent"].isIntegral() ? static_cast<long>(r["bytes_sent"].asInt64()) : 0;
    out.complete = r["complete"].isBool() && r["complete"].asBool();
    return out;
}

} // namespace

std::string Record::header(const std::string& name) const {
    for (const auto& h : headers) {
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0) {
            return h.second;
        }
    }
    return std::string();
}

std::string Record::member(const std::string& name) const {
    return members.isObject() && members[name].isString() ? members[name].asString()
                                                          : std::string();
}

FakeUpdateService::FakeUpdateService() {
    std::string pattern = temp_root() + "/fake_update-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        fail(std::string("cannot make a folder: ") + std::strerror(errno));
    }
    work_dir_ = pattern;
    try {
        make_certificates(work_dir_);
        ca_file_ = work_dir_ + "/ca.pem";
        start_server();
    } catch (...) {
        stop_server();
        std::error_code ignored;
        fs::remove_all(work_dir_, ignored);
        throw;
    }
}

FakeUpdateService::~FakeUpdateService() {
    stop_server();
    std::error_code ignored;
    fs::remove_all(work_dir_, ignored);
}

void FakeUpdateService::start_server() {
    const std::string port_file = work_dir_ + "/ports";
    const std::string log_file = work_dir_ + "/server.err";
    std::vector<std::string> argv{FAKE_UPDATE_SERVICE_PROGRAM,
                                  "--tls",
                                  work_dir_ + "/tls_cert.pem",
                                  work_dir_ + "/tls_key.pem",
                                  "--port-file",
                                  port_file,
                                  "--parent-pid",
                                  std::to_string(getpid())};
    std::vector<char*> args;
    for (std::string& arg : argv) {
        args.push_back(&arg[0]);
    }
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) {
        fail(std::string("fork: ") + std::strerror(errno));
    }
    if (pid_ == 0) {
        const int null_fd = open("/dev/null", O_RDWR);
        const int err_fd = open(log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (null_fd >= 0) {
            dup2(null_fd, 0);
            dup2(null_fd, 1);
        }
        if (err_fd >= 0) {
            dup2(err_fd, 2);
        }
        execv(args[0], args.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string ports;
    while ((ports = read_file(port_file)).find("READY\n") == std::string::npos) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            fail("the server exited at start: " + read_file(log_file));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            fail("the server did not report its ports: " + read_file(log_file));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::istringstream lines(ports);
    std::string word, name;
    int port = 0;
    int https_port = 0;
    while (lines >> word) {
        if (word == "PORT" && lines >> name >> port) {
            (name == "http" ? http_port_ : https_port) = port;
        }
    }
    if (http_port_ == 0 || https_port == 0) {
        fail("the server reported no ports: " + ports);
    }
    http_url_ = std::string("http://") + kLocalHost + ":" + std::to_string(http_port_);
    https_url_ = std::string("https://") + kLocalHost + ":" + std::to_string(https_port);
    control("ping", Json::Value(Json::objectValue));
}

void FakeUpdateService::stop_server() {
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
}

Json::Value FakeUpdateService::control(const std::string& command, const Json::Value& body) const {
    httplib::Client client(kLocalHost, http_port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(30);
    auto result =
        client.Post(("/__control/" + command).c_str(), write_json(body), "application/json");
    if (!result) {
        fail("control " + command + ": " + httplib::to_string(result.error()));
    }
    Json::Value answer;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string error;
    const std::string& bytes = result->body;
    if (!reader->parse(bytes.data(), bytes.data() + bytes.size(), &answer, &error)) {
        fail("control " + command + " answered what is not JSON: " + bytes);
    }
    if (result->status != 200) {
        fail("control " + command + ": " + text(answer, "error"));
    }
    return answer;
}

void FakeUpdateService::push_answer(const std::string& body, int status, int delay_ms) {
    Json::Value spec(Json::objectValue);
    spec["body"] = body;
    spec["status"] = status;
    spec["delay_ms"] = delay_ms;
    Json::Value request(Json::objectValue);
    request["mode"] = "push";
    request["answers"].append(spec);
    control("answers", request);
}

void FakeUpdateService::set_default_answer(const std::string& body, int status) {
    Json::Value spec(Json::objectValue);
    spec["body"] = body;
    spec["status"] = status;
    Json::Value request(Json::objectValue);
    request["mode"] = "default";
    request["answers"].append(spec);
    control("answers", request);
}

std::string FakeUpdateService::serve(const ServedFile& file, bool https) {
    const std::string id = "f" + std::to_string(++served_);
    const std::string content_file = work_dir_ + "/" + id + ".bin";
    write_file(content_file, file.content);
    Json::Value spec(Json::objectValue);
    spec["id"] = id;
    spec["content_file"] = content_file;
    spec["status"] = file.status;
    spec["chunk"] = static_cast<Json::Int64>(file.chunk);
    spec["chunk_delay_ms"] = file.chunk_delay_ms;
    spec["cut_after"] = static_cast<Json::Int64>(file.cut_after);
    spec["location"] = file.location;
    control("file", spec);
    return (https ? https_url_ : http_url_) + "/files/" + id;
}

Offer FakeUpdateService::offer(const std::string& filename, const std::string& content,
                               bool https) {
    ServedFile file;
    file.content = content;
    return Offer{filename, std::to_string(content.size()), md5_hex(content), serve(file, https)};
}

std::string FakeUpdateService::upgrade_answer(const std::vector<Offer>& offers) {
    Json::Value list(Json::arrayValue);
    for (const Offer& o : offers) {
        Json::Value item(Json::objectValue);
        item["filename"] = o.filename;
        item["fileSize"] = o.file_size;
        item["fileMd5"] = o.file_md5;
        item["fileUrl"] = o.file_url;
        list.append(item);
    }
    Json::Value answer(Json::objectValue);
    answer["resultCode"] = "0000";
    answer["resultDesc"] = "success";
    answer["isUpgrade"] = "1";
    answer["result"] = write_json(list);
    return write_json(answer);
}

std::string FakeUpdateService::md5_hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) {
        fail("MD5 failed");
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 15];
    }
    return hex;
}

std::vector<Record> FakeUpdateService::requests() const {
    std::vector<Record> out;
    const Json::Value answer = control("requests", Json::Value(Json::objectValue));
    for (const Json::Value& r : answer["requests"]) {
        out.push_back(to_record(r));
    }
    return out;
}

std::vector<Record> FakeUpdateService::update_checks() const {
    std::vector<Record> out;
    for (Record& r : requests()) {
        if (r.kind == "update") {
            out.push_back(std::move(r));
        }
    }
    return out;
}

std::vector<Record> FakeUpdateService::downloads() const {
    std::vector<Record> out;
    for (Record& r : requests()) {
        if (r.kind == "download") {
            out.push_back(std::move(r));
        }
    }
    return out;
}

int FakeUpdateService::pending_answers() const {
    return control("pending", Json::Value(Json::objectValue))["pending"].asInt();
}

void FakeUpdateService::clear_requests() {
    control("clear_requests", Json::Value(Json::objectValue));
}

} // namespace fakeupd
