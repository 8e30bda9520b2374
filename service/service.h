#pragma once
// The payment service: the one header through which the library's windows and the programs
// reach it. Hosts use service/vemtora.h only. How a request text is decoded stays behind it.
//
//   library_interface.h  the running mode, the service code, the host's callbacks
//   login_worker.h       the sign-in worker and its done flag g_loginDone
//   answer_delivery.h    the answers to the host when a box or dialog goes, or a flow ends
//   host_answer_json.h   the JSON answers and the payment result file
//   fen_format.h         fen to yuan text
//   cashier_windows.h    the library's windows as the service sees them
//   pay_order.h          the order of the running operation, g_payOrder
//   softpos_interface.h  the service object g_softposInterface
//   outside_libraries.h  the outside payment libraries, their records and notify texts

#include "service/answer_delivery.h"
#include "service/cashier_windows.h"
#include "service/fen_format.h"
#include "service/host_answer_json.h"
#include "service/library_interface.h"
#include "service/login_worker.h"
#include "service/outside_libraries.h"
#include "service/pay_order.h"
#include "service/softpos_interface.h"
#include "service/vemtora.h"
