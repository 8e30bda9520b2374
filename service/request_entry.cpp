#include "service/request_entry.h"

#include <cerrno>
#include <climits>
#include <new>

#include <json/value.h>

#include "gateway/gateway.h"
#include "service/entry_guard.h"
#include "service/library_interface.h"

namespace {

using Arguments = std::vector<std::string>;

CString arg(const Arguments& a, size_t i) { return CString(a[i]); }

// One operation: its code, the request members in its entry's parameter order, and the call.
struct Operation {
    const char* code;
    std::vector<const char*> members;
    int (*call)(const Arguments& a);
};

const std::vector<Operation>& operations() {
    static const std::vector<Operation> table = {
        {"00",
         {"deviceId", "ordDetail", "ordAmt", "merOrdDate", "merOrdId", "merTermId", "merDepId",
          "merId", "addiInfo"},
         [](const Arguments& a) {
             return vemtora_pay(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3), arg(a, 4), arg(a, 5),
                                arg(a, 6), arg(a, 7), arg(a, 8));
         }},
        {"01",
         {"merId", "deviceId", "ordDate", "ordSeq", "ordAmt", "merDepId", "merTermId",
          "merOrdDate", "merOrdId"},
         [](const Arguments& a) {
             return vemtora_revoke(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3), arg(a, 4),
                                   arg(a, 5), arg(a, 6), arg(a, 7), arg(a, 8));
         }},
        {"02",
         {"merId", "merDepId", "merTermId", "merOrdDate", "merOrdId", "ordDate", "ordSeq",
          "ordAmt", "refundMerOrdDate", "refundMerOrdId", "refundOrdDetail", "refundAmt",
          "deviceId"},
         [](const Arguments& a) {
             return vemtora_refund(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3), arg(a, 4),
                                   arg(a, 5), arg(a, 6), arg(a, 7), arg(a, 8), arg(a, 9),
                                   arg(a, 10), arg(a, 11), arg(a, 12));
         }},
        {"03",
         {"serviceCode", "merId", "merDepId", "merTermId", "merOrdDate", "merOrdId",
          "ordPayType", "accId", "ordDetail", "ordAmt", "addiInfo"},
         [](const Arguments& a) {
             return vemtora_add_value(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3), arg(a, 4),
                                      arg(a, 5), arg(a, 6), arg(a, 7), arg(a, 8), arg(a, 9),
                                      arg(a, 10));
         }},
    };
    return table;
}

const Operation* find_operation(const std::string& code) {
    for (const Operation& op : operations()) {
        if (code == op.code) {
            return &op;
        }
    }
    return nullptr;
}

// Order lines may come as the array itself; the cashier dialog reads them as JSON text.
std::string member_text(const Json::Value& request, const char* name) {
    const Json::Value& member = request[name];
    if (std::string(name) == "ordDetail" && (member.isArray() || member.isNull())) {
        return json_styled_write(member);
    }
    return member.isString() ? member.asString() : std::string();
}

// The pay flow empties both replies before anything can fail, so only the running payment
// can leave "00" in them.
bool pay_ended_paid() {
    return g_payResp.pay_result_code == "00" || g_queryResp.ord_stat == "00";
}

// What the request line shows of the argument: a request holds card numbers, certificate
// numbers and passwords one Base64 decoding away. When the decoded bytes (all of them, also
// those after a zero byte, which the entry never reads) hold secrets, the Base64 of their
// masked form; otherwise the argument, masked as a text in case a host sent the JSON itself.
std::string loggable_request(const std::string& base64_request) {
    if (base64_request.size() <= static_cast<size_t>(INT_MAX)) {
        int length = 0;
        std::string bytes = base64_decode(base64_request.c_str(),
                                          static_cast<int>(base64_request.size()), false, &length);
        bytes.resize(length > 0 ? static_cast<size_t>(length) : 0);
        const std::string masked = envelope_mask_text(bytes);
        if (masked != bytes) {
            return base64_encode(masked);
        }
        if (!bytes.empty() && base64_encode(bytes) == base64_request) {
            return base64_request; // nothing to hide
        }
    }
    return envelope_mask_text(base64_request);
}

int run_request(const std::string& request) {
    EntryScope entry("vemtora_request");
    if (!entry.admitted()) {
        return 1;
    }
    write_log("Get vemtora_request request:" + loggable_request(request), kLogInfo);
    DecodedRequest decoded;
    if (decode_request(request, decoded) != kRequestDecoded) {
        return 1;
    }
    const Operation* op = find_operation(decoded.operation_code);
    entry.allow_dispatched_entry();
    op->call(decoded.arguments);
    if (decoded.operation_code != "00") {
        return 0;
    }
    const int last_error = errno;
    write_log("after vemtora_pay in vemtora_request", kLogDebug);
    write_log("GetLastError: Error Code = " + std::to_string(last_error), kLogDebug);
    return pay_ended_paid() ? 0 : 1;
}

} // namespace

RequestFailure read_request(const std::string& base64_request, std::string& text,
                            DecodedRequest& out) {
    // The decoder counts in int; a longer text is no request a till sends.
    if (base64_request.size() > static_cast<size_t>(INT_MAX)) {
        return RequestFailure::kNoMemory;
    }
    try {
        // The decoded bytes end at the first zero byte, as a C text would.
        text = base64_decode(base64_request.c_str(), static_cast<int>(base64_request.size()),
                             false)
                   .c_str();
    } catch (const std::bad_alloc&) {
        return RequestFailure::kNoMemory;
    }
    Json::Value request;
    if (!json_parse(text, request)) {
        return RequestFailure::kNotJson;
    }
    if (!json_string_member(request, "operationCode", out.operation_code)) {
        return RequestFailure::kNoOperationCode;
    }
    const Operation* op = find_operation(out.operation_code);
    if (!op) {
        return RequestFailure::kUnknownCode;
    }
    out.arguments.clear();
    for (const char* name : op->members) {
        out.arguments.push_back(member_text(request, name));
    }
    return RequestFailure::kNone;
}

int decode_request(const std::string& base64_request, DecodedRequest& out) {
    std::string text;
    switch (read_request(base64_request, text, out)) {
    case RequestFailure::kNone:
        return kRequestDecoded;
    case RequestFailure::kNoMemory:
        write_log("Can not Base64 decode Input ", kLogError);
        return kRequestUnreadable;
    case RequestFailure::kNotJson:
        write_log("Json parse failed " + envelope_mask_text(text), kLogError);
        return kRequestUnreadable;
    case RequestFailure::kNoOperationCode:
        write_log("OperationCode is not present " + envelope_mask_text(text), kLogError);
        return kRequestUnreadable;
    case RequestFailure::kUnknownCode:
        break;
    }
    return kRequestUnknownCode;
}

extern "C" int vemtora_request(std::string base64RequestJson) {
    try {
        return run_request(base64RequestJson);
    } catch (...) {
        // Out of memory or a library's throw: no exception may reach the host.
        return 1;
    }
}
