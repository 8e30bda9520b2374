/*
 * Reads RSA keys from PEM files to sign, verify and decrypt, and encrypts text fields with triple
 * DES. The functions that take a key path read that file again on every call, so a replaced key
 * file takes effect at the next one. Digests and Base64 come from gateway/digest.h, whose results
 * carry trailing zero bytes; the lengths handed to OpenSSL therefore come from the RSA key or a
 * constant, not from those strings. Failed OpenSSL calls end in failed(). The one state kept
 * between calls is the cipher pointer in des_ede3_ecb().
 */
#include "gateway/crypto.h"

#include <cstring>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "gateway/digest.h"
#include "gateway/logger.h"
#include "platform/owners/bio.h"
#include "platform/platform.h"

namespace {

constexpr size_t kSha1Size = 20;
constexpr size_t kDes3KeySize = 24;
constexpr size_t kDesBlock = 8;

// Wipes a work area holding key material or plain text when it goes.
class Cleansed {
public:
    explicit Cleansed(std::string& area) : area_(area) {}
    ~Cleansed() { OPENSSL_cleanse(area_.data(), area_.size()); }
    Cleansed(const Cleansed&) = delete;
    Cleansed& operator=(const Cleansed&) = delete;

private:
    // A reference, so the size wiped is the one the string has at the end of the scope. The guard
    // must be declared after its string, so that it is destroyed first.
    std::string& area_;
};

// Failures leave entries in the thread's OpenSSL error queue; the TLS layer of a later
// HTTPS request on the same thread would report them as its own.
template <typename T> T failed(T value) {
    ERR_clear_error();
    return value;
}

// Never asks: an encrypted key must not stop a cash desk at a terminal prompt.
int refuse_pass_phrase(char*, int, int, void*) {
    // A negative result makes the PEM reader give up. With no callback at all, OpenSSL would fall
    // back to its own terminal prompt.
    return -1;
}

// Accepts null, so the result of a failed read can be passed straight in. RSA-PSS keys have a
// different base id and are refused.
bool is_rsa(const EVP_PKEY* key) {
    return key && EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA;
}

MerchantKey read_private_key(const std::string& path) {
    BioPtr file(BIO_new_file(path.c_str(), "rb"));
    if (!file) {
        return failed(MerchantKey());
    }
    MerchantKey key(PEM_read_bio_PrivateKey(file.get(), nullptr, refuse_pass_phrase, nullptr));
    if (!is_rsa(key.get())) {
        return failed(MerchantKey());
    }
    return key;
}

// Expects a "PUBLIC KEY" PEM block; the PKCS#1 form "RSA PUBLIC KEY" gives null.
MerchantKey read_public_key(const std::string& path) {
    BioPtr file(BIO_new_file(path.c_str(), "rb"));
    if (!file) {
        return failed(MerchantKey());
    }
    MerchantKey key(PEM_read_bio_PUBKEY(file.get(), nullptr, refuse_pass_phrase, nullptr));
    if (!is_rsa(key.get())) {
        return failed(MerchantKey());
    }
    return key;
}

// Three-key DES-EDE in ECB mode, looked up in the provider once rather than by every context
// that EVP_des_ede3_ecb() sets up (the look-up costs more than the key schedule). It holds
// no key and serves every thread; kept for the process's life, as exit handlers may still
// encrypt.
const EVP_CIPHER* des_ede3_ecb() {
    static const EVP_CIPHER* const cipher = [] {
        EVP_CIPHER* fetched = EVP_CIPHER_fetch(nullptr, "DES-EDE3-ECB", nullptr);
        // If the fetch fails, its errors are dropped and the built-in cipher serves, looked up at
        // each context's set-up.
        return fetched ? fetched : failed(EVP_des_ede3_ecb());
    }();
    return cipher;
}

// The modulus length in bytes, 256 for a 2048-bit key; 0 stands for a size that cannot be told.
size_t key_size(EVP_PKEY* key) {
    int size = EVP_PKEY_get_size(key);
    return size > 0 ? static_cast<size_t>(size) : 0;
}

// A context for a PKCS#1 v1.5 SHA-1 signature or its check over a ready digest.
EvpPkeyCtxPtr sha1_signature_context(EVP_PKEY* key, bool sign) {
    EvpPkeyCtxPtr ctx(EVP_PKEY_CTX_new(key, nullptr));
    if (!ctx) {
        return ctx;
    }
    int ok = sign ? EVP_PKEY_sign_init(ctx.get()) : EVP_PKEY_verify_init(ctx.get());
    // Naming SHA-1 puts its algorithm identifier in front of the digest inside the padding, as
    // PKCS#1 v1.5 signatures require. Without it the bare digest would be signed.
    if (ok != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha1()) != 1) {
        ctx.reset();
    }
    return ctx;
}

} // namespace

