#pragma once
// FakeGateway: runs the test gateway server (the program fake_gateway) for one test fixture.
// The constructor makes (or reuses) keys and certificates with the openssl command line,
// starts the server on free 127.0.0.1 ports and waits until it answers; the destructor stops
// it. Tests script replies per operation path and read back every request the server
// received, with its members decrypted and its signature or MAC checked. See README.md.
// Failures to start or to talk to the server throw std::runtime_error.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

#include "tests/fakes/listener/server_process.h"

namespace fakegw {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

enum class SignMode {
    kAuto,      // correct MAC (sign-in: RSA signature with the server key)
    kWrong,     // well-formed but over other text
    kOmit,      // no "signContent"
    kEmpty,     // "signContent": ""
    kNumber,    // "signContent" as a JSON number
    kOtherKey,  // MAC with another key; sign-in: signed with a key the client does not know
};

enum class LogoFault {
    kOk,     // the picture
    k404,    // status 404
    k500,    // status 500
    kCut,    // full Content-Length announced, connection dropped after half the bytes
    kEmpty,  // status 200, no bytes
    kDelay,  // the picture after delay_ms
    kLarge,  // the picture followed by zero bytes, 4 MiB in all (past a client's size cap)
    kRedirect,  // status 302 to another URL (set_logo_redirect)
};

// One scripted reply. Unset parts keep the default: the operation's success reply ("0000",
// members echoed from the request where the operation echoes them), signed correctly.
class Reply {
public:
    Reply() = default;
    // A reply with these two members over the default reply.
    static Reply result(const std::string& code, const std::string& desc);
    // The body exactly as given (no members, no MAC).
    static Reply raw(const std::string& body);
    // The chunk `times` times over, made by the server (bodies past a client's size cap).
    static Reply raw_repeated(const std::string& chunk, long times);

    // A string member; values are bytes (write UTF-8 as a conforming server does).
    Reply& set(const std::string& name, const std::string& value);
    // A member of any JSON type (numbers, arrays, objects, null: the wrong-type cases).
    Reply& set_value(const std::string& name, const Json::Value& value);
    // A member whose text is JSON itself, in ASCII with \u escapes ("chnlInfoList",
    // "termList", "gateTypeMap", "params").
    Reply& set_json_text(const std::string& name, const Json::Value& value);
    // The same with raw UTF-8 inside the text.
    Reply& set_json_raw_text(const std::string& name, const Json::Value& value);
    Reply& remove(const std::string& name);
    // Start from an empty object instead of the default success reply.
    Reply& replace_all();
    Reply& sign(SignMode mode);
    Reply& sign_value(const std::string& value);  // "signContent" exactly this text
    Reply& mac_key(const std::string& key);       // compute the MAC with this key
    Reply& delay(std::chrono::milliseconds delay);
    Reply& status(int status);
    Reply& encoding(const std::string& coding);  // "gzip", "deflate" (zlib) or "deflate_raw"
    Reply& content_type(const std::string& type);
    Reply& cut_after(long bytes);  // drop the connection after this many body bytes
    Reply& header(const std::string& name, const std::string& value);

