// Any bytes as what an outside payment library answered: the MapService answer record (the
// input cut or zero-padded to its 5655 bytes, in a heap block of exactly that size, so a read
// past it is caught) and the insurance library's two texts. The notify texts stay inside
// their sources and keep their fixed shapes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "service/outside_libraries.h"

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void map_service_answer(const uint8_t* data, size_t size) {
    auto record = std::make_unique<char[]>(kMapServiceResponseSize);
    std::memset(record.get(), 0, kMapServiceResponseSize);
    std::memcpy(record.get(), data, std::min(size, kMapServiceResponseSize));
    const NotifyRequest n = map_service_notify(record.get(), "20261226", "P1");
    check(n.chnl_date.size() <= 8 && n.chnl_resp_code.size() <= 2);
    check(n.chnl_resp_msg.size() <= kMapServiceResponseSize - 2);
    check(n.pay_account.size() <= kMapServiceResponseSize - 89);
    check(n.chnl_seq.size() <= 3 * kMapServiceResponseSize);
    check(n.chnl_resp_msg.find('\0') == std::string::npos);
    check(n.gate_id == "0033" && n.pay_date == "20261226" && n.pay_seq == "P1");
}

void insurance_answer(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    InsuranceAnswer answer;
    answer.called = true;
    const size_t cut = bytes.find('\n');
    answer.strout = bytes.substr(0, std::min(cut, kInsuranceStroutSize));
    answer.resp_add_info = cut == std::string::npos ? "" : bytes.substr(cut + 1);
    PayReply pay;
    pay.ord_date = "20261226";
    const NotifyRequest n = insurance_notify(answer, pay);
    check(n.pay_account.size() <= 19 && n.chnl_seq.size() <= 24);
    check(n.addi_info ==
          "{\"strout\":" + answer.strout + ",\"resp_add_info:\"" + answer.resp_add_info + "}");
    check(n.chnl_date == "20261226" && n.gate_id == "0056" && n.chnl_resp_code == "00");
    check(outside_answer_paid(answer.strout) == (answer.strout.compare(0, 2, "00") == 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    map_service_answer(data, size);
    insurance_answer(data, size);
    return 0;
}
