/*
 * Runs the fake gateway as a separate server process and gives tests a handle on it. Construction
 * prepares a key set, starts the program with those files, learns its ports from the port file and
 * pings it; the order matters, because the command line needs the key paths and each control call
 * needs the HTTP port. Tests then build Reply objects, which merely collect a JSON description,
 * and send them with other settings as JSON to paths under /__control/. What the server received
 * comes back the same way and is unpacked into RecordedRequest values. The protocol helpers at the
 * end build and check messages from the client's side, largely through the openssl command.
 */
#include "tests/fakes/gateway/fake_gateway.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <httplib.h>

#include "tests/fakes/gateway/crypto_util.h"
#include "tests/fakes/gateway/jpeg_logo.h"
#include "tests/fakes/gateway/json_bytes.h"
#include "tests/fakes/listener/server_process.h"

namespace fakegw {
namespace {

namespace fs = std::filesystem;
using fakesvc::read_file;
using fakesvc::run_program;
using fakesvc::temp_root;

const char kLocalHost[] = "127.0.0.1";
// Protects merchant_pri_encrypted.pem, the key file that is meant to fail to load without a pass
// phrase.
const char kPassPhrase[] = "secret";

const char kWho[] = "FakeGateway";

[[noreturn]] void fail(const std::string& message) {
    fakesvc::fail(kWho, message);
}

void write_file(const std::string& path, const std::string& bytes) {
    fakesvc::write_file(kWho, path, bytes);
}

void run_openssl(const std::vector<std::string>& args, const std::string& dir) {
    fakesvc::run_openssl(kWho, args, dir);
}

// Fills dir with the complete key set: three RSA pairs, two further forms of the merchant key, a
// CA, and one TLS key shared by three certificates. A failing openssl run leaves the folder half
// filled and without its marker.
void generate_keys(const std::string& dir) {
    auto path = [&](const char* name) { return dir + "/" + name; };
    for (const char* name : {"merchant", "server", "other"}) {
        std::string pri = path((std::string(name) + "_pri.pem").c_str());
        run_openssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                     pri}, dir);
        run_openssl({"pkey", "-in", pri, "-pubout", "-out",
                     path((std::string(name) + "_pub.pem").c_str())}, dir);
    }
    // The same merchant key in the PKCS#1 layout, for clients that must read both forms.
    run_openssl({"pkey", "-in", path("merchant_pri.pem"), "-traditional", "-out",
                 path("merchant_pri_pkcs1.pem")}, dir);
    run_openssl({"pkey", "-in", path("merchant_pri.pem"), "-aes256", "-passout",
                 std::string("pass:") + kPassPhrase, "-out", path("merchant_pri_encrypted.pem")},
                dir);
    // The test CA signs the two certificates made in the loop below. Thirty days is ample, because
    // the shared key set is renewed with each new day.
    run_openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("ca_key.pem"),
                 "-out", path("ca.pem"), "-days", "30", "-subj", "/CN=Vemtora Test CA",
                 "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                 "keyUsage=critical,keyCertSign,cRLSign"}, dir);
    run_openssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                 path("tls_key.pem")}, dir);
    struct Cert {
        const char* name;
        const char* subject;
        // The subjectAltName value, which is what TLS clients compare with the host they connect
        // to.
        const char* names;
        // Given explicitly, so openssl needs no serial file; certificates from one CA must not
        // share a number.
        const char* serial;
    };
    // Both chain to the test CA. The second names a host that is not the one listened on, so a
    // client that trusts the CA must still refuse it for its name.
    const Cert certs[] = {{"tls", "/CN=127.0.0.1", "IP:127.0.0.1,DNS:localhost", "1"},
                          {"wrong_host", "/CN=wrong.host.example", "DNS:wrong.host.example", "2"}};
    for (const Cert& cert : certs) {
        std::string base = path(cert.name);
        write_file(base + "_ext.cnf", std::string("subjectAltName=") + cert.names +
                                          "\nbasicConstraints=CA:FALSE\n"
                                          "keyUsage=critical,digitalSignature,keyEncipherment\n"
                                          "extendedKeyUsage=serverAuth\n");
        run_openssl({"req", "-new", "-key", path("tls_key.pem"), "-subj", cert.subject, "-out",
                     base + ".csr"}, dir);
        run_openssl({"x509", "-req", "-in", base + ".csr", "-CA", path("ca.pem"), "-CAkey",
                     path("ca_key.pem"), "-set_serial", cert.serial, "-days", "30", "-extfile",
                     base + "_ext.cnf", "-out", base + "_cert.pem"}, dir);
    }
    // The opposite case to wrong_host: the names are right, but the certificate is signed by its
    // own key, so a client that trusts the test CA must refuse it for its issuer.
    run_openssl({"req", "-x509", "-key", path("tls_key.pem"), "-subj", "/CN=127.0.0.1", "-days",
                 "30", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost", "-out",
                 path("untrusted_cert.pem")}, dir);
    // Written last, as proof that each step before it succeeded. make_keys looks for this file and
    // not for the folder.
    write_file(path("complete"), "");
}

