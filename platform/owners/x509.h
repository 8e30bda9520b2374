#pragma once
// The owner of an OpenSSL certificate.

#include <memory>

#include <openssl/x509.h>

struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
