#pragma once
// The payment service: the one header through which the library's windows, the programs and
// the tests reach it. Hosts use service/vemtora.h only.

#include "service/answer_delivery.h"
#include "service/cashier_windows.h"
#include "service/fen_format.h"
#include "service/host_answer_json.h"
#include "service/host_answers.h"
#include "service/library_interface.h"
#include "service/login_worker.h"
#include "service/pay_order.h"
#include "service/request_entry.h"
#include "service/softpos_interface.h"
#include "service/vemtora.h"
