#pragma once
// The request record of the outside MapService library and its filling from a pay reply's
// "params" text.

#include <cstddef>
#include <string>

// The library's fixed layout: 5389 bytes of text fields side by side, each left-aligned
// without a terminator of its own. Only char arrays, so there is no padding and the
// offsets are the library's.
struct MapServiceRequest {
    char head[2];            // offset 0, never set by this system
    char cash_reg_no[6];     // 2, "CashRegNo"
    char casher_no[6];       // 8, "CasherNo"
    char store_no[20];       // 14, "StoreNo"
    char cash_trace_no[8];   // 34, "CashTraceNo"
    char trans_type[2];      // 42, "TransType"
    char trans_amount[24];   // 44, "TransAmount"
    char business_day[322];  // 68, "BusinessDay"
    char account_sum[999];   // 390, "Account_sum"
    char account_list[4000]; // 1389, "Account_list", up to the end of the record
};

constexpr std::size_t kMapServiceRequestSize = 5389;
static_assert(sizeof(MapServiceRequest) == kMapServiceRequestSize,
              "the outside library's record is 5389 bytes");
static_assert(offsetof(MapServiceRequest, account_list) == 1389,
              "the outside library's record layout");

// Writes each of the nine members of params that is a JSON string into its field, cut to
// the field's width; every other byte keeps what the caller put there (callers zero the
// record first). 1 when params is a JSON object or null; 0, record untouched, otherwise
// (also for a null record). Logs nothing.
int convert_map_service_request(std::string params, MapServiceRequest* record);

// The name under which the payment channels know the conversion.
inline int convert_insurance_request(std::string params, MapServiceRequest* record) {
    return convert_map_service_request(std::move(params), record);
}
