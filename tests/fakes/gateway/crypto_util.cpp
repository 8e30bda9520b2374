/*
 * Converts protocol values to wire form and back: Base64 text, MD5 MACs, SHA-1 RSA signatures,
 * unpadded RSA blocks, triple-DES fields and compressed bodies. The public functions are thin
 * layers over the helpers in the unnamed namespace: the key loaders open a BIO and hand it to
 * read_private or read_public, the RSA transport pair shares rsa_raw, the triple-DES pair shares
 * des3_key and des3_blocks, and the body codings share window_bits_of. OpenSSL's error queue is
 * shared by the calls on a thread, which is why failure paths clear it: a stale entry would
 * otherwise be reported as the cause of a later failure.
 */
#include "tests/fakes/gateway/crypto_util.h"

#include <cstring>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <zlib.h>

#include "platform/owners/bio.h"

namespace fakegw {
namespace {


const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of kAlphabet: the position of a character in it, or -1 for anything else. '=' also gives
// -1, so base64_decode has to deal with padding before it calls this.
int base64_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

// Takes the earliest queued error, which is normally the root cause, and drops the rest so that
// they do not surface in a later, unrelated call.
std::string openssl_error() {
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) {
        return "unknown OpenSSL error";
    }
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// A key file is never read with a pass phrase: an encrypted key fails to load.
int refuse_pass_phrase(char*, int, int, void*) {
    // With no callback at all OpenSSL would prompt on the terminal and could hang a run; a
    // negative length makes the load fail at once.
    return -1;
}

// The caller keeps ownership of the BIO. PEM_read_bio_PrivateKey accepts both the PKCS#8 and the
// traditional PKCS#1 layout, so the key type has to be checked afterwards: an EC key, for example,
// parses well and is then refused here.
PkeyPtr read_private(BIO* bio, std::string* error) {
    PkeyPtr key(PEM_read_bio_PrivateKey(bio, nullptr, refuse_pass_phrase, nullptr));
    if (!key) {
        *error = openssl_error();
        return nullptr;
    }
    if (EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA) {
        *error = "not an RSA key";
        return nullptr;
    }
    return key;
}

// Expects a SubjectPublicKeyInfo block ("BEGIN PUBLIC KEY"), the layout that public_key_pem
// writes. As in read_private, a key of another type parses and is refused afterwards.
PkeyPtr read_public(BIO* bio, std::string* error) {
    PkeyPtr key(PEM_read_bio_PUBKEY(bio, nullptr, refuse_pass_phrase, nullptr));
    if (!key) {
        *error = openssl_error();
        return nullptr;
    }
    if (EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA) {
        *error = "not an RSA key";
        return nullptr;
    }
    return key;
}

// One RSA operation with no padding scheme, in either direction. OpenSSL then demands an input
// exactly as long as the modulus and, read as a big-endian number, smaller than it; anything else
// ends in false. *out is written only on success.
bool rsa_raw(EVP_PKEY* key, bool encrypt, const std::string& in, std::string* out) {
    EvpPkeyCtxPtr ctx(EVP_PKEY_CTX_new(key, nullptr));
    if (!ctx) {
        return false;
    }
    int init = encrypt ? EVP_PKEY_encrypt_init(ctx.get()) : EVP_PKEY_decrypt_init(ctx.get());
    if (init <= 0 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) <= 0) {
        ERR_clear_error();
        return false;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(in.data());
    size_t length = 0;
    // The first call, with a null output, only asks for the buffer size; the second does the work
    // and sets length to the bytes really written.
    int sized = encrypt ? EVP_PKEY_encrypt(ctx.get(), nullptr, &length, data, in.size())
                        : EVP_PKEY_decrypt(ctx.get(), nullptr, &length, data, in.size());
    if (sized <= 0) {
        ERR_clear_error();
        return false;
    }
    std::string result(length, '\0');
    auto* target = reinterpret_cast<unsigned char*>(&result[0]);
    int done = encrypt ? EVP_PKEY_encrypt(ctx.get(), target, &length, data, in.size())
                       : EVP_PKEY_decrypt(ctx.get(), target, &length, data, in.size());
    if (done <= 0) {
        ERR_clear_error();
        return false;
    }
    result.resize(length);
    *out = result;
    return true;
}

// Fills the 24 key bytes from Base64 text. The memset comes first so that a short key is completed
// with zeros: 16 decoded bytes set K1 and K2 and leave K3 zero. Bytes after the 24th are ignored.
bool des3_key(const std::string& key_text, unsigned char key[24]) {
    std::string decoded;
    if (!base64_decode(key_text, &decoded)) {
        return false;
    }
    std::memset(key, 0, 24);
    std::memcpy(key, decoded.data(), decoded.size() < 24 ? decoded.size() : 24);
    return true;
}

// Runs whole 8-byte blocks through the cipher and leaves padding to the callers. Input that is not
// a multiple of 8 makes EVP_CipherFinal_ex fail, hence false.
bool des3_blocks(bool encrypt, const unsigned char key[24], const std::string& in,
                 std::string* out) {
    EvpCipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_des_ede3_ecb(), nullptr, key, nullptr,
                                  encrypt ? 1 : 0) != 1) {
        ERR_clear_error();
        return false;
    }
    // OpenSSL pads by default. Switched off, it neither adds a block nor strips one, so
    // des3_decrypt_base64 can inspect the padding itself and say what is wrong with it.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // EVP_CipherUpdate may write up to one block more than its input, so the buffer has 8 spare
    // bytes; the resize below cuts it to the real length.
    std::string result(in.size() + 8, '\0');
    int length = 0;
    int tail = 0;
    auto* target = reinterpret_cast<unsigned char*>(&result[0]);
    if (EVP_CipherUpdate(ctx.get(), target, &length,
                         reinterpret_cast<const unsigned char*>(in.data()),
                         static_cast<int>(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), target + length, &tail) != 1) {
        ERR_clear_error();
        return false;
    }
    result.resize(static_cast<size_t>(length + tail));
    *out = result;
    return true;
}

