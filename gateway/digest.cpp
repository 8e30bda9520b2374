#include "gateway/digest.h"

#include <algorithm>
#include <cstring>
#include <openssl/crypto.h>
#include <openssl/err.h>

#include "platform/owners/bio.h"
#include "platform/owners/evp.h"

namespace {

// Set up with EVP_md5() and the like, a context looks its algorithm up in the provider each
// time, which costs more than hashing a sign string; fetched once, it is shared by every
// thread (it holds no key). Kept for the process's life: exit handlers may still sign.
const EVP_MD* fetched(const char* name, const EVP_MD* otherwise) {
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    if (!md) {
        ERR_clear_error(); // the context's own look-up then reports what fails
        return otherwise;
    }
    return md;
}

const EVP_MD* md5() {
    static const EVP_MD* const md = fetched("MD5", EVP_md5());
    return md;
}

const EVP_MD* sha1() {
    static const EVP_MD* const md = fetched("SHA1", EVP_sha1());
    return md;
}

std::string digest(const EVP_MD* md, const void* data, size_t size) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int out_len = 0;
    EvpMdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), data, size) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), out, &out_len) != 1) {
        return std::string(static_cast<size_t>(EVP_MD_get_size(md)), '\0');
    }
    std::string result(reinterpret_cast<char*>(out), out_len);
    OPENSSL_cleanse(out, sizeof out);
    return result;
}

bool is_base64_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '+' || c == '/';
}

// Whole groups of four letters, "=" only as the last one or two characters: the form the
// server hands keys and signatures out in.
size_t canonical_padding(const char* text, size_t size) {
    if (size == 0 || size % 4 != 0) {
        return std::string::npos;
    }
    size_t pad = text[size - 1] == '=' ? (text[size - 2] == '=' ? 2 : 1) : 0;
    for (size_t i = 0; i < size - pad; ++i) {
        if (!is_base64_letter(text[i])) {
            return std::string::npos;
        }
    }
    return pad;
}

// Through OpenSSL's Base64 filter, which reads every other form (blanks, line breaks, a
// partial last group, what follows bad characters) the way the library always has.
int decode_through_filter(const char* text, int length, bool line_breaks, char* area) {
    int total = 0;
    BioPtr chain(BIO_new(BIO_f_base64()));
    BioPtr mem(BIO_new_mem_buf(text, length));
    if (!chain || !mem) {
        return 0;
    }
    if (!line_breaks) {
        BIO_set_flags(chain.get(), BIO_FLAGS_BASE64_NO_NL);
    }
    BIO_push(chain.get(), mem.release()); // the chain owns it now
    while (total < length) {
        int n = BIO_read(chain.get(), area + total, length - total);
        if (n <= 0) {
            break;
        }
        total += n;
    }
    return total;
}

} // namespace

std::string base64_encode(const unsigned char* data, int length, bool line_breaks) {
    if (!data || length <= 0) {
        return {};
    }
    std::string encoded(4 * ((static_cast<size_t>(length) + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), data, length);
    encoded.resize(n > 0 ? static_cast<size_t>(n) : 0);
    if (!line_breaks) {
        return encoded;
    }
    std::string lines;
    for (size_t i = 0; i < encoded.size(); i += 64) {
        lines.append(encoded, i, 64).push_back('\n');
    }
    return lines;
}

std::string base64_decode(const char* text, int length, bool line_breaks, int* decoded_length) {
    size_t size = length > 0 ? static_cast<size_t>(length) : 0;
    std::string area(size > 0 ? size : 1, '\0');
    int total = 0;
    if (text && size > 0) {
        // A key is decoded for every encrypted member: a one-line text in canonical form is
        // decoded in one step, as the filter would decode it, without building a BIO chain.
        const size_t pad = line_breaks ? std::string::npos : canonical_padding(text, size);
        if (pad != std::string::npos) {
            int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(area.data()),
                                    reinterpret_cast<const unsigned char*>(text), length);
            total = n > 0 ? n - static_cast<int>(pad) : 0;
            // The block decoder also writes the bits under the pads; the area stays zero
            // after the value.
            std::fill(area.begin() + total, area.begin() + (n > 0 ? n : 0), '\0');
        } else {
            total = decode_through_filter(text, length, line_breaks, area.data());
        }
    }
    if (decoded_length) {
        *decoded_length = total;
    }
    return area;
}

std::string sha1_digest(const char* text) {
    std::string d = digest(sha1(), text ? text : "", text ? std::strlen(text) : 0);
    d.push_back('\0');
    return d;
}

std::string md5_digest(std::string text) {
    return digest(md5(), text.data(), text.size());
}

std::string md5_base64(std::string text) {
    return base64_encode(md5_digest(std::move(text)));
}