    const Json::Value& spec() const { return spec_; }

private:
    Json::Value& members();
    Json::Value spec_{Json::objectValue};
};

struct Keys {
    std::string mac_key;
    std::string pin_key;     // Base64 text of the triple-DES key
    std::string secret_key;  // Base64 text of the triple-DES key
    std::string token;
};

// One request as the server received it.
struct RecordedRequest {
    long seq = 0;
    std::string kind;       // "operation", "logo" or "" (unknown path)
    std::string listener;   // "http", "https", "https_wrong_host", "https_untrusted"
    std::string method;
    std::string path;
    std::string target;
    std::string operation;  // the client's method name, e.g. "pay"
    std::string served;     // script, default, builtin, rejected, not_found, logo_<fault>
    HeaderList headers;     // in the order sent
    std::string body;       // raw bytes
    bool parsed = false;
    std::string parse_error;
    bool layout_ok = false;  // the styled layout: one member a line, names in byte order
    std::string layout_error;
    std::map<std::string, std::string> members;  // string members, raw bytes (GBK)
    std::vector<std::string> non_string_members;
    std::vector<std::string> missing_members;     // always-sent members that are absent
    std::vector<std::string> unexpected_members;  // members the operation does not send
    bool encrypted = false;                       // the request's signType was "YES"
    std::map<std::string, std::string> decrypted;       // payPwd, ordDetail, refundOrdDetail
    std::map<std::string, std::string> decrypt_errors;
    std::string verify;  // "rsa" or "mac"
    bool verified = false;
    std::string verify_error;
    std::string sign_string;   // what the server signed or MACed over
    std::string expected_mac;  // MAC operations
    bool token_matches = false;
    int reply_status = 0;
    std::string reply_body;  // before any compression; the first MiB of a longer body
    long reply_body_size = 0;
    std::string reply_encoding;
    std::string reply_sign_string;
    bool keys_issued = false;  // a sign-in whose "0000" reply handed out issued_keys
    Keys issued_keys;
    Json::Value raw;  // the whole record

    bool has(const std::string& name) const;
    std::string member(const std::string& name) const;  // "" when absent
    // The plain value: decrypted for an encrypted member, else the member as sent.
    std::string plain(const std::string& name) const;
    std::string header(const std::string& name) const;  // case-insensitive, "" when absent
};

struct PostResult {
    bool ok = false;  // a complete HTTP answer arrived
    std::string error;
    int status = 0;
    HeaderList headers;
    std::string body;  // as on the wire: not decompressed
};

struct FakeGatewayOptions {
    // New keys and certificates for this instance only; otherwise one set per build and day
    // is made once and shared by every test process.
    bool fresh_keys = false;
};

class FakeGateway {
public:
    explicit FakeGateway(FakeGatewayOptions options = FakeGatewayOptions());
    ~FakeGateway();
    FakeGateway(const FakeGateway&) = delete;
    FakeGateway& operator=(const FakeGateway&) = delete;

    // Base URLs, without a final "/": append an operation path.
    const std::string& http_url() const { return http_url_; }
    // Certificate for 127.0.0.1 and localhost, issued by ca_file().
    const std::string& https_url() const { return https_url_; }
    std::string https_localhost_url() const;
    // Same CA, but the certificate names only "wrong.host.example".
    const std::string& https_wrong_host_url() const { return https_wrong_host_url_; }
    // Self-signed certificate for 127.0.0.1, not issued by ca_file().
    const std::string& https_untrusted_url() const { return https_untrusted_url_; }
    // The URL the default gateway list gives for a gate's logo ("<gate_id>.jpg").
    std::string logo_url(const std::string& gate_id, bool https = false) const;
    pid_t pid() const { return server_.pid(); }

    // PEM files; they stay until the destructor at least.
    const std::string& ca_file() const { return ca_file_; }
    std::string merchant_private_key_file() const;         // PKCS#8
    std::string merchant_private_key_pkcs1_file() const;   // the same key, PKCS#1
    std::string merchant_private_key_encrypted_file() const;  // the same key, pass phrase "secret"
    std::string merchant_public_key_file() const;
    std::string server_private_key_file() const;
    std::string server_public_key_file() const;
    std::string other_private_key_file() const;  // a pair neither side uses
    std::string other_public_key_file() const;
    // Copies the merchant's private key to dir/<mer_id>_pri.pem and the server's public key to
    // dir/<public_key_name>, where the client looks for them.
    void install_client_keys(const std::string& dir, const std::string& mer_id,
                             const std::string& public_key_name) const;

    // Scripting: replies per operation path ("/pay"), served in turn, one per request; with the
    // queue empty the path's default (set_default_reply) or the built-in success reply.
    void push_reply(const std::string& path, const Reply& reply);
    void push_replies(const std::string& path, const std::vector<Reply>& replies);
    void set_default_reply(const std::string& path, const Reply& reply);
    void clear_default_reply(const std::string& path);
    // Order-query replies in turn: "00", "01", "02", "99" become "0000" with that "ordStat";
    // any other text (such as "0024") becomes that "resultCode" without "ordStat".
    void push_query_states(const std::vector<std::string>& states);
    void clear_replies();
    int pending_replies(const std::string& path = std::string()) const;

