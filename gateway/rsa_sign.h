#pragma once
// SHA1withRSA signatures with the PEM key files of a program folder (the sign-in's). Keys are
// read for each call and freed before it returns. Safe on any thread.

#include <string>

// SHA1withRSA (PKCS#1 v1.5) over the text's bytes up to its first zero byte, with the
// private key of the file; true with the Base64 signature (one line). Writes no log line.
bool rsa_sign_file(const std::string& text, const std::string& private_key_path,
                   std::string& signature_base64);

// 1 when signature_base64 is a valid SHA1withRSA signature of the text (up to its first
// zero byte) under the PEM public key (SubjectPublicKeyInfo) of the file; 0 otherwise,
// also when the decoded signature is shorter than the key size.
int rsa_verify_file(const std::string& text, const std::string& signature_base64,
                    const std::string& public_key_path);