// An exclusive lock on a file, held for the owner's life.
class FileLock {
public:
    // Waits until no other holder is left. O_CLOEXEC keeps the descriptor out of the openssl
    // children, since an inherited copy would keep the lock alive after the owner closed its own.
    explicit FileLock(const std::string& path)
        : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ < 0 || flock(fd_, LOCK_EX) != 0) {
            fail("cannot lock " + path + ": " + std::strerror(errno));
        }
    }
    // Closing the descriptor releases the lock; the lock file itself stays for the next process.
    ~FileLock() { close(fd_); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

// The local date as eight digits, year first. It names the shared key folder, so a new day brings
// a new key set.
std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &parts);
    return text;
}

std::string make_temp_dir(const std::string& parent, const std::string& prefix) {
    std::string pattern = parent + "/" + prefix + "XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs a writable, zero-terminated copy
    // of the pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        fail("cannot make a folder under " + parent + ": " + std::strerror(errno));
    }
    return buffer.data();
}

// Splits scheme, host and port. For scheme http, host localhost and port 8080 the colons are at 4
// and 16, so the host is 16 - 4 - 3 = 9 characters starting at 7. Without a port the last colon is
// the scheme's own, port_at equals colon and the call fails.
void split_url(const std::string& base_url, std::string* scheme, std::string* host, int* port) {
    size_t colon = base_url.find("://");
    size_t port_at = base_url.rfind(':');
    if (colon == std::string::npos || port_at == std::string::npos || port_at <= colon) {
        fail("not a base URL: " + base_url);
    }
    *scheme = base_url.substr(0, colon);
    *host = base_url.substr(colon + 3, port_at - colon - 3);
    *port = std::atoi(base_url.c_str() + port_at + 1);
}

// Keeps repeated headers, but in the library map's order by name and not in the order received.
HeaderList header_list(const httplib::Headers& headers) {
    HeaderList out;
    for (const auto& header : headers) {
        out.emplace_back(header.first, header.second);
    }
    return out;
}

// Reading an absent member of a const Json::Value gives null, so a missing member and one of
// another type both come back as an empty string.
std::string text(const Json::Value& record, const char* name) {
    return record[name].isString() ? record[name].asString() : std::string();
}

// Items that are not strings are skipped, so the result can be shorter than the list.
std::vector<std::string> names(const Json::Value& list) {
    std::vector<std::string> out;
    if (list.isArray()) {
        for (const Json::Value& item : list) {
            if (item.isString()) {
                out.push_back(item.asString());
            }
        }
    }
    return out;
}

// Keeps string values only; in a request record the other members are found by name in
// non_string_members.
std::map<std::string, std::string> texts(const Json::Value& object) {
    std::map<std::string, std::string> out;
    if (object.isObject()) {
        for (const std::string& name : object.getMemberNames()) {
            if (object[name].isString()) {
                out[name] = object[name].asString();
            }
        }
    }
    return out;
}

// Unpacks one record tolerantly: a field that is absent or of the wrong type becomes empty, zero
// or false and does not fail the test here. The untouched JSON stays in raw for whatever has no
// field of its own.
RecordedRequest to_record(const Json::Value& r) {
    RecordedRequest out;
    out.raw = r;
    out.seq = r["seq"].isInt64() ? static_cast<long>(r["seq"].asInt64()) : 0;
    out.kind = text(r, "kind");
    out.listener = text(r, "listener");
    out.method = text(r, "method");
    out.path = text(r, "path");
    out.target = text(r, "target");
    out.operation = text(r, "operation");
    out.served = text(r, "served");
    // Headers travel as [name, value] rows, which preserves their order and any repeats; an object
    // could hold neither.
    if (r["headers"].isArray()) {
        for (const Json::Value& row : r["headers"]) {
            if (row.isArray() && row.size() == 2 && row[0].isString() && row[1].isString()) {
                out.headers.emplace_back(row[0].asString(), row[1].asString());
            }
        }
    }
    out.body = text(r, "body");
    out.parsed = r["parsed"].isBool() && r["parsed"].asBool();
    out.parse_error = text(r, "parse_error");
    out.layout_ok = r["layout_ok"].isBool() && r["layout_ok"].asBool();
    out.layout_error = text(r, "layout_error");
    out.members = texts(r["members"]);
    out.non_string_members = names(r["non_string_members"]);
    out.missing_members = names(r["missing_members"]);
    out.unexpected_members = names(r["unexpected_members"]);
    out.encrypted = r["encrypted"].isBool() && r["encrypted"].asBool();
    out.decrypted = texts(r["decrypted"]);
    out.decrypt_errors = texts(r["decrypt_errors"]);
    out.verify = text(r, "verify");
    out.verified = r["verified"].isBool() && r["verified"].asBool();
    out.verify_error = text(r, "verify_error");
    out.sign_string = text(r, "sign_string");
    out.expected_mac = text(r, "expected_mac");
    out.token_matches = r["token_matches"].isBool() && r["token_matches"].asBool();
    out.reply_status = r["reply_status"].isInt() ? r["reply_status"].asInt() : 0;
    out.reply_body = text(r, "reply_body");
    out.reply_body_size =
        r["reply_body_size"].isInt64() ? static_cast<long>(r["reply_body_size"].asInt64()) : 0;
    out.reply_encoding = text(r, "reply_encoding");
    out.reply_sign_string = text(r, "reply_sign_string");
    // keys_issued separates a request that handed out keys from one that did not, which empty key
    // strings alone could not show.
    if (r["issued_keys"].isObject()) {
        const Json::Value& k = r["issued_keys"];
        out.keys_issued = true;
        out.issued_keys = Keys{text(k, "mac_key"), text(k, "pin_key"), text(k, "secret_key"),
                               text(k, "token")};
    }
    return out;
}

