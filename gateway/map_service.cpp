/*
 * Fills a fixed-width record for an outside library from the JSON text of a pay reply. The text is
 * parsed completely first, then one helper copies the string members it finds by name into their
 * char arrays, so a text that does not parse leaves the record alone. Nothing is kept between
 * calls.
 */
#include "gateway/map_service.h"

#include <algorithm>
#include <cstring>

#include <json/value.h>

#include "gateway/json_text.h"

namespace {

// Copies the member when it is a JSON string: its bytes as parsed, at most width of them.
void fill_field(const Json::Value& params, const char* member, char* field, std::size_t width) {
    std::string value;
    if (!json_string_member(params, member, value)) {
        return;
    }
    // Neither a terminator nor padding is written: a "StoreNo" of 3 bytes changes the first 3 of
    // its 20 bytes, and one of 25 bytes loses its last 5.
    std::memcpy(field, value.data(), std::min(value.size(), width));
}

} // namespace

int convert_map_service_request(std::string params, MapServiceRequest* record) {
    if (record == nullptr) {
        return 0;
    }
    Json::Value parsed;
    if (!json_parse(params, parsed)) {
        return 0;
    }
    if (parsed.isNull()) {
        return 1; // null reads as an object without members
    }
    if (!parsed.isObject()) {
        return 0;
    }
    fill_field(parsed, "StoreNo", record->store_no, sizeof record->store_no);
    fill_field(parsed, "TransAmount", record->trans_amount, sizeof record->trans_amount);
    fill_field(parsed, "Account_sum", record->account_sum, sizeof record->account_sum);
    fill_field(parsed, "CashRegNo", record->cash_reg_no, sizeof record->cash_reg_no);
    fill_field(parsed, "CashTraceNo", record->cash_trace_no, sizeof record->cash_trace_no);
    fill_field(parsed, "Account_list", record->account_list, sizeof record->account_list);
    fill_field(parsed, "BusinessDay", record->business_day, sizeof record->business_day);
    fill_field(parsed, "TransType", record->trans_type, sizeof record->trans_type);
    fill_field(parsed, "CasherNo", record->casher_no, sizeof record->casher_no);
    return 1;
}