// Compresses in one call. deflateBound gives the worst-case size, so a single deflate with
// Z_FINISH is expected to reach Z_STREAM_END; any other code counts as failure.
bool zlib_deflate(int window_bits, const std::string& in, std::string* out) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        return false;
    }
    std::string result(deflateBound(&stream, in.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = reinterpret_cast<Bytef*>(&result[0]);
    stream.avail_out = static_cast<uInt>(result.size());
    int rc = deflate(&stream, Z_FINISH);
    result.resize(stream.total_out);
    // Released before rc is examined, so that both outcomes free the zlib state.
    deflateEnd(&stream);
    if (rc != Z_STREAM_END) {
        return false;
    }
    *out = result;
    return true;
}

// Decompresses in 16 KiB steps, since the final size is not known beforehand. Success needs
// Z_STREAM_END: a body cut short runs out of input, gives Z_BUF_ERROR and returns false, and the
// part already decoded is discarded.
bool zlib_inflate(int window_bits, const std::string& in, std::string* out) {
    z_stream stream{};
    if (inflateInit2(&stream, window_bits) != Z_OK) {
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream.avail_in = static_cast<uInt>(in.size());
    std::string result;
    char chunk[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        rc = inflate(&stream, Z_NO_FLUSH);
        // avail_out is what inflate left unused, so the difference is what this round produced,
        // which may be nothing.
        result.append(chunk, sizeof chunk - stream.avail_out);
        if (rc == Z_BUF_ERROR && stream.avail_in == 0) {
            break;
        }
    }
    inflateEnd(&stream);
    if (rc != Z_STREAM_END) {
        return false;
    }
    *out = result;
    return true;
}

// zlib picks the wrapper from this number: 15 is the largest window with a zlib header, adding 16
// (31) selects gzip, and a negative value means a bare deflate stream. Zero stands for an unknown
// coding; callers must test for it, because inflateInit2 gives 0 a meaning of its own.
int window_bits_of(const std::string& coding) {
    if (coding == "gzip") {
        return 31;
    }
    if (coding == "deflate") {
        return 15;
    }
    if (coding == "deflate_raw") {
        return -15;
    }
    return 0;
}

}  // namespace

std::string base64_encode(const std::string& bytes) {
    std::string out;
    // Each started group of three bytes becomes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                     (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    size_t rest = bytes.size() - i;
    // One or two bytes are left over and '=' fills the group. "Ma" is 0x4D61, whose six-bit pieces
    // are 19, 22 and 4, so it becomes "TWE="; "M" alone becomes "TQ==". The casts to unsigned char
    // keep bytes above 0x7F from being sign-extended.
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) {
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Empty text is valid and gives empty bytes. *bytes is assigned only after the whole text has been
// accepted.
bool base64_decode(const std::string& text, std::string* bytes) {
    if (text.size() % 4 != 0) {
        return false;
    }
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            unsigned char c = static_cast<unsigned char>(text[i + k]);
            bool last_group = i + 4 == text.size();
            // Padding counts only as the third or fourth character of the last group. Elsewhere
            // '=' falls through to base64_value, gets -1 and the text is refused.
            if (c == '=' && last_group && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad > 0) {
                return false;  // data after padding
            }
            v[k] = base64_value(c);
            if (v[k] < 0) {
                return false;
            }
        }
        // Padding characters went in as zero bits, and pad decides how many bytes are real. "TQ=="
        // gives 19, 16, 0, 0, so triple is 0x4D0000 and, with pad at 2, only 'M' is kept.
        unsigned triple = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out += static_cast<char>((triple >> 16) & 0xFF);
        if (pad < 2) {
            out += static_cast<char>((triple >> 8) & 0xFF);
        }
        if (pad < 1) {
            out += static_cast<char>(triple & 0xFF);
        }
    }
    *bytes = out;
    return true;
}

