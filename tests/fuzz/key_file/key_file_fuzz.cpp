// Any bytes as the merchant's private key file and as the server's public key file (PEM):
// loading, signing the sign-in request, verifying the sign-in reply and decrypting its key
// fields never crash, hang or leak, and what succeeds is consistent: a file that signs is a
// key that loads, a decryption gives the key-size block and its zero byte.

#include <cstddef>
#include <cstdint>
#include <string>

#include "gateway/crypto.h"
#include "gateway/digest.h"
#include "gateway/logger.h"
#include "platform/files.h"
#include "platform/program_paths.h"
#include "tests/fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static unsigned runs = 0;
    if (runs++ == 0) {
        set_log_suffix("_key_file_fuzz");
    }
    if (runs % 4096 == 0) {
        // Every key that does not load logs a line; keep the file small over a long run.
        platform::remove_file(log_dir() + "/" + log_file_name());
    }
    const std::string& path = fuzz::write_input_file("/tmp/key_file_fuzz_XXXXXX", data, size);

    const MerchantKey key = load_merchant_key(path);
    std::string signature;
    if (rsa_sign_file("merId=M0001&signType=YES", path, signature) && (!key || signature.empty())) {
        __builtin_trap();
    }
    // As the server's key: a signature of the right size for a 2048-bit key, and one that
    // is no Base64.
    rsa_verify_file("resultCode=0000", base64_encode(std::string(256, '\x5a')), path);
    rsa_verify_file("resultCode=0000", "not base64", path);
    std::string plain;
    if (rsa_decrypt_file(base64_encode(std::string(256, '\x01')), path, plain) &&
        (plain.empty() || plain.back() != '\0')) {
        __builtin_trap();
    }
    return 0;
}
