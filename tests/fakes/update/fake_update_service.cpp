/*
 * Drives a separate update server process on behalf of a test. Construction has a fixed order:
 * certificates first, because the server's command line names them, then the start, the reported
 * ports and a ping. Scripting calls and queries alike go through control(), which posts a JSON
 * command to the plain HTTP listener and ends in fail() when the exchange goes wrong. Served
 * content travels as a file in the work folder, with just its path in the command. The request
 * record lives in the server, so a query fetches it anew and filters its own copy.
 */
#include "tests/fakes/update/fake_update_service.h"

#include <strings.h>
#include <unistd.h>

#include <memory>

#include <httplib.h>
#include <openssl/evp.h>

#include "tests/fakes/listener/server_process.h"

namespace fakeupd {
namespace {

// The host in both base URLs. It has to stay among the subjectAltName entries written by
// make_certificates, or clients that verify the https listener would refuse it.
const char kLocalHost[] = "127.0.0.1";

const char kWho[] = "FakeUpdateService";

[[noreturn]] void fail(const std::string& message) {
    fakesvc::fail(kWho, message);
}

void write_file(const std::string& path, const std::string& bytes) {
    fakesvc::write_file(kWho, path, bytes);
}

std::string write_json(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

void openssl(const std::vector<std::string>& args, const std::string& dir) {
    fakesvc::run_openssl(kWho, args, dir);
}

// A CA and a server certificate for 127.0.0.1 and localhost, on P-256 keys (quick to make).
void make_certificates(const std::string& dir) {
    const auto path = [&](const char* name) { return dir + "/" + name; };
    // -nodes leaves the key without a passphrase and -subj answers the name questions, so openssl
    // has nothing to prompt for. CA:TRUE and keyCertSign are what let verifiers accept this
    // certificate as an issuer.
    openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", path("ca_key.pem"), "-out", path("ca.pem"), "-days", "2", "-subj",
             "/CN=Vemtora Update Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
            dir);
    openssl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", path("tls_key.pem"), "-subj", "/CN=127.0.0.1", "-out", path("tls.csr")},
            dir);
    // The extensions come from a file at signing time because "x509 -req" does not take them from
    // the request by default. The address needs an IP entry of its own, as a DNS entry does not
    // match a URL with a numeric host.
    write_file(path("tls_ext.cnf"), "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                    "basicConstraints=CA:FALSE\n"
                                    "keyUsage=critical,digitalSignature\n"
                                    "extendedKeyUsage=serverAuth\n");
    openssl({"x509", "-req", "-in", path("tls.csr"), "-CA", path("ca.pem"), "-CAkey",
             path("ca_key.pem"), "-set_serial", "1", "-days", "2", "-extfile", path("tls_ext.cnf"),
             "-out", path("tls_cert.pem")},
            dir);
}

// The const operator[] yields null for an absent member without inserting it, so absent and
// non-string members both come out as "".
std::string text(const Json::Value& record, const char* name) {
    return record[name].isString() ? record[name].asString() : std::string();
}

// Members that a kind of record lacks fall back to defaults: a download has no "parsed" or
// "members", so parsed is false and members is null.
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

// Returns the first match when a header is repeated; a header sent with an empty value looks the
// same as an absent one.
std::string Record::header(const std::string& name) const {
    for (const auto& h : headers) {
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0) {
            return h.second;
        }
    }
    return std::string();
}

// A member holding the number 5 gives "" just as a missing one does; look in members to tell them
// apart. The isObject test comes first because an array cannot be indexed by name.
std::string Record::member(const std::string& name) const {
    return members.isObject() && members[name].isString() ? members[name].asString()
                                                          : std::string();
}

// A failure on the way stops the server and removes the work folder with the members.
FakeUpdateService::FakeUpdateService()
    : work_(kWho, fakesvc::temp_root(), "fake_update-"), work_dir_(work_.path()),
      server_(kWho) {
    make_certificates(work_dir_);
    ca_file_ = work_dir_ + "/ca.pem";
    start_server();
}

FakeUpdateService::~FakeUpdateService() = default;

// The server gets this process's id so that it also ends when the test process dies without
// running the destructor.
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
    server_.start(argv, port_file, log_file);
    http_port_ = server_.port("http");
    const int https_port = server_.port("https");
    if (http_port_ == 0 || https_port == 0) {
        fail("the server reported no ports: " + server_.report());
    }
    http_url_ = std::string("http://") + kLocalHost + ":" + std::to_string(http_port_);
    https_url_ = std::string("https://") + kLocalHost + ":" + std::to_string(https_port);
    // Needs http_port_ set. It makes the constructor fail here, not in a test's first call, if the
    // server does not answer.
    control("ping", Json::Value(Json::objectValue));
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
    // Parsed before the status is looked at, because a refused command (400) carries its reason in
    // the JSON member "error".
    if (!reader->parse(bytes.data(), bytes.data() + bytes.size(), &answer, &error)) {
        fail("control " + command + " answered what is not JSON: " + bytes);
    }
    if (result->status != 200) {
        fail("control " + command + ": " + text(answer, "error"));
    }
    return answer;
}

// The body goes out as the given text without being checked, so a test can also script an answer
// that is not valid JSON. Pushing A then B answers the next two checks with A and B, and the third
// with the default.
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

// Takes effect at once but gives way to answers still queued by push_answer.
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
    // Written before the command is sent, since the server reads the file while handling it.
    write_file(content_file, file.content);
    Json::Value spec(Json::objectValue);
    spec["id"] = id;
    spec["content_file"] = content_file;
    spec["status"] = file.status;
    // The cast names one of Json::Value's integer types; a plain long can be ambiguous between its
    // constructors.
    spec["chunk"] = static_cast<Json::Int64>(file.chunk);
    spec["chunk_delay_ms"] = file.chunk_delay_ms;
    spec["cut_after"] = static_cast<Json::Int64>(file.cut_after);
    spec["location"] = file.location;
    control("file", spec);
    return (https ? https_url_ : http_url_) + "/files/" + id;
}

// Size and MD5 are true to the content. For a mismatch, change the returned Offer's fields before
// passing it to upgrade_answer.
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
    // The list is encoded twice: "result" is a string holding JSON text, so a client has to parse
    // it a second time. No offers gives "[]", still with "isUpgrade" "1".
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
        // High half first, with leading zeros kept: byte 0x0a becomes "0a", and the 16 bytes of an
        // MD5 give 32 digits.
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 15];
    }
    return hex;
}

std::vector<Record> FakeUpdateService::requests() const {
    std::vector<Record> out;
    // Held in a named value because the loop walks a part of it, which must outlive the loop.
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

// Includes requests for unknown ids and redirects. One still being sent appears with the bytes
// noted so far and complete false.
std::vector<Record> FakeUpdateService::downloads() const {
    std::vector<Record> out;
    for (Record& r : requests()) {
        if (r.kind == "download") {
            out.push_back(std::move(r));
        }
    }
    return out;
}

// Counts pushed answers no update check has taken yet; the default is not among them.
int FakeUpdateService::pending_answers() const {
    return control("pending", Json::Value(Json::objectValue))["pending"].asInt();
}

// Leaves queued answers and served files in place, and the server goes on numbering from the last
// seq.
void FakeUpdateService::clear_requests() {
    control("clear_requests", Json::Value(Json::objectValue));
}

} // namespace fakeupd