// The words sent as "fault" in the logo_fault command. The switch has no default so that a
// compiler can warn when a new enumerator is left out; the last return covers a value outside the
// enum.
const char* logo_fault_name(LogoFault fault) {
    switch (fault) {
    case LogoFault::kOk: return "ok";
    case LogoFault::k404: return "404";
    case LogoFault::k500: return "500";
    case LogoFault::kCut: return "cut";
    case LogoFault::kEmpty: return "empty";
    case LogoFault::kDelay: return "delay";
    case LogoFault::kLarge: return "large";
    case LogoFault::kRedirect: return "redirect";
    }
    return "ok";
}

// The words for "sign" in a reply description. Reply::sign_value writes one more, "value", which
// has no enumerator because it needs a text beside it.
const char* sign_mode_name(SignMode mode) {
    switch (mode) {
    case SignMode::kAuto: return "auto";
    case SignMode::kWrong: return "wrong";
    case SignMode::kOmit: return "omit";
    case SignMode::kEmpty: return "empty";
    case SignMode::kNumber: return "number";
    case SignMode::kOtherKey: return "other_key";
    }
    return "auto";
}

// Two lower-case digits per byte, leading zero included: byte 10 becomes "0a". The casts keep
// bytes above 0x7F from turning into negative indexes.
std::string hex_of(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        out += kDigits[(static_cast<unsigned char>(c) >> 4) & 15];
        out += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

}  // namespace

// ---- Reply ----------------------------------------------------------------------------------

Reply Reply::result(const std::string& code, const std::string& desc) {
    // Starts an ordinary reply from its two result members; further set() calls can add to them or
    // overwrite them.
    Reply reply;
    reply.set("resultCode", code).set("resultDesc", desc);
    return reply;
}

Reply Reply::raw(const std::string& body) {
    Reply reply;
    reply.spec_["raw_body"] = body;
    return reply;
}

Reply Reply::raw_repeated(const std::string& chunk, long times) {
    Reply reply = raw(chunk);
    // Only the chunk and the count are stored, so the control message stays small however long the
    // body is to be. The cast selects one of Json::Value's integer overloads.
    reply.spec_["raw_repeat"] = static_cast<Json::Int64>(times);
    return reply;
}

// Creates the object on first use, so a reply that sets no member carries no "members" entry. The
// reference points into spec_ and is meant for immediate use.
Json::Value& Reply::members() {
    if (!spec_["members"].isObject()) {
        spec_["members"] = Json::Value(Json::objectValue);
    }
    return spec_["members"];
}

// Setting a name twice keeps the last value. Like the other setters it returns the reply itself,
// so calls can be chained.
Reply& Reply::set(const std::string& name, const std::string& value) {
    members()[name] = value;
    return *this;
}

// Takes any JSON value, which lets a test send a number, null or object where a string is
// expected.
Reply& Reply::set_value(const std::string& name, const Json::Value& value) {
    members()[name] = value;
    return *this;
}

Reply& Reply::set_json_text(const std::string& name, const Json::Value& value) {
    Json::Value marker(Json::objectValue);
    // The one-member wrapper marks the value as JSON to be carried as text, unlike a plain object
    // passed to set_value. set_json_raw_text differs only in its marker name.
    marker["$json_text"] = value;
    members()[name] = marker;
    return *this;
}

Reply& Reply::set_json_raw_text(const std::string& name, const Json::Value& value) {
    Json::Value marker(Json::objectValue);
    marker["$json_raw_text"] = value;
    members()[name] = marker;
    return *this;
}

// Records the name in a list of its own and does not touch members(), so it can also name a member
// that this reply never set.
Reply& Reply::remove(const std::string& name) {
    if (!spec_["remove"].isArray()) {
        spec_["remove"] = Json::Value(Json::arrayValue);
    }
    spec_["remove"].append(name);
    return *this;
}

Reply& Reply::replace_all() {
    spec_["replace"] = true;
    return *this;
}

// Shares the "sign" entry with sign_value, so whichever is called last decides the mode.
Reply& Reply::sign(SignMode mode) {
    spec_["sign"] = sign_mode_name(mode);
    return *this;
}

