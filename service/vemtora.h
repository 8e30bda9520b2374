#pragma once
// The payment library's face for hosts (libvemtora.so). A host registers one or both
// answer callbacks and starts an operation with vemtora_request or one of the four
// field-by-field entries. Everything runs on the caller's thread; the callbacks are called
// on it too, from inside an entry or later while a library window is destroyed.
//
// Texts cross by value: the library gets its own copies of the arguments and the host
// gets its own copies of the answers, so host and library must be built with the same
// compiler, libstdc++ and CString (platform/cstring.h).

#include <string>

#include "platform/platform.h"

#define VEMTORA_EXPORT __attribute__((visibility("default")))

// Record callback: the 23 texts of the pay answer (GBK), in record order. Result ignored.
typedef int (*VemtoraRecordCb)(CString resultCode, CString resultDesc, CString merId,
                               CString merDepId, CString merTermId, CString merOrdDate,
                               CString merOrdId, CString ordStat, CString payResultDesc,
                               CString ordDate, CString ordSeq, CString chnlDate, CString chnlSeq,
                               CString addiInfo, CString ordAmt, CString params, CString payDate,
                               CString paySeq, CString mbrHasOpen, CString addBonus,
                               CString bonus, CString invoiceHasOpen, CString invoiceAmt);
// JSON callback: Base64 (no line breaks) of a UTF-8 answer JSON, or an empty text.
// Result ignored.
typedef int (*VemtoraJsonCb)(std::string base64Answer);

extern "C" {

// Runs the request (Base64 of a UTF-8 JSON object with "operationCode" "00" pay, "01"
// revoke, "02" refund or "03" add value). 1 for a text that does not decode or parse, a
// missing or non-string code and any other code; 0 for "01"-"03" whatever their outcome;
// for "00" 0 only when the payment ended paid.
VEMTORA_EXPORT int vemtora_request(std::string base64RequestJson);

// The field-by-field entries; each sets its operation's mode and returns 1, whatever happens.
VEMTORA_EXPORT int vemtora_pay(CString deviceId, CString ordDetail, CString ordAmt,
                               CString merOrdDate, CString merOrdId, CString merTermId,
                               CString merDepId, CString merId, CString addiInfo);
VEMTORA_EXPORT int vemtora_revoke(CString merId, CString deviceId, CString ordDate,
                                  CString ordSeq, CString ordAmt, CString merDepId,
                                  CString merTermId, CString merOrdDate, CString merOrdId);
VEMTORA_EXPORT int vemtora_refund(CString merId, CString merDepId, CString merTermId,
                                  CString merOrdDate, CString merOrdId, CString ordDate,
                                  CString ordSeq, CString ordAmt, CString refundMerOrdDate,
                                  CString refundMerOrdId, CString refundOrdDetail,
                                  CString refundAmt, CString deviceId);
VEMTORA_EXPORT int vemtora_add_value(CString serviceCode, CString merId, CString merDepId,
                                     CString merTermId, CString merOrdDate, CString merOrdId,
                                     CString ordPayType, CString accId, CString ordDetail,
                                     CString ordAmt, CString addiInfo);

// Register an answer callback: 0 for a null pointer (the registered one stays), else 1
// (it replaces the registered one). There is no way to clear a callback.
VEMTORA_EXPORT int vemtora_response_callback(VemtoraRecordCb callback);
VEMTORA_EXPORT int vemtora_responseJson_callback(VemtoraJsonCb callback);

} // extern "C"

// The entries' types, for hosts that bind them by name at run time.
typedef int (*VemtoraRequestFn)(std::string);
typedef int (*VemtoraResponseCallbackFn)(VemtoraRecordCb);
typedef int (*VemtoraResponseJsonCallbackFn)(VemtoraJsonCb);