    // Server state.
    Keys keys() const;  // the keys the server checks MACs and decrypts with
    // Sets them and hands them out at later sign-ins (instead of new random ones).
    void set_keys(const Keys& keys);
    // The sign-in reply's "signType" (default "YES": keys RSA-encrypted); omit: no member.
    void set_login_sign_type(const std::string& sign_type);
    void omit_login_sign_type();
    void set_invalid_time(const std::string& invalid_time);
    // [{"showType": "1", "gateList": [{"gateId", "gateName", "gateLogo", "gateCheckRule"}]}];
    // "{base}" inside a text becomes the URL of the listener that got the sign-in.
    void set_gates(const Json::Value& groups);
    // When on (the default), a request that does not parse or verify gets "9001"/"9002" and
    // leaves the scripted replies queued.
    void set_reject_unverified(bool reject);
    void use_merchant_public_key(const std::string& pem_file);
    void use_server_private_key(const std::string& pem_file);
    // For the logo file name ("0001.jpg", or "*" for every logo); times -1: until changed.
    void set_logo_fault(const std::string& logo_name, LogoFault fault, int times = -1,
                        int delay_ms = 0);
    // Answers the logo with status 302 and Location: location (any URL, e.g. another
    // listener's logo_url), times times (-1: always).
    void set_logo_redirect(const std::string& logo_name, const std::string& location,
                           int times = -1);
    void reset();

    // The record, oldest first.
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(const std::string& path) const;
    std::vector<RecordedRequest> logo_requests() const;
    RecordedRequest last_request(const std::string& path) const;  // throws when there is none
    void clear_requests();

    // Protocol helpers, computed on the test side.
    static std::string logo_bytes(const std::string& logo_name);
    // Base64(MD5(sign_string || key)).
    static std::string mac(const std::string& sign_string, const std::string& key);
    // name=value pairs in byte order of the names, joined by "&".
    static std::string sign_string(const std::map<std::string, std::string>& members);
    // The styled request body a conforming client writes.
    static std::string styled_body(const std::map<std::string, std::string>& members);
    // members plus "signContent" = the MAC with key, as a styled body.
    static std::string mac_request(std::map<std::string, std::string> members,
                                   const std::string& key);
    // members plus "signContent" = the merchant key's RSA signature (openssl command line).
    std::string login_request(std::map<std::string, std::string> members) const;
    // The openssl command line with input on standard input; its standard output.
    std::string openssl(const std::vector<std::string>& args,
                        const std::string& input = std::string()) const;
    std::string sign_with_merchant_key(const std::string& text) const;  // Base64 signature
    bool verify_with_server_key(const std::string& text, const std::string& signature) const;
    // A sign-in key field: raw RSA decryption with the merchant key, cut at the first zero.
    std::string decrypt_key_field(const std::string& base64_block) const;
    // Triple-DES field encryption as the client does it (openssl command line).
    std::string des3_encrypt(const std::string& plain, const std::string& key_text) const;

    // A POST or GET straight to a listener (https: checked against ca_file()); the answer's
    // body comes back as sent, not decompressed.
    PostResult post(const std::string& base_url, const std::string& path,
                    const std::string& body) const;
    PostResult get(const std::string& base_url, const std::string& path) const;
    // The control interface itself, for what the methods above do not cover.
    Json::Value control(const std::string& command, const Json::Value& body) const;
    Json::Value control_get(const std::string& command) const;

private:
    void make_keys(bool fresh);
    void start_server();
    std::string key_path(const char* name) const { return keys_dir_ + "/" + name; }

    fakesvc::TempDir work_;
    std::string work_dir_;
    std::string keys_dir_;
    std::string ca_file_;
    std::string http_url_;
    std::string https_url_;
    std::string https_wrong_host_url_;
    std::string https_untrusted_url_;
    int http_port_ = 0;
    int https_port_ = 0;
    fakesvc::ServerProcess server_;
};

}  // namespace fakegw
