/*
 * Prepares and inspects the program folder in which the assistant's tests run. A test first writes
 * the configuration with install, adds a merchant key if it needs one, and then calls
 * fresh_session, which reads what was written; a later change to the files takes effect only after
 * another load. The log helpers find their file through the suffix that fresh_session sets.
 */
#include "tests/assistant/assistant_support.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "assistant/assistant.h"
#include "gateway/gateway.h"
#include "platform/platform.h"
#include "tests/fakes/assistant/fake_assistant.h"

namespace assist_test {

std::string gbk(const char* utf8) {
    return platform::utf8_to_gbk_text(utf8);
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // Copies the raw bytes, blanks and line ends included; a file that does not open leaves the
    // text empty.
    text << in.rdbuf();
    return text.str();
}

void install(const fakeassist::FakeAssistant& service, const Installation& installation) {
    // mer_id is written exactly as given, so a test can pass a list with empty entries such as
    // "M0001,,M0002,".
    write_file(exe_path("vemtora_config.ini"),
               "mer_id=" + installation.mer_id + "\nlogin_mode=" + installation.login_mode + "\n");
    std::string key =
        installation.client_key.empty() ? service.client_key() : installation.client_key;
    std::string second = "product_id=P01\nversion_id=1.0\nsoftpos_version_id=2.3.1\n"
                         "device_type=01\nsign_type=YES\n";
    if (installation.with_server_url) {
        second += "server_url=http://127.0.0.1:9/\n";
    }
    second += "assistant_url=" + service.url() + "\n";
    if (installation.with_client_key) {
        second += "assistant_client_key=" + key + "\n";
    }
    write_file(exe_path("serviceconfig.ini"), second);
}

std::string install_key_file(const std::string& mer_id, const std::string& pass_phrase) {
    return generate_key_file(exe_path(mer_id + "_pri.pem"), pass_phrase);
}

std::string generate_key_file(const std::string& path, const std::string& pass_phrase) {
    // The command goes through the shell: path stands in single quotes and must not contain one,
    // and pass_phrase is unquoted, so plain letters and digits are what it takes.
    std::string command =
        "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out '" + path + "'";
    if (!pass_phrase.empty()) {
        command += " -aes-128-cbc -pass pass:" + pass_phrase;
    }
    // openssl reports its progress on stderr, which would clutter the test output.
    command += " 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        return std::string();
    }
    return path;
}

void fresh_session() {
    set_log_suffix("_assist");
    AssistantSession& session = AssistantSession::instance();
    // The session is a single shared object, so what the previous test left is cleared before the
    // files are read.
    session.reset_for_test();
    session.load_config("vemtora_config.ini", "serviceconfig.ini");
}

std::string log_text() {
    return read_file(log_dir() + "/" + log_file_name());
}

void clear_log() {
    platform::remove_file(log_dir() + "/" + log_file_name());
}

std::vector<std::string> qr_files() {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    platform::list_dir(exe_path("QRCode"), files, folders);
    return files;
}

} // namespace assist_test
