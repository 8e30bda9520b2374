#pragma once
// The request entry: the text of vemtora_request decoded into the arguments of one
// field-by-field entry.

#include <string>
#include <vector>

// What a request asks for: its "operationCode" and, for the four known codes, the entry's
// arguments in the entry's parameter order (UTF-8 texts as they came; nothing converted).
struct DecodedRequest {
    std::string operation_code;
    std::vector<std::string> arguments;
};

// decode_request's results.
constexpr int kRequestDecoded = 0;
// Not Base64 or not JSON, no object, or no string "operationCode"; a log line says which.
constexpr int kRequestUnreadable = 1;
// A string "operationCode" other than "00" to "03"; not logged.
constexpr int kRequestUnknownCode = 2;

// Decodes a Base64 request into out. A member counts only as a JSON string (else ""),
// except "ordDetail": an array, null or absent one is passed on as its styled JSON text.
int decode_request(const std::string& base64_request, DecodedRequest& out);

// Why read_request could not give an entry's arguments.
enum class RequestFailure { kNone, kNoMemory, kNotJson, kNoOperationCode, kUnknownCode };
// decode_request without its log lines; text receives the decoded request text.
RequestFailure read_request(const std::string& base64_request, std::string& text,
                            DecodedRequest& out);