// Gives the 16 digest bytes, not hex. A failed digest, as when the OpenSSL setup does not offer
// MD5, is reported as an empty string.
std::string md5_raw(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) {
        ERR_clear_error();
        return std::string();
    }
    return std::string(reinterpret_cast<char*>(digest), length);
}

// The key follows the text directly, with no separator. The 16 digest bytes become 24 characters
// ending in "==".
std::string mac_of(const std::string& sign_string, const std::string& mac_key) {
    return base64_encode(md5_raw(sign_string + mac_key));
}

PkeyPtr load_private_key_file(const std::string& path, std::string* error) {
    BioPtr bio(BIO_new_file(path.c_str(), "rb"));
    if (!bio) {
        *error = "cannot open " + path + ": " + openssl_error();
        return nullptr;
    }
    return read_private(bio.get(), error);
}

PkeyPtr load_public_key_file(const std::string& path, std::string* error) {
    BioPtr bio(BIO_new_file(path.c_str(), "rb"));
    if (!bio) {
        *error = "cannot open " + path + ": " + openssl_error();
        return nullptr;
    }
    return read_public(bio.get(), error);
}

PkeyPtr load_private_key_pem(const std::string& pem, std::string* error) {
    // The BIO reads the string's own memory without copying it, so pem has to outlive the BIO;
    // both last until this function returns.
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) {
        *error = openssl_error();
        return nullptr;
    }
    return read_private(bio.get(), error);
}

PkeyPtr load_public_key_pem(const std::string& pem, std::string* error) {
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) {
        *error = openssl_error();
        return nullptr;
    }
    return read_public(bio.get(), error);
}

std::string public_key_pem(EVP_PKEY* key) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), key) != 1) {
        ERR_clear_error();
        return std::string();
    }
    char* data = nullptr;
    long length = BIO_get_mem_data(bio.get(), &data);
    // data points into the BIO's buffer, so the bytes are copied into the result before the BIO is
    // freed on return.
    return std::string(data, static_cast<size_t>(length));
}

PkeyPtr generate_rsa_key(int bits) {
    PkeyPtr key(EVP_RSA_gen(static_cast<unsigned int>(bits)));
    if (!key) {
        ERR_clear_error();
    }
    return key;
}

// Asks for the signature size first, then signs. The second call updates length, and the result is
// cut to it. A key with no private part fails here and gives false.
bool rsa_sha1_sign(EVP_PKEY* key, const std::string& data, std::string* signature) {
    EvpMdCtxPtr ctx(EVP_MD_CTX_new());
    size_t length = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, key) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
        ERR_clear_error();
        return false;
    }
    std::string result(length, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(&result[0]), &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
        ERR_clear_error();
        return false;
    }
    result.resize(length);
    *signature = result;
    return true;
}

bool rsa_sha1_verify(EVP_PKEY* key, const std::string& data, const std::string& signature) {
    EvpMdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, key) != 1) {
        ERR_clear_error();
        return false;
    }
    int rc = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                              signature.size(),
                              reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // A mismatch (0) and an error (negative) both leave entries in the queue and both count as not
    // verified.
    ERR_clear_error();
    return rc == 1;
}