// Adds the log line to read_private_key; rsa_sign_file calls that one directly, so its key
// failures are not logged here.
MerchantKey load_merchant_key(const std::string& private_key_path) {
    MerchantKey key = read_private_key(private_key_path);
    if (!key) {
        write_log(gbk_text("商户私钥文件加载错误，请检查当前目录中的") + private_key_path,
                  kLogError);
    }
    return key;
}

bool rsa_decrypt_raw(const std::string& block, EVP_PKEY* key, bool use_private_key,
                     std::string& out) {
    // Cleared before block is read: out must not be the same string as block.
    out.clear();
    const size_t size = key ? key_size(key) : 0;
    if (size == 0 || block.size() < size) {
        return false;
    }
    EvpPkeyCtxPtr ctx(EVP_PKEY_CTX_new(key, nullptr));
    if (!ctx) {
        return failed(false);
    }
    // Verify-recover is the public-key operation that hands back the recovered block instead of a
    // yes or no.
    int ok = use_private_key ? EVP_PKEY_decrypt_init(ctx.get())
                             : EVP_PKEY_verify_recover_init(ctx.get());
    if (ok != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) != 1) {
        return failed(false);
    }
    // The extra byte stays zero and ends the value for callers that read it as C text. result_size
    // goes in as the room available and comes back as the length written.
    std::string result(size + 1, '\0');
    size_t result_size = size;
    const auto* in = reinterpret_cast<const unsigned char*>(block.data());
    auto* to = reinterpret_cast<unsigned char*>(result.data());
    ok = use_private_key ? EVP_PKEY_decrypt(ctx.get(), to, &result_size, in, size)
                         : EVP_PKEY_verify_recover(ctx.get(), to, &result_size, in, size);
    if (ok != 1 || result_size != size) {
        return failed(false);
    }
    out.swap(result);
    return true;
}

bool rsa_decrypt_file(const std::string& base64_block, const std::string& private_key_path,
                      std::string& out) {
    out.clear();
    // The decoded area is as long as the Base64 text, so block.size() is not the decoded count:
    // 344 characters give 344 bytes, of which 256 are the value. rsa_decrypt_raw uses just the
    // first key-size bytes.
    std::string block =
        base64_decode(base64_block.data(), static_cast<int>(base64_block.size()), false);
    MerchantKey key = load_merchant_key(private_key_path);
    if (!key) {
        return false;
    }
    return rsa_decrypt_raw(block, key.get(), true, out);
}

bool rsa_sign_file(const std::string& text, const std::string& private_key_path,
                   std::string& signature_base64) {
    signature_base64.clear();
    const std::string digest = sha1_digest(text.c_str());
    MerchantKey key = read_private_key(private_key_path);
    if (!key) {
        return false;
    }
    EvpPkeyCtxPtr ctx = sha1_signature_context(key.get(), true);
    if (!ctx) {
        return failed(false);
    }
    const size_t size = key_size(key.get());
    std::string signature(size + 1, '\0');
    size_t signature_size = size;
    // The digest string holds 21 bytes, the last a zero; signing takes exactly kSha1Size of them.
    if (EVP_PKEY_sign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()),
                      &signature_size, reinterpret_cast<const unsigned char*>(digest.data()),
                      kSha1Size) != 1 ||
        signature_size != size) {
        return failed(false);
    }
    signature_base64 = base64_encode(reinterpret_cast<const unsigned char*>(signature.data()),
                                     static_cast<int>(size), false);
    return true;
}

