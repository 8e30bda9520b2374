#pragma once
// What the assistant's tests share: an installation in the program folder (the two
// configuration files, a merchant key file) pointing at the assistant service double, and
// the assistant's log of today.

#include <string>
#include <vector>

namespace fakeassist {
class FakeAssistant;
}

namespace assist_test {

// The GBK form of a UTF-8 literal.
std::string gbk(const char* utf8);

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

// The two configuration files in the program folder, for the double: mer_id, login_mode,
// assistant_url and the client key (the double's unless client_key is given).
struct Installation {
    std::string mer_id = "M0001,M0002";
    std::string login_mode = "0";
    std::string client_key; // "" takes the double's
    bool with_client_key = true;
    bool with_server_url = true;
};
void install(const fakeassist::FakeAssistant& service, const Installation& installation = {});
// A freshly generated RSA key (openssl command line) as <mer_id>_pri.pem in the program
// folder; with pass_phrase, encrypted under it.
std::string install_key_file(const std::string& mer_id, const std::string& pass_phrase = "");
// The same at path; "" when openssl failed.
std::string generate_key_file(const std::string& path, const std::string& pass_phrase = "");

// Starts each test from a fresh session that has read the installation, logging to the
// assistant's file.
void fresh_session();

// Today's assistant log, "" when there is none; clear_log removes it.
std::string log_text();
void clear_log();

// Files in the program folder's QRCode/ (names).
std::vector<std::string> qr_files();

} // namespace assist_test
