// Any bytes as a "0000" sign-in reply: parse, then read the grant, with the keys decrypted
// by a merchant key made at start-up. With the first byte odd, each key member the reply
// holds as a short text (see fits_a_block) is first replaced by its block under that key (as a
// server encrypts it), so the decryption succeeds and its result can be compared: a grant
// then yields exactly the key texts up to their first zero byte, and none of them empty.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <json/value.h>

#include "gateway/digest.h"
#include "gateway/envelope.h"
#include "gateway/gateway_client.h"
#include "gateway/logger.h"
#include "gateway/login_grant.h"
#include "platform/files.h"
#include "platform/program_paths.h"

namespace {

constexpr size_t kBlockBytes = 256; // 2048-bit key
const char* const kKeyMembers[] = {"macKey", "secretKey", "pinKey"};
const OperationTexts kTexts{"/user_login", "Send user_login request:",
                            "Get user_login response:", "parse failure", ""};

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// A fresh RSA key for this run, written where the client reads its private key; the
// folder goes when the run ends.
struct Merchant {
    Merchant() {
        key = EVP_RSA_gen(2048);
        check(key != nullptr);
        dir = std::filesystem::temp_directory_path() /
              ("sign_in_grant_fuzz." + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        key_file = dir + "/M0001_pri.pem";
        FILE* file = std::fopen(key_file.c_str(), "wb");
        check(file != nullptr);
        check(PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1);
        std::fclose(file);
    }
    ~Merchant() {
        EVP_PKEY_free(key);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    Merchant(const Merchant&) = delete;
    Merchant& operator=(const Merchant&) = delete;

    EVP_PKEY* key = nullptr;
    std::string dir;
    std::string key_file;
};

// The key text followed by zero bytes up to the block size, under the public key without
// padding: what the server sends.
std::string encrypt_block(EVP_PKEY* key, const std::string& text) {
    std::string block(kBlockBytes, '\0');
    block.replace(0, text.size(), text);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    std::string out(kBlockBytes, '\0');
    size_t out_size = out.size();
    const bool ok = ctx && EVP_PKEY_encrypt_init(ctx) == 1 &&
                    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING) == 1 &&
                    EVP_PKEY_encrypt(ctx, reinterpret_cast<unsigned char*>(out.data()),
                                     &out_size,
                                     reinterpret_cast<const unsigned char*>(block.data()),
                                     block.size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    check(ok);
    return base64_encode(out);
}

// A text whose block is below any 2048-bit modulus: shorter than the block, first byte
// below 0x80.
bool fits_a_block(const Json::Value& value) {
    if (!value.isString()) {
        return false;
    }
    const std::string text = value.asString();
    return text.size() < kBlockBytes &&
           (text.empty() || static_cast<unsigned char>(text[0]) < 0x80);
}

std::string up_to_zero(const std::string& text) {
    return text.substr(0, text.find('\0'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Merchant merchant;
    static GatewayClient client = [] {
        GatewayClient c;
        c.private_key_path = merchant.key_file;
        return c;
    }();
    static unsigned runs = 0;
    if (runs++ == 0) {
        set_log_suffix("_sign_in_grant_fuzz");
    }
    if (runs % 4096 == 0) {
        // Every rejected reply logs a line; keep the file small over a long run.
        platform::remove_file(log_dir() + "/" + log_file_name());
    }
    if (size == 0) {
        return 0;
    }
    const bool encrypt = (data[0] & 1) != 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    ReplyLocals reply;
    if (envelope_parse(kTexts, bytes, reply) != 1) {
        return 0;
    }
    Json::Value members = reply.json();
    bool all_encrypted = members["signType"].isString() && members["signType"].asString() == "YES";
    std::string expected[3];
    for (int i = 0; i < 3; ++i) {
        const Json::Value& value = members[kKeyMembers[i]];
        if (!encrypt || !fits_a_block(value)) {
            all_encrypted = false;
            continue;
        }
        expected[i] = up_to_zero(value.asString());
        members[kKeyMembers[i]] = encrypt_block(merchant.key, value.asString());
    }
    reply.set_json(members);

    const LoginGrant grant = read_login_grant(client, reply);
    for (const auto* key : {&grant.mac_key, &grant.secret_key, &grant.pin_key}) {
        check(!*key || (!(*key)->empty() && (*key)->find('\0') == std::string::npos));
    }
    if (all_encrypted) {
        // Every key decrypts; each is granted exactly when its text is not empty.
        const std::optional<std::string>* keys[] = {&grant.mac_key, &grant.secret_key,
                                                    &grant.pin_key};
        for (int i = 0; i < 3; ++i) {
            check(keys[i]->has_value() == !expected[i].empty());
            check(!keys[i]->has_value() || **keys[i] == expected[i]);
        }
        check(grant.has_all_keys() ==
              (!expected[0].empty() && !expected[1].empty() && !expected[2].empty()));
    }
    return 0;
}
