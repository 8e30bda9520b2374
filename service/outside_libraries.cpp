#include "service/outside_libraries.h"

#include <cstring>

#include <json/value.h>

MapServiceRequestArea g_mapServiceRequest;
MapServiceResponseArea g_mapServiceResponse;

namespace {

// The outside entries: C linkage, the platform's default calling convention.
using MapServiceEntry = int (*)(char* request, char* answer);
using InsuranceTransEntry = int (*)(const char* strin, const char* add_info,
                                    char* resp_add_info, char* strout);

// The MapService library loaded last. Once loaded a library stays loaded for the process:
// the outside party's code may keep threads or callbacks of its own.
platform::DynamicLibrary g_mapServiceModule;

// The text at offset: its bytes up to the first zero byte, never past size.
std::string text_at(const char* record, std::size_t size, std::size_t offset) {
    if (offset >= size) {
        return std::string();
    }
    return std::string(record + offset, strnlen(record + offset, size - offset));
}

// Characters [from, from + count) of text; what lies past its end is cut or empty.
std::string part(const std::string& text, std::size_t from, std::size_t count) {
    return from < text.size() ? text.substr(from, count) : std::string();
}

MapServiceEntry load_map_service(const std::string& path) {
    platform::DynamicLibrary library;
    if (!library.open(path)) {
        return nullptr;
    }
    auto entry = library.entry<MapServiceEntry>("MapService");
    g_mapServiceModule.keep_loaded(); // the one loaded before stays loaded too
    g_mapServiceModule = std::move(library);
    return entry;
}

} // namespace

std::string map_service_library_path(const std::string& gate_id) {
    const std::string folder = exe_path("SPOSDLL");
    return folder + (gate_id == "0033" ? "/prepay/p_mapservice.so" : "/mapservice.so");
}

std::string insurance_library_path() {
    return exe_path("pkdll/pksoftpos.so");
}

bool outside_answer_paid(const std::string& answer) {
    return answer.compare(0, 2, "00") == 0;
}

bool call_map_service(const std::string& gate_id, const std::string& params) {
    std::memset(&g_mapServiceRequest, 0, sizeof g_mapServiceRequest);
    std::memset(&g_mapServiceResponse, 0, sizeof g_mapServiceResponse);
    convert_insurance_request(params, &g_mapServiceRequest.record); // all zero when it fails
    MapServiceEntry entry = load_map_service(map_service_library_path(gate_id));
    if (entry == nullptr) {
        return false;
    }
    const int result =
        entry(reinterpret_cast<char*>(&g_mapServiceRequest), g_mapServiceResponse.record);
    const char* answer = g_mapServiceResponse.record;
    return result == 0 && answer[0] == '0' && answer[1] == '0';
}

NotifyRequest map_service_notify(const char* answer, const std::string& pay_date,
                                 const std::string& pay_seq) {
    auto text = [answer](std::size_t offset) {
        return text_at(answer, kMapServiceResponseSize, offset);
    };
    NotifyRequest notify;
    notify.pay_date = pay_date;
    notify.pay_seq = pay_seq;
    notify.chnl_date = text(123).substr(0, 8);
    notify.chnl_seq = text(137) + "|" + text(357) + "|" + text(369);
    notify.chnl_resp_code = text(0).substr(0, 2);
    notify.chnl_resp_msg = text(2);
    notify.addi_info = text(66) + "|" + text(81);
    notify.pay_account = text(89);
    notify.gate_id = "0033"; // for both Ping An gateways
    return notify;
}

InsuranceAnswer call_insurance_library(const std::string& params) {
    Json::Value parsed;
    std::string strin;
    std::string add_info;
    if (json_parse(params, parsed)) {
        json_string_member(parsed, "strin", strin);
        json_string_member(parsed, "add_info", add_info);
    }
    InsuranceAnswer answer;
    platform::DynamicLibrary library; // freed after the call
    if (!library.open(insurance_library_path())) {
        return answer;
    }
    auto entry = library.entry<InsuranceTransEntry>("InsuranceTrans");
    if (entry == nullptr) {
        return answer;
    }
    static char resp_add_info[kInsuranceRespAddInfoSize + kOutsideRecordSpare];
    static char strout[kInsuranceStroutSize + kOutsideRecordSpare];
    std::memset(resp_add_info, 0, sizeof resp_add_info);
    std::memset(strout, 0, sizeof strout);
    entry(strin.c_str(), add_info.c_str(), resp_add_info, strout); // its result says nothing
    answer.called = true;
    answer.strout = text_at(strout, kInsuranceStroutSize, 0);
    answer.resp_add_info = text_at(resp_add_info, kInsuranceRespAddInfoSize, 0);
    return answer;
}

NotifyRequest insurance_notify(const InsuranceAnswer& answer, const PayReply& pay) {
    const std::string& s = answer.strout;
    NotifyRequest notify;
    notify.pay_date = pay.pay_date;
    notify.pay_seq = pay.pay_seq;
    notify.chnl_date = pay.ord_date;
    notify.chnl_seq = part(s, 22, 6) + part(s, 28, 6) + part(s, 46, 12);
    notify.chnl_resp_code = "00";
    notify.chnl_resp_msg = gbk_text("支付成功");
    // The server takes these characters as they stand: S and R unquoted, the second label
    // with its colon inside the quotes.
    notify.addi_info = "{\"strout\":" + s + ",\"resp_add_info:\"" + answer.resp_add_info + "}";
    notify.pay_account = part(s, 2, 19);
    notify.gate_id = "0056";
    return notify;
}
