/*
 * Stands in for the host in tests: two callbacks append what they are given to g_hostAnswers, in
 * order of arrival. reset_library_state empties that list together with the library's globals, and
 * answer_text turns a recorded Base64 answer back into its JSON bytes.
 */
#include "tests/service/host_recorder.h"

#include "gateway/digest.h"
#include "gateway/records/host_answers.h"
#include "service/library_interface.h"

std::vector<HostAnswer> g_hostAnswers;

int record_recorder(CString resultCode, CString resultDesc, CString merId, CString merDepId,
                    CString merTermId, CString merOrdDate, CString merOrdId, CString ordStat,
                    CString payResultDesc, CString ordDate, CString ordSeq, CString chnlDate,
                    CString chnlSeq, CString addiInfo, CString ordAmt, CString params,
                    CString payDate, CString paySeq, CString mbrHasOpen, CString addBonus,
                    CString bonus, CString invoiceHasOpen, CString invoiceAmt) {
    HostAnswer answer;
    answer.is_record = true;
    // The list must follow the parameter order, since tests read the record by index: 0 is
    // resultCode, 8 is payResultDesc.
    for (const CString* t :
         {&resultCode, &resultDesc, &merId, &merDepId, &merTermId, &merOrdDate, &merOrdId,
          &ordStat, &payResultDesc, &ordDate, &ordSeq, &chnlDate, &chnlSeq, &addiInfo, &ordAmt,
          &params, &payDate, &paySeq, &mbrHasOpen, &addBonus, &bonus, &invoiceHasOpen,
          &invoiceAmt}) {
        answer.record.push_back(t->str());
    }
    g_hostAnswers.push_back(answer);
    return 0;
}

// An empty text is recorded as well, so tests can tell an empty answer from none.
int json_recorder(std::string base64Answer) {
    HostAnswer answer;
    answer.json = std::move(base64Answer);
    g_hostAnswers.push_back(answer);
    return 0;
}

void reset_library_state() {
    g_payMode = 0;
    g_revokeMode = 0;
    g_refundMode = 0;
    g_addValueMode = 0;
    g_serviceCode.clear();
    // Null means not registered, so a recorder from an earlier test is not called again.
    g_responseCallback = nullptr;
    g_responseJsonCallback = nullptr;
    g_hostPayResp = PayResp{};
    g_hostPayOnsiteResp = PayOnsiteResp{};
    g_hostRevokeResp = RevokeResp{};
    g_hostRefundResp = RefundResp{};
    g_hostInvoiceCheckResp = InvoiceCheckResp{};
    g_hostInvoiceApplyResp = InvoiceApplyResp{};
    g_hostAnswers.clear();
}

std::string answer_text(const std::string& base64) {
    int length = 0;
    std::string bytes =
        base64_decode(base64.c_str(), static_cast<int>(base64.size()), false, &length);
    // The length reported by the decoder decides the size of the result.
    bytes.resize(static_cast<size_t>(length));
    return bytes;
}
