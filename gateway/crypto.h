#pragma once
// RSA (PEM key files, SHA1withRSA, raw decryption of the sign-in's key fields) and the
// three-key triple-DES field encryption. Results are owning strings; keys are owned by
// MerchantKey. Key files are read with a pass-phrase callback that refuses, so nothing ever
// prompts: a pass-phrase-protected key fails like an unreadable one. Safe on any thread.

#include <string>

#include "gateway/rsa_sign.h"
#include "platform/owners/evp.h"

// An RSA key loaded from a file; null when loading failed.
using MerchantKey = EvpPkeyPtr;

// The RSA private key of a PEM file (PKCS#1 or PKCS#8). Null when the file cannot be read,
// is protected by a pass phrase or holds no RSA key; then the line
// "商户私钥文件加载错误，请检查当前目录中的<path>" goes to the log at VEMTORA_LOG_ERROR.
MerchantKey load_merchant_key(const std::string& private_key_path);

// RSA without padding over the first key-size bytes of block: the private-key operation
// with use_private_key, else the public-key one. True with out = the key-size result
// followed by one zero byte; false when block is shorter than the key size, its value is
// not below the modulus, or key is null.
bool rsa_decrypt_raw(const std::string& block, EVP_PKEY* key, bool use_private_key,
                     std::string& out);

// Base64-decodes text and decrypts it as one block with the private key of the file, as
// rsa_decrypt_raw. The caller reads the value up to its first zero byte.
bool rsa_decrypt_file(const std::string& base64_block, const std::string& private_key_path,
                      std::string& out);

// Three-key DES-EDE in ECB mode. The key is the first 24 bytes of the Base64-decoded
// key_base64 (missing bytes zero, used as they stand); the plain text (up to its first
// zero byte) is padded with p = 8 - n % 8 bytes of value p. True with the Base64 cipher
// text (one line); false when the key has no byte other than zero (empty, or no Base64) or
// OpenSSL fails.
bool des3_encrypt_base64(const std::string& plain_text, const std::string& key_base64,
                         std::string& cipher_base64);
