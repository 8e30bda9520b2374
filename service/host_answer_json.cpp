#include "service/host_answer_json.h"

#include <initializer_list>
#include <new>

#include <json/value.h>

#include "gateway/gateway.h"
#include "platform/platform.h"

namespace {

// One answer member: its JSON name, the record field it carries, and whether it is there
// also when the field is empty.
struct Member {
    const char* name;
    const CString& field;
    bool always;
};

// The answer's styled text in the local code page (logged, and the payment result file) and
// in UTF-8 (for the host). The texts are converted field by field: converting the written
// GBK text would pair a lead byte with the backslash that escapes its trail byte 0x5C.
struct StyledAnswer {
    std::string local;
    std::string utf8;
};

StyledAnswer styled_answer(std::initializer_list<Member> members) {
    Json::Value local(Json::objectValue);
    Json::Value utf8(Json::objectValue);
    for (const Member& m : members) {
        if (m.always || !m.field.IsEmpty()) {
            local[m.name] = m.field.str();
            utf8[m.name] = gbk_to_utf8(m.field.str());
        }
    }
    return {json_styled_write(local), json_styled_write(utf8)};
}

// Base64 of the UTF-8 text into out; out stays as it was when there is no memory for it.
void encode_answer(const std::string& utf8, std::string& out) {
    try {
        out = base64_encode(utf8, false);
    } catch (const std::bad_alloc&) {
        // else: the host gets out as the caller passed it
    }
}

// Windows text mode: every line feed is written as CR LF.
std::string text_mode(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 1);
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

} // namespace

void g_vemtoraPayRespToJson(std::string& out) {
    const PayResp& r = g_hostPayResp;
    const StyledAnswer styled = styled_answer({
        {"resultCode", r.resultCode, true},
        {"resultDesc", r.resultDesc, false},
        {"merId", r.merId, false},
        {"merDepId", r.merDepId, false},
        {"merTermId", r.merTermId, false},
        {"merOrdDate", r.merOrdDate, false},
        {"merOrdId", r.merOrdId, false},
        {"ordStat", r.ordStat, false},
        {"ordAmt", r.ordAmt, false},
        {"addiInfo", r.addiInfo, false},
        {"ordDate", r.ordDate, false},
        {"ordSeq", r.ordSeq, false},
        {"chnlDate", r.chnlDate, false},
        {"chnlSeq", r.chnlSeq, false},
    });
    write_log("PayResp:" + styled.local, kLogInfo);
    encode_answer(styled.utf8, out);
    write_log("before exit g_vemtoraPayRespToJson method", kLogDebug);
    write_payment_result_file(styled.local);
}

void pay_onsite_resp_to_json(std::string& out) {
    const PayOnsiteResp& r = g_hostPayOnsiteResp;
    const StyledAnswer styled = styled_answer({
        {"resultCode", r.resultCode, true},
        {"resultDesc", r.resultDesc, false},
        {"ordStat", r.ordStat, false},
    });
    write_log("PayOnsiteResp:" + styled.local, kLogInfo);
    write_log("PayOnsiteResp utf8:" + styled.utf8, kLogInfo);
    encode_answer(styled.utf8, out);
}

void revoke_resp_to_json(std::string& out) {
    const RevokeResp& r = g_hostRevokeResp;
    const StyledAnswer styled = styled_answer({
        {"resultCode", r.resultCode, true},
        {"resultDesc", r.resultDesc, true},
        {"ordStat", r.ordStat, false},
        {"merId", r.merId, false},
        {"merDepId", r.merDepId, false},
        {"merTermId", r.merTermId, false},
        {"merOrdId", r.merOrdId, false},
        {"merOrdDate", r.merOrdDate, false},
        {"ordDate", r.ordDate, false},
        {"ordSeq", r.ordSeq, false},
    });
    write_log("RevokeResp:" + styled.local, kLogInfo);
    write_log("RevokeResp utf8:" + styled.utf8, kLogInfo);
    encode_answer(styled.utf8, out);
}

void refund_resp_to_json(std::string& out) {
    const RefundResp& r = g_hostRefundResp;
    const StyledAnswer styled = styled_answer({
        {"resultCode", r.resultCode, true},
        {"resultDesc", r.resultDesc, true},
        {"merId", r.merId, false},
        {"merDepId", r.merDepId, false},
        {"merTermId", r.merTermId, false},
        {"refundMerOrdId", r.refundMerOrdId, false},
        {"refundMerOrdDate", r.refundMerOrdDate, false},
        {"refundOrdSeq", r.refundOrdSeq, false},
        {"refundOrdDate", r.refundOrdDate, false},
        {"refundOrdStat", r.refundOrdStat, false},
        {"refundAmt", r.refundAmt, false},
    });
    write_log("RefundResp:" + styled.local, kLogInfo);
    write_log("RefundResp utf8:" + styled.utf8, kLogInfo);
    encode_answer(styled.utf8, out);
}

void invoice_apply_resp_to_json(std::string& out) {
    const InvoiceApplyResp& r = g_hostInvoiceApplyResp;
    const StyledAnswer styled = styled_answer({
        {"resultCode", r.resultCode, true},
        {"resultDesc", r.resultDesc, false},
        {"resultReturnInfo", r.returnInfo, false},
    });
    write_log("PayResp:" + styled.local, kLogInfo);
    encode_answer(styled.utf8, out);
}

std::string payment_result_file_path() {
    return exe_dir() + "/temp/payresp.txt";
}

void write_payment_result_file(const std::string& styled_text) {
    platform::make_dir(exe_dir() + "/temp");
    const std::string path = payment_result_file_path();
    if (!platform::write_file_atomic(path, text_mode(styled_text))) {
        // A file left from an earlier payment would be read as this payment's result.
        platform::remove_file(path);
    }
}
