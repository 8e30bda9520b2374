// Any bytes as the assistant service's answer to each of its three calls: the response
// line's text, the parse and the record each call fills. Nothing throws or crashes, and a
// record is filled only from an object whose "resultCode" is "0000".

#include <cstddef>
#include <cstdint>
#include <string>

#include <json/value.h>

#include "assistant/assistant_session.h"
#include "assistant/service_calls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    answer_log_text(answer);
    Json::Value reply;
    if (!parse_answer(answer, reply)) {
        return 0;
    }
    BarcodeUrlResp barcode;
    read_barcode_url_answer(reply, barcode);
    LoginInfoResp info;
    read_login_info_answer(reply, info);
    LoginByAccResp account;
    read_login_by_acc_answer(reply, account);
    if (barcode.result_code != "0000" && !(barcode.code.empty() && barcode.barcode_url.empty())) {
        __builtin_trap();
    }
    if (info.login_stat != "1" && !(info.mer_id.empty() && info.name.empty())) {
        __builtin_trap();
    }
    if (account.result_code != "0000" && !(account.mer_id.empty() && account.user_id.empty())) {
        __builtin_trap();
    }
    return 0;
}
