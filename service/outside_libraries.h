#pragma once
// The payment libraries of outside parties: MapService of the Ping An channel (gateways
// "0033" and "0034") and InsuranceTrans of the insurance-card channel ("0056"). Each is
// loaded from the program folder and called synchronously on the host's thread; what it
// answers is read from fixed-layout records and turned into the payment notify.
//
// The records handed to a library are followed by zeroed spare room: a library that writes
// a terminator or a little more past its record writes into that room, never over our
// other data. Every read of an answer stays inside the record's own size.

#include <cstddef>
#include <string>

#include "gateway/gateway.h"

constexpr std::size_t kMapServiceResponseSize = 5655;
constexpr std::size_t kInsuranceRespAddInfoSize = 4096; // resp_add_info
constexpr std::size_t kInsuranceStroutSize = 1024;      // strout, the answer
constexpr std::size_t kOutsideRecordSpare = 4096;

// The request record of MapService and its spare room; char arrays only, so no padding.
struct MapServiceRequestArea {
    MapServiceRequest record;
    char spare[kOutsideRecordSpare];
};

struct MapServiceResponseArea {
    char record[kMapServiceResponseSize];
    char spare[kOutsideRecordSpare];
};

extern MapServiceRequestArea g_mapServiceRequest;
extern MapServiceResponseArea g_mapServiceResponse;

// The library file of a Ping An gateway: SPOSDLL/prepay/p_mapservice.so for "0033",
// SPOSDLL/mapservice.so for any other code, in the program folder.
std::string map_service_library_path(const std::string& gate_id);
// The insurance-card library: pkdll/pksoftpos.so in the program folder, never found through
// the current folder or the system's search.
std::string insurance_library_path();

// Zeroes both MapService records, fills the request from params (a text that does not parse
// leaves it all zero), loads the gateway's library (it stays loaded for the process) and
// calls MapService. True when the library reported a payment: the call returned 0 and the
// answer begins "00". A library that cannot be loaded or lacks the entry is not called and
// gives false.
bool call_map_service(const std::string& gate_id, const std::string& params);

// The notify texts of a MapService answer record of kMapServiceResponseSize bytes; the
// pay date and sequence come from pay_date and pay_seq, the gate id is "0033".
NotifyRequest map_service_notify(const char* answer, const std::string& pay_date,
                                 const std::string& pay_seq);

// What InsuranceTrans wrote: strout (S, the answer) and resp_add_info (R), each the text up
// to its first zero byte inside its buffer. Both empty when the library was not called.
struct InsuranceAnswer {
    std::string strout;
    std::string resp_add_info;
    bool called = false;
};

// Takes "strin" and "add_info" of params (empty when params does not parse, a member is
// missing or is no string), loads the library, calls InsuranceTrans with zeroed buffers and
// frees the library again.
InsuranceAnswer call_insurance_library(const std::string& params);

// The notify texts of an insurance-card answer; pay date and sequence from the pay reply,
// the channel date from the pay reply's order date, the gate id "0056".
NotifyRequest insurance_notify(const InsuranceAnswer& answer, const PayReply& pay);

// Whether an outside library's answer reports success: its first two bytes are "00".
bool outside_answer_paid(const std::string& answer);
