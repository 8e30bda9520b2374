// A host program that never starts wx: it registers both answer callbacks, enters pay mode
// and shows a message box, then enters revoke mode and shows a failure box, as a till that
// loads the library would meet them. It prints each answer and each return, one line each.

#include <cstdio>
#include <string>

#include "dialogs/message_boxes.h"
#include "gateway/digest.h"
#include "gateway/records/host_answers.h"
#include "platform/codepage.h"
#include "service/library_interface.h"
#include "service/vemtora.h"

namespace {

std::string one_line(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

int on_record(CString resultCode, CString, CString, CString, CString, CString, CString, CString,
              CString payResultDesc, CString, CString, CString, CString, CString, CString, CString,
              CString, CString, CString, CString, CString, CString, CString) {
    std::printf("record %s %s\n", resultCode.GetString(), gbk_to_utf8(payResultDesc.str()).c_str());
    std::fflush(stdout);
    return 0;
}

int on_json(std::string answer) {
    int length = 0;
    std::string text =
        base64_decode(answer.c_str(), static_cast<int>(answer.size()), false, &length);
    text.resize(static_cast<size_t>(length));
    std::printf("json %s\n", one_line(text).c_str());
    std::fflush(stdout);
    return 0;
}

} // namespace

int main() {
    vemtora_response_callback(on_record);
    vemtora_responseJson_callback(on_json);
    // The modes as the entries set them; the entries themselves would run their flows.
    g_payMode = 1;
    g_hostPayResp.resultCode = "9999";
    g_hostPayResp.resultDesc = gbk_text("操作失败");
    show_message_box(gbk_text("配置错误"), gbk_text("商户号未配置"), nullptr);
    std::printf("returned message box\n");
    std::fflush(stdout);
    g_payMode = 0;
    g_revokeMode = 1;
    g_hostRevokeResp.resultCode = "9999";
    g_hostRevokeResp.resultDesc = gbk_text("操作失败");
    show_failure_box("01", gbk_text("余额不足"), nullptr);
    std::printf("returned failure box\n");
    return 0;
}
