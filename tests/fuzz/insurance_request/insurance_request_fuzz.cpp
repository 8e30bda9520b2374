// Any bytes as a pay reply's "params" for the outside library's request record: no crash,
// nothing written outside the nine fields, and a text that does not parse leaves the
// record as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gateway/map_service.h"

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string params(reinterpret_cast<const char*>(data), size);

    // As the channel calls it: a zeroed record.
    MapServiceRequest zeroed;
    std::memset(&zeroed, 0, sizeof zeroed);
    const int result = convert_insurance_request(params, &zeroed);
    check(result == 0 || result == 1);
    check(zeroed.head[0] == 0 && zeroed.head[1] == 0);

    // A record full of a marker byte shows every byte the conversion wrote.
    MapServiceRequest marked;
    std::memset(&marked, 0xA5, sizeof marked);
    check(convert_insurance_request(params, &marked) == result);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&marked);
    const auto* plain = reinterpret_cast<const unsigned char*>(&zeroed);
    check(bytes[0] == 0xA5 && bytes[1] == 0xA5);
    for (size_t i = 0; i < sizeof marked; ++i) {
        if (result == 0) {
            check(bytes[i] == 0xA5 && plain[i] == 0);
        } else if (bytes[i] != 0xA5) {
            // Written bytes are the member's, whatever the record held before.
            check(bytes[i] == plain[i]);
        }
    }
    return 0;
}
