#pragma once
// The gateway protocol's cryptography, seen from the server's side: Base64, MD5 MACs, SHA-1 RSA
// signatures, raw RSA key transport, triple-DES field decryption and HTTP content codings.
// Written from the protocol, independently of the client under test.

#include <memory>
#include <string>

#include "platform/owners/evp.h"

namespace fakegw {

using PkeyPtr = EvpPkeyPtr;

// Standard Base64 with padding, one line.
std::string base64_encode(const std::string& bytes);
// Strict decoding: false for any character outside the alphabet, bad padding or a bad length.
bool base64_decode(const std::string& text, std::string* bytes);

std::string md5_raw(const std::string& bytes);
// Base64(MD5(sign_string || mac_key)): the MAC of every operation but the sign-in.
std::string mac_of(const std::string& sign_string, const std::string& mac_key);

// PEM key loading from a file or from text; a pass phrase is never supplied, so an encrypted
// key fails. Null on failure, with the reason in *error.
PkeyPtr load_private_key_file(const std::string& path, std::string* error);
PkeyPtr load_public_key_file(const std::string& path, std::string* error);
PkeyPtr load_private_key_pem(const std::string& pem, std::string* error);
PkeyPtr load_public_key_pem(const std::string& pem, std::string* error);
std::string public_key_pem(EVP_PKEY* key);
PkeyPtr generate_rsa_key(int bits);

// RSASSA-PKCS1-v1_5 with SHA-1. sign returns false when the key cannot sign.
bool rsa_sha1_sign(EVP_PKEY* key, const std::string& data, std::string* signature);
bool rsa_sha1_verify(EVP_PKEY* key, const std::string& data, const std::string& signature);
// Key transport of the sign-in: the text followed by zero bytes up to the modulus length,
// encrypted with no padding scheme. False when the text does not fit or is not below n.
bool rsa_raw_encrypt_text(EVP_PKEY* public_key, const std::string& text, std::string* block);
// The inverse, for tests: the block decrypted with no padding and cut at its first zero byte.
bool rsa_raw_decrypt_text(EVP_PKEY* private_key, const std::string& block, std::string* text);
int rsa_block_size(EVP_PKEY* key);

// Three-key DES-EDE in ECB with PKCS#7 padding. The key is the Base64 key text; the decoded
// bytes give K1, K2, K3 in order and missing bytes are zero.
bool des3_encrypt_base64(const std::string& plain, const std::string& key_text,
                         std::string* cipher_base64);
// false with a reason when the Base64, the length or the padding is wrong.
bool des3_decrypt_base64(const std::string& cipher_base64, const std::string& key_text,
                         std::string* plain, std::string* error);

std::string random_bytes(size_t count);
// Random text from [0-9A-Za-z].
std::string random_alnum(size_t count);

// HTTP content codings: "gzip", "deflate" (zlib stream), "deflate_raw" (bare deflate).
bool compress_body(const std::string& coding, const std::string& body, std::string* out);
bool decompress_body(const std::string& coding, const std::string& body, std::string* out);

}  // namespace fakegw