int rsa_block_size(EVP_PKEY* key) {
    return EVP_PKEY_get_size(key);
}

bool rsa_raw_encrypt_text(EVP_PKEY* public_key, const std::string& text, std::string* block) {
    int size = rsa_block_size(public_key);
    // The text must be shorter than the modulus, so at least one zero byte follows it and marks
    // its end for the decrypting side. With a 2048-bit key the block has 256 bytes and the text at
    // most 255.
    if (size <= 0 || text.size() >= static_cast<size_t>(size)) {
        return false;
    }
    std::string padded = text;
    padded.resize(static_cast<size_t>(size), '\0');
    return rsa_raw(public_key, true, padded, block);
}

bool rsa_raw_decrypt_text(EVP_PKEY* private_key, const std::string& block, std::string* text) {
    std::string plain;
    if (!rsa_raw(private_key, false, block, &plain)) {
        return false;
    }
    size_t zero = plain.find('\0');
    *text = zero == std::string::npos ? plain : plain.substr(0, zero);
    return true;
}

bool des3_encrypt_base64(const std::string& plain, const std::string& key_text,
                         std::string* cipher_base64) {
    unsigned char key[24];
    if (!des3_key(key_text, key)) {
        return false;
    }
    // There is always padding, from 1 to 8 bytes, each holding the count: 13 bytes get three bytes
    // of value 3, and 8 bytes get a whole extra block of eights.
    size_t pad = 8 - plain.size() % 8;
    std::string padded = plain + std::string(pad, static_cast<char>(pad));
    std::string cipher;
    if (!des3_blocks(true, key, padded, &cipher)) {
        return false;
    }
    *cipher_base64 = base64_encode(cipher);
    return true;
}

bool des3_decrypt_base64(const std::string& cipher_base64, const std::string& key_text,
                         std::string* plain, std::string* error) {
    unsigned char key[24];
    if (!des3_key(key_text, key)) {
        *error = "key text is not Base64";
        return false;
    }
    std::string cipher;
    if (!base64_decode(cipher_base64, &cipher)) {
        *error = "cipher text is not Base64";
        return false;
    }
    // Refusing an empty cipher text here is also what makes padded.back() below valid.
    if (cipher.empty() || cipher.size() % 8 != 0) {
        *error = "cipher length " + std::to_string(cipher.size()) + " is not a multiple of 8";
        return false;
    }
    std::string padded;
    if (!des3_blocks(false, key, cipher, &padded)) {
        *error = "decryption failed";
        return false;
    }
    unsigned char pad = static_cast<unsigned char>(padded.back());
    // The range check must precede the loop: with pad at most 8 and at least 8 bytes present, the
    // subtraction cannot wrap. A wrong key is not reported by the cipher itself, though it may
    // show up here as bad padding.
    if (pad < 1 || pad > 8) {
        *error = "bad padding";
        return false;
    }
    for (size_t i = padded.size() - pad; i < padded.size(); ++i) {
        if (static_cast<unsigned char>(padded[i]) != pad) {
            *error = "bad padding";
            return false;
        }
    }
    *plain = padded.substr(0, padded.size() - pad);
    return true;
}

// A failing generator gives an empty string, so a caller can tell failure from success by the
// length when count is above zero.
std::string random_bytes(size_t count) {
    std::string out(count, '\0');
    if (count > 0 &&
        RAND_bytes(reinterpret_cast<unsigned char*>(&out[0]), static_cast<int>(count)) != 1) {
        ERR_clear_error();
        return std::string();
    }
    return out;
}

std::string random_alnum(size_t count) {
    static const char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string raw = random_bytes(count);
    std::string out;
    for (char c : raw) {
        // The cast matters: a plain char may be negative and would index before the table. There
        // are 10 + 26 + 26 = 62 characters.
        out += kChars[static_cast<unsigned char>(c) % 62];
    }
    return out;
}

bool compress_body(const std::string& coding, const std::string& body, std::string* out) {
    int bits = window_bits_of(coding);
    // An unknown coding stops at the zero and never reaches zlib; *out is then left alone.
    return bits != 0 && zlib_deflate(bits, body, out);
}

bool decompress_body(const std::string& coding, const std::string& body, std::string* out) {
    int bits = window_bits_of(coding);
    return bits != 0 && zlib_inflate(bits, body, out);
}

}  // namespace fakegw
