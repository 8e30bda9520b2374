#pragma once
// The pieces of the service calls that depend on the clock or read the service's answer, as
// pure functions.

#include <ctime>
#include <string>

namespace Json {
class Value;
}
struct BarcodeUrlResp;
struct LoginInfoResp;
struct LoginByAccResp;

// What a call does with the answer text once it has arrived: its response line's text
// (secrets masked, in the local code page), its parse (false unless an object), and the
// record each call fills from the parsed answer.
std::string answer_log_text(const std::string& answer);
bool parse_answer(const std::string& answer, Json::Value& reply);
void read_barcode_url_answer(const Json::Value& reply, BarcodeUrlResp& record);
void read_login_info_answer(const Json::Value& reply, LoginInfoResp& record);
void read_login_by_acc_answer(const Json::Value& reply, LoginByAccResp& record);

// "%Y%m%d%H%M%S" of the local time followed by the milliseconds as "%d" (0 to 999).
std::string request_timestamp(std::time_t seconds, int milliseconds);
// The masked form of a password in log lines.
constexpr const char* kPasswordMask = "******";