Reply& Reply::sign_value(const std::string& value) {
    spec_["sign"] = "value";
    spec_["sign_value"] = value;
    return *this;
}

Reply& Reply::mac_key(const std::string& key) {
    spec_["mac_key"] = key;
    return *this;
}

Reply& Reply::delay(std::chrono::milliseconds delay) {
    spec_["delay_ms"] = static_cast<Json::Int64>(delay.count());
    return *this;
}

Reply& Reply::status(int status) {
    spec_["status"] = status;
    return *this;
}

Reply& Reply::encoding(const std::string& coding) {
    spec_["encoding"] = coding;
    return *this;
}

Reply& Reply::content_type(const std::string& type) {
    spec_["content_type"] = type;
    return *this;
}

Reply& Reply::cut_after(long bytes) {
    spec_["cut_after"] = static_cast<Json::Int64>(bytes);
    return *this;
}

Reply& Reply::header(const std::string& name, const std::string& value) {
    // Rows in an array, not members of an object, so the same header can be added more than once
    // and the order is kept.
    if (!spec_["headers"].isArray()) {
        spec_["headers"] = Json::Value(Json::arrayValue);
    }
    Json::Value row(Json::arrayValue);
    row.append(name);
    row.append(value);
    spec_["headers"].append(row);
    return *this;
}

// ---- RecordedRequest ------------------------------------------------------------------------

bool RecordedRequest::has(const std::string& name) const {
    // Looks among string members only. One sent as a number or object is listed in
    // non_string_members and gives false here.
    return members.count(name) != 0;
}

// An absent member and an empty one both give an empty string; has() tells them apart.
std::string RecordedRequest::member(const std::string& name) const {
    auto found = members.find(name);
    return found == members.end() ? std::string() : found->second;
}

// Prefers the decrypted value and falls back to the text as sent, so it works for plain fields
// too. A field whose decryption failed comes back still encrypted, with its reason in
// decrypt_errors.
std::string RecordedRequest::plain(const std::string& name) const {
    auto found = decrypted.find(name);
    return found != decrypted.end() ? found->second : member(name);
}

std::string RecordedRequest::header(const std::string& name) const {
    for (const auto& h : headers) {
        // Header names are compared without regard to case, and the first match wins when a header
        // is repeated.
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0) {
            return h.second;
        }
    }
    return std::string();
}

// ---- FakeGateway: life ----------------------------------------------------------------------

// A failure on the way stops the server and removes the work folder with the members.
FakeGateway::FakeGateway(FakeGatewayOptions options)
    : work_(kWho, temp_root(), "fake_gateway-"), work_dir_(work_.path()), server_(kWho) {
    make_keys(options.fresh_keys);
    start_server();
}

FakeGateway::~FakeGateway() = default;

// Chooses between a private key set inside the work folder and the shared one, which costs several
// RSA generations only on first use. keys_dir_ is fixed once at the start, so passing midnight
// during the work does not change the folder.
void FakeGateway::make_keys(bool fresh) {
    if (fresh) {
        keys_dir_ = work_dir_ + "/keys";
        fs::create_directories(keys_dir_);
        generate_keys(keys_dir_);
    } else {
        // One set per build folder and day, shared by the test processes. The first one makes
        // it under a lock, in a folder of its own that is renamed into place when complete.
        std::string cache = FAKE_GATEWAY_KEY_CACHE;
        keys_dir_ = cache + "/keys-" + today();
        // Once the set exists this check is enough and no lock is taken.
        if (!fs::exists(keys_dir_ + "/complete")) {
            // The folder must exist before the lock: O_CREAT makes the lock file but not its
            // parent.
            fs::create_directories(cache);
            FileLock lock(cache + "/lock");
            // Checked again under the lock, because another process may have finished the set
            // while this one waited.
            if (!fs::exists(keys_dir_ + "/complete")) {
                // Made inside the cache folder so that the rename below stays on one file system
                // and takes effect in a single step; readers never see a half-filled folder under
                // the final name.
                std::string mine = make_temp_dir(cache, "making-");
                try {
                    generate_keys(mine);
                } catch (...) {
                    // The error_code overload does not throw, so trouble in the clean-up cannot
                    // replace the original exception, which is passed on.
                    std::error_code ignored;
                    fs::remove_all(mine, ignored);
                    throw;
                }
                if (std::rename(mine.c_str(), keys_dir_.c_str()) != 0) {
                    std::error_code ignored;
                    fs::remove_all(mine, ignored);
                    fail("cannot rename the key set into " + keys_dir_);
                }
            }
        }
    }
    ca_file_ = key_path("ca.pem");
}

