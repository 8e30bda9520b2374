// The request text is the library's outside input: any bytes, as Base64 and as the JSON
// inside it, must give a result and never crash or throw.

#include <cstddef>
#include <cstdint>
#include <string>

#include "gateway/digest.h"
#include "service/fen_format.h"
#include "service/request_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string text;
    DecodedRequest as_text;
    read_request(bytes, text, as_text);
    DecodedRequest as_json;
    const RequestFailure result = read_request(base64_encode(bytes, false), text, as_json);
    if (result == RequestFailure::kNone && as_json.arguments.empty()) {
        __builtin_trap(); // every known code has its members
    }
    format_fen_text(CString(bytes));
    return 0;
}
