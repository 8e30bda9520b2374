#include "gateway/digest.h"

#include <cstring>
#include <openssl/crypto.h>

#include "platform/owners/bio.h"
#include "platform/owners/evp.h"

namespace {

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
        BioPtr chain(BIO_new(BIO_f_base64()));
        BioPtr mem(BIO_new_mem_buf(text, length));
        if (chain && mem) {
            if (!line_breaks) {
                BIO_set_flags(chain.get(), BIO_FLAGS_BASE64_NO_NL);
            }
            BIO_push(chain.get(), mem.release()); // the chain owns it now
            while (static_cast<size_t>(total) < size) {
                int n = BIO_read(chain.get(), &area[static_cast<size_t>(total)],
                                 length - total);
                if (n <= 0) {
                    break;
                }
                total += n;
            }
        }
    }
    if (decoded_length) {
        *decoded_length = total;
    }
    return area;
}

std::string sha1_digest(const char* text) {
    std::string d = digest(EVP_sha1(), text ? text : "", text ? std::strlen(text) : 0);
    d.push_back('\0');
    return d;
}

std::string md5_digest(std::string text) {
    return digest(EVP_md5(), text.data(), text.size());
}

std::string md5_base64(std::string text) {
    return base64_encode(md5_digest(std::move(text)));
}