// Returns 1 for a matching signature and 0 for everything else, so a missing key file looks the
// same as a mismatch.
int rsa_verify_file(const std::string& text, const std::string& signature_base64,
                    const std::string& public_key_path) {
    const std::string digest = sha1_digest(text.c_str());
    MerchantKey key = read_public_key(public_key_path);
    if (!key) {
        return 0;
    }
    const std::string signature =
        base64_decode(signature_base64.data(), static_cast<int>(signature_base64.size()), false);
    const size_t size = key_size(key.get());
    // Keeps the check below from reading past the buffer. Its length is that of the Base64 text,
    // so a signature that decodes short passes here with zeros at its end and is left to
    // EVP_PKEY_verify.
    if (signature.size() < size) {
        return 0;
    }
    EvpPkeyCtxPtr ctx = sha1_signature_context(key.get(), false);
    if (!ctx) {
        return failed(0);
    }
    int ok =
        EVP_PKEY_verify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), size,
                        reinterpret_cast<const unsigned char*>(digest.data()), kSha1Size);
    // EVP_PKEY_verify can also return a negative value, which a caller testing for non-zero would
    // take as a match.
    return ok == 1 ? 1 : failed(0);
}

bool des3_encrypt_base64(const std::string& plain_text, const std::string& key_base64,
                         std::string& cipher_base64) {
    cipher_base64.clear();
    std::string decoded =
        base64_decode(key_base64.data(), static_cast<int>(key_base64.size()), false);
    Cleansed wipe_decoded(decoded);
    std::string key(kDes3KeySize, '\0');
    Cleansed wipe_key(key);
    // Copies at most 24 bytes over the zeros. A 32-character key text fills all of them; 24
    // characters ending in "==" give 16 bytes and leave the last 8 zero.
    decoded.copy(key.data(), kDes3KeySize);
    if (key.find_first_not_of('\0') == std::string::npos) {
        // No key handed out (or none that decodes): a cipher under zero bytes would carry
        // the text in a form anybody can read back.
        return false;
    }

    const size_t n = std::strlen(plain_text.c_str());
    // Runs from 1 to 8, never 0, so the last byte always tells how much to strip: 6 characters get
    // two bytes of value 2, while 8 characters get a whole block of value 8.
    const size_t p = kDesBlock - n % kDesBlock;
    std::string padded;
    padded.reserve(n + p); // no reallocation may leave an unwiped copy behind
    Cleansed wipe_padded(padded);
    padded.assign(plain_text.data(), n).append(p, static_cast<char>(p));

    EvpCipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    // The text is already padded, so OpenSSL's own padding is switched off; otherwise the final
    // call would append another block.
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), des_ede3_ecb(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.data()), nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
        return failed(false);
    }
    // One block more than the input, the most EVP_EncryptUpdate may write.
    std::string cipher(padded.size() + kDesBlock, '\0');
    int written = 0;
    int final_written = 0;
    auto* out = reinterpret_cast<unsigned char*>(cipher.data());
    // With padding off, the final call adds no bytes and fails if a partial block is left over,
    // which the padding above rules out.
    if (EVP_EncryptUpdate(ctx.get(), out, &written,
                          reinterpret_cast<const unsigned char*>(padded.data()),
                          static_cast<int>(padded.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out + written, &final_written) != 1) {
        return failed(false);
    }
    cipher_base64 = base64_encode(reinterpret_cast<const unsigned char*>(cipher.data()),
                                  written + final_written, false);
    return true;
}
