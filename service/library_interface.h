#pragma once
// The library interface's process-wide state: which operation runs and where its answers
// go. Written by the entries on the host's thread; read by the answer delivery and, later
// in an operation, by the flows and the library's windows. No locks: one operation runs at
// a time on the host's thread, and the sign-in worker touches none of this.

#include <string>

#include "service/vemtora.h"

// Exactly one of the four is 1 once an entry has run; they keep their values until the next
// entry, so an answer delivered after the entry returned still sees its operation's mode.
extern int g_payMode;
extern int g_revokeMode;
extern int g_refundMode;
extern int g_addValueMode;

// The add-value service of the running operation: "01" invoice check, "02" membership
// points; set by vemtora_add_value from its first argument.
extern std::string g_serviceCode;

// The host's callbacks; null until registered, then kept until the library is unloaded.
extern VemtoraRecordCb g_responseCallback;
extern VemtoraJsonCb g_responseJsonCallback;
