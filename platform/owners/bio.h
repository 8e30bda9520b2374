#pragma once
// The owner of an OpenSSL BIO: frees it with the BIOs pushed behind it (BIO_free_all), so a
// filter chain goes as one. A BIO handed to BIO_push belongs to the chain from then on.

#include <memory>

#include <openssl/bio.h>

struct BioFree {
    void operator()(BIO* bio) const { BIO_free_all(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