// Starts the program, waits for its ports and turns them into base URLs. It needs ca_file_'s
// neighbours in the key folder, so make_keys has to run first.
void FakeGateway::start_server() {
    // The environment variable, when set, replaces the program path compiled in.
    const char* program_override = std::getenv("FAKE_GATEWAY_PROGRAM");
    std::string program = program_override != nullptr ? program_override : FAKE_GATEWAY_PROGRAM;
    std::string port_file = work_dir_ + "/ports";
    std::string log_file = work_dir_ + "/server.err";
    pid_t parent = getpid();
    // Each --tls takes a listener name, a certificate and a key. The names return as the keys of
    // server_.ports() and must match the comparisons in the loop below. All three listeners share
    // one TLS key, so they differ in the certificate alone.
    std::vector<std::string> argv{program,
                                  "--merchant-pub", key_path("merchant_pub.pem"),
                                  "--server-key", key_path("server_pri.pem"),
                                  "--tls", "https", key_path("tls_cert.pem"),
                                  key_path("tls_key.pem"),
                                  "--tls", "https_wrong_host", key_path("wrong_host_cert.pem"),
                                  key_path("tls_key.pem"),
                                  "--tls", "https_untrusted", key_path("untrusted_cert.pem"),
                                  key_path("tls_key.pem"),
                                  "--port-file", port_file,
                                  "--parent-pid", std::to_string(parent)};
    server_.start(argv, port_file, log_file);
    for (const auto& [name, port] : server_.ports()) {
        std::string base = std::string(name == "http" ? "http" : "https") + "://" + kLocalHost +
                           ":" + std::to_string(port);
        if (name == "http") {
            http_port_ = port;
            http_url_ = base;
        } else if (name == "https") {
            https_port_ = port;
            https_url_ = base;
        } else if (name == "https_wrong_host") {
            https_wrong_host_url_ = base;
        } else if (name == "https_untrusted") {
            https_untrusted_url_ = base;
        }
    }
    // Zero means that a port was not reported. The HTTP port is indispensable, since control() and
    // control_get() talk to it.
    if (http_port_ == 0 || https_port_ == 0) {
        fail("the server reported no ports: " + server_.report());
    }
    // Proves that the server answers before a test relies on it. This must follow the loop, which
    // sets http_port_.
    control_get("ping");
}

// ---- FakeGateway: URLs and keys -------------------------------------------------------------

std::string FakeGateway::https_localhost_url() const {
    // The same listener as https_url_, reached by name: its certificate lists localhost beside the
    // IP address, so both should verify.
    return "https://localhost:" + std::to_string(https_port_);
}

std::string FakeGateway::logo_url(const std::string& gate_id, bool https) const {
    return (https ? https_url_ : http_url_) + "/logo/" + gate_id + ".jpg";
}

std::string FakeGateway::merchant_private_key_file() const {
    return key_path("merchant_pri.pem");
}
std::string FakeGateway::merchant_private_key_pkcs1_file() const {
    return key_path("merchant_pri_pkcs1.pem");
}
std::string FakeGateway::merchant_private_key_encrypted_file() const {
    return key_path("merchant_pri_encrypted.pem");
}
std::string FakeGateway::merchant_public_key_file() const {
    return key_path("merchant_pub.pem");
}
std::string FakeGateway::server_private_key_file() const {
    return key_path("server_pri.pem");
}
std::string FakeGateway::server_public_key_file() const {
    return key_path("server_pub.pem");
}
std::string FakeGateway::other_private_key_file() const {
    return key_path("other_pri.pem");
}
std::string FakeGateway::other_public_key_file() const {
    return key_path("other_pub.pem");
}

// Gives a client its half of the keys: the merchant's private key, named after mer_id, and the
// server's public key under the name the caller chooses. Files already there are overwritten, so a
// test can call it again.
void FakeGateway::install_client_keys(const std::string& dir, const std::string& mer_id,
                                      const std::string& public_key_name) const {
    fs::create_directories(dir);
    fs::copy_file(merchant_private_key_file(), dir + "/" + mer_id + "_pri.pem",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(server_public_key_file(), dir + "/" + public_key_name,
                  fs::copy_options::overwrite_existing);
}

// ---- FakeGateway: control -------------------------------------------------------------------

Json::Value FakeGateway::control(const std::string& command, const Json::Value& body) const {
    // A new connection for each command, so no client state is shared between calls and the method
    // can be const.
    httplib::Client client(kLocalHost, http_port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(30);
    auto result = client.Post(("/__control/" + command).c_str(), write_json(body),
                              "application/json");
    if (!result) {
        fail("control " + command + ": " + httplib::to_string(result.error()));
    }
    Json::Value answer;
    std::string error;
    // Parsed before the status is looked at, because a refusal is also expected to be JSON, with
    // its reason in "error".
    if (!parse_json(result->body, false, &answer, &error)) {
        fail("control " + command + " answered what is not JSON: " + result->body);
    }
    if (result->status != 200) {
        fail("control " + command + ": " + text(answer, "error"));
    }
    return answer;
}

Json::Value FakeGateway::control_get(const std::string& command) const {
    httplib::Client client(kLocalHost, http_port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(30);
    auto result = client.Get(("/__control/" + command).c_str());
    if (!result) {
        fail("control " + command + ": " + httplib::to_string(result.error()));
    }
    Json::Value answer;
    std::string error;
    // Unlike control(), this reports the whole body on any failure and does not look for an
    // "error" member.
    if (result->status != 200 || !parse_json(result->body, false, &answer, &error)) {
        fail("control " + command + " failed: " + result->body);
    }
    return answer;
}

void FakeGateway::push_reply(const std::string& path, const Reply& reply) {
    push_replies(path, {reply});
}

// Sends the whole list in one command, in the given order, so a request from the client cannot
// arrive between two of its replies being queued.
void FakeGateway::push_replies(const std::string& path, const std::vector<Reply>& replies) {
    Json::Value body(Json::objectValue);
    body["path"] = path;
    body["mode"] = "push";
    body["replies"] = Json::Value(Json::arrayValue);
    for (const Reply& reply : replies) {
        body["replies"].append(reply.spec());
    }
    control("reply", body);
}

// Uses the same command as push_replies, but with mode "default" and a single "reply" in place of
// a list.
void FakeGateway::set_default_reply(const std::string& path, const Reply& reply) {
    Json::Value body(Json::objectValue);
    body["path"] = path;
    body["mode"] = "default";
    body["reply"] = reply.spec();
    control("reply", body);
}

void FakeGateway::clear_default_reply(const std::string& path) {
    Json::Value body(Json::objectValue);
    body["path"] = path;
    body["mode"] = "default";
    // An explicit null in place of a description is what asks for the default to be dropped.
    body["reply"] = Json::Value();
    control("reply", body);
}

// Queues one /trans_query reply per state. The four order states go into "ordStat"; any other text
// is taken as a result code and sent with "ordStat" removed. So {"01", "00"} queues two replies
// that differ only in ordStat.
void FakeGateway::push_query_states(const std::vector<std::string>& states) {
    std::vector<Reply> replies;
    for (const std::string& state : states) {
        if (state == "00" || state == "01" || state == "02" || state == "99") {
            replies.push_back(Reply().set("ordStat", state));
        } else {
            replies.push_back(Reply::result(state, "订单处理中").remove("ordStat"));
        }
    }
    push_replies("/trans_query", replies);
}

void FakeGateway::clear_replies() {
    control("clear_replies", Json::Value(Json::objectValue));
}

// With an empty path this is the total over all paths; a path the server does not list counts as
// zero.
int FakeGateway::pending_replies(const std::string& path) const {
    Json::Value answer = control_get("pending");
    if (path.empty()) {
        return answer["total"].asInt();
    }
    return answer["pending"][path].isInt() ? answer["pending"][path].asInt() : 0;
}

Keys FakeGateway::keys() const {
    Json::Value answer = control_get("keys");
    return Keys{text(answer, "mac_key"), text(answer, "pin_key"), text(answer, "secret_key"),
                text(answer, "token")};
}

// Sends all four values together, so start from keys() when only one of them is to change.
void FakeGateway::set_keys(const Keys& keys) {
    Json::Value body(Json::objectValue);
    body["mac_key"] = keys.mac_key;
    body["pin_key"] = keys.pin_key;
    body["secret_key"] = keys.secret_key;
    body["token"] = keys.token;
    body["fixed"] = true;
    control("keys", body);
}

// This and the other config setters send just the one member they change.
void FakeGateway::set_login_sign_type(const std::string& sign_type) {
    Json::Value body(Json::objectValue);
    body["login_sign_type"] = sign_type;
    control("config", body);
}

void FakeGateway::omit_login_sign_type() {
    Json::Value body(Json::objectValue);
    // Null asks for the member to be left out, which differs from passing an empty string to
    // set_login_sign_type.
    body["login_sign_type"] = Json::Value();
    control("config", body);
}

void FakeGateway::set_invalid_time(const std::string& invalid_time) {
    Json::Value body(Json::objectValue);
    body["invalid_time"] = invalid_time;
    control("config", body);
}

void FakeGateway::set_gates(const Json::Value& groups) {
    Json::Value body(Json::objectValue);
    body["gates"] = groups;
    control("config", body);
}

void FakeGateway::set_reject_unverified(bool reject) {
    Json::Value body(Json::objectValue);
    body["reject_unverified"] = reject;
    control("config", body);
}

// Sends the file's path, not its contents, so the file must be readable by the server process. The
// same holds for use_server_private_key.
void FakeGateway::use_merchant_public_key(const std::string& pem_file) {
    Json::Value body(Json::objectValue);
    body["merchant_public_key_file"] = pem_file;
    control("config", body);
}

void FakeGateway::use_server_private_key(const std::string& pem_file) {
    Json::Value body(Json::objectValue);
    body["server_private_key_file"] = pem_file;
    control("config", body);
}

// The fault applies to one logo name, and "times" limits how often. delay_ms is sent with each
// fault, whichever it is. A redirect also needs a target, which set_logo_redirect supplies.
void FakeGateway::set_logo_fault(const std::string& logo_name, LogoFault fault, int times,
                                 int delay_ms) {
    Json::Value body(Json::objectValue);
    body["name"] = logo_name;
    body["fault"] = logo_fault_name(fault);
    body["times"] = times;
    body["delay_ms"] = delay_ms;
    control("logo_fault", body);
}

void FakeGateway::set_logo_redirect(const std::string& logo_name, const std::string& location,
                                    int times) {
    Json::Value body(Json::objectValue);
    body["name"] = logo_name;
    body["fault"] = "redirect";
    body["times"] = times;
    body["location"] = location;
    control("logo_fault", body);
}

void FakeGateway::reset() {
    control("reset", Json::Value(Json::objectValue));
}

// Fetches the complete record on every call and returns a snapshot; requests that arrive later do
// not appear in it. The filtering versions below call this, so keep the result when several checks
// need the same state.
std::vector<RecordedRequest> FakeGateway::requests() const {
    Json::Value answer = control_get("requests");
    std::vector<RecordedRequest> out;
    for (const Json::Value& record : answer["requests"]) {
        out.push_back(to_record(record));
    }
    return out;
}

std::vector<RecordedRequest> FakeGateway::requests(const std::string& path) const {
    std::vector<RecordedRequest> out;
    // The loop runs over a temporary vector that nobody else sees, so matching records can be
    // moved out of it.
    for (RecordedRequest& record : requests()) {
        if (record.path == path) {
            out.push_back(std::move(record));
        }
    }
    return out;
}

std::vector<RecordedRequest> FakeGateway::logo_requests() const {
    std::vector<RecordedRequest> out;
    for (RecordedRequest& record : requests()) {
        // Selected by kind, because each logo has a path of its own.
        if (record.kind == "logo") {
            out.push_back(std::move(record));
        }
    }
    return out;
}

RecordedRequest FakeGateway::last_request(const std::string& path) const {
    std::vector<RecordedRequest> found = requests(path);
    // Fails with the path in the message, so a test does not go on to inspect an empty record.
    if (found.empty()) {
        fail("the server received no request for " + path);
    }
    return found.back();
}

void FakeGateway::clear_requests() {
    control("clear_requests", Json::Value(Json::objectValue));
}

// ---- FakeGateway: protocol helpers ----------------------------------------------------------

std::string FakeGateway::logo_bytes(const std::string& logo_name) {
    return logo_jpeg(logo_name);
}

std::string FakeGateway::mac(const std::string& sign_string, const std::string& key) {
    return mac_of(sign_string, key);
}

std::string FakeGateway::sign_string(const std::map<std::string, std::string>& members) {
    // The fakegw:: prefix is needed: without it the name would mean this member function. The
    // pairs are handed over in the map's byte order by name.
    return fakegw::sign_string(Pairs(members.begin(), members.end()));
}

// Reproduces the layout of jsoncpp's StyledWriter for a flat object of strings: three spaces of
// indent, " : " between name and value, and a final newline. A single member a with value 1
// becomes three lines, the middle one being three spaces followed by "a" : "1".
std::string FakeGateway::styled_body(const std::map<std::string, std::string>& members) {
    if (members.empty()) {
        return "{}\n";
    }
    std::string out = "{\n";
    bool first = true;
    for (const auto& member : members) {  // std::map orders names by their bytes
        out += first ? "" : ",\n";
        first = false;
        out += "   " + json_quote(member.first) + " : " + json_quote(member.second);
    }
    return out + "\n}\n";
}

std::string FakeGateway::mac_request(std::map<std::string, std::string> members,
                                     const std::string& key) {
    // A signature already in the map must not become part of the signed text. The map is a copy,
    // so the caller's members stay unchanged.
    members.erase("signContent");
    std::string signature = mac(sign_string(members), key);
    members["signContent"] = signature;
    return styled_body(members);
}

std::string FakeGateway::login_request(std::map<std::string, std::string> members) const {
    members.erase("signContent");
    // The right side of an assignment is evaluated first since C++17, so the text is signed before
    // signContent is inserted in the map.
    members["signContent"] = sign_with_merchant_key(sign_string(members));
    return styled_body(members);
}

// Runs the openssl command with input on its standard input and returns its standard output. Files
// carry both, so binary data with zero bytes passes unchanged.
std::string FakeGateway::openssl(const std::vector<std::string>& args,
                                 const std::string& input) const {
    // Shared by all instances in the process and atomic, so concurrent calls get separate file
    // names.
    static std::atomic<int> counter{0};
    std::string stem = work_dir_ + "/cli" + std::to_string(counter++);
    write_file(stem + ".in", input);
    std::vector<std::string> argv{"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    int status = run_program(argv, stem + ".in", stem + ".out", stem + ".err");
    std::string out = read_file(stem + ".out");
    std::string err = read_file(stem + ".err");
    // Removed before the status is checked, so a failed run leaves nothing behind either.
    for (const char* suffix : {".in", ".out", ".err"}) {
        std::remove((stem + suffix).c_str());
    }
    if (status != 0) {
        fail("openssl " + (args.empty() ? std::string() : args[0]) + " failed: " + err);
    }
    return out;
}

std::string FakeGateway::sign_with_merchant_key(const std::string& text) const {
    // Signing through the command keeps the result independent of rsa_sha1_sign. With an RSA key
    // dgst writes the raw PKCS#1 v1.5 signature, 256 bytes here, hence the Base64 step. The key is
    // the set's merchant key, whatever use_merchant_public_key has told the server.
    return base64_encode(openssl({"dgst", "-sha1", "-sign", merchant_private_key_file()}, text));
}

// Checks against the key set's server key, so after use_server_private_key with another key a
// genuine reply signature gives false. Text that is not Base64 is a plain false as well.
bool FakeGateway::verify_with_server_key(const std::string& text,
                                         const std::string& signature) const {
    std::string bytes;
    if (!base64_decode(signature, &bytes)) {
        return false;
    }
    static std::atomic<int> counter{0};
    // The command takes the signature as a file, because standard input already carries the signed
    // text. The "sig" prefix keeps it apart from the "cli" files of openssl().
    std::string sig_file = work_dir_ + "/sig" + std::to_string(counter++);
    write_file(sig_file, bytes);
    bool ok = true;
    try {
        openssl({"dgst", "-sha1", "-verify", server_public_key_file(), "-signature", sig_file},
                text);
    } catch (const std::runtime_error&) {
        ok = false;  // openssl dgst -verify exits 1 for a bad signature
    }
    std::remove(sig_file.c_str());
    return ok;
}

// Undoes rsa_raw_encrypt_text without using crypto_util's RSA code. With the 2048-bit merchant key
// the block is 256 bytes; a 24-character text comes out followed by 232 zero bytes, and the cut at
// the first one restores it.
std::string FakeGateway::decrypt_key_field(const std::string& base64_block) const {
    std::string block;
    if (!base64_decode(base64_block, &block)) {
        fail("not Base64: " + base64_block);
    }
    std::string plain = openssl({"pkeyutl", "-decrypt", "-inkey", merchant_private_key_file(),
                                 "-pkeyopt", "rsa_padding_mode:none"},
                                block);
    size_t zero = plain.find('\0');
    return zero == std::string::npos ? plain : plain.substr(0, zero);
}

std::string FakeGateway::des3_encrypt(const std::string& plain, const std::string& key_text) const {
    std::string key;
    if (!base64_decode(key_text, &key)) {
        fail("not Base64: " + key_text);
    }
    // Shortens or zero-fills to 24 bytes, the same rule as des3_key, so -K gets the 48 hex digits
    // that three keys need.
    key.resize(24, '\0');
    // -des-ede3 is the ECB form, and enc adds PKCS#7 padding by default, so the result should
    // equal that of des3_encrypt_base64 for the same input.
    return base64_encode(openssl({"enc", "-des-ede3", "-K", hex_of(key), "-nosalt"}, plain));
}

namespace {

// Builds a plain or TLS client behind the common base type. TLS trusts the given CA file and
// verification is on, so the listeners with a wrong host name or an untrusted certificate end in a
// transport error.
std::unique_ptr<httplib::ClientImpl> client_for(const std::string& base_url,
                                                const std::string& ca_file) {
    std::string scheme;
    std::string host;
    int port = 0;
    split_url(base_url, &scheme, &host, &port);
    std::unique_ptr<httplib::ClientImpl> client;
    if (scheme == "https") {
        auto tls = std::make_unique<httplib::SSLClient>(host, port);
        tls->set_ca_cert_path(ca_file.c_str());
        tls->enable_server_certificate_verification(true);
        client = std::move(tls);
    } else {
        client = std::make_unique<httplib::ClientImpl>(host, port);
    }
    client->set_connection_timeout(5);
    client->set_read_timeout(30);
    client->set_decompress(false);  // the body as the server sent it
    return client;
}

// ok says that an HTTP answer arrived, not that it was a good one: a 500 still sets ok, with the
// code in status. Without an answer only error is filled.
PostResult to_post_result(const httplib::Result& result) {
    PostResult out;
    if (!result) {
        out.error = httplib::to_string(result.error());
        return out;
    }
    out.ok = true;
    out.status = result->status;
    out.headers = header_list(result->headers);
    out.body = result->body;
    return out;
}

}  // namespace

// Posts the way the protocol's client does, as a form content type around a JSON body. A transport
// failure comes back in the result and is not raised, unlike in control(), so tests can expect
// one. Since compressed replies are asked for and not unpacked, the caller must apply
// decompress_body according to the reply's headers.
PostResult FakeGateway::post(const std::string& base_url, const std::string& path,
                             const std::string& body) const {
    auto client = client_for(base_url, ca_file_);
    httplib::Headers headers{{"Accept-Encoding", "gzip, deflate"}};
    return to_post_result(
        client->Post(path.c_str(), headers, body, "application/x-www-form-urlencoded"));
}

PostResult FakeGateway::get(const std::string& base_url, const std::string& path) const {
    auto client = client_for(base_url, ca_file_);
    return to_post_result(client->Get(path.c_str()));
}

}  // namespace fakegw
