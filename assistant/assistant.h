#pragma once
// The cashier assistant: the one header through which the program and the tests reach it.

#include "assistant/assist_look.h"
#include "assistant/assistant_app.h"
#include "assistant/assistant_config.h"
#include "assistant/assistant_session.h"
#include "assistant/dlg_assist_cash_new.h"
#include "assistant/dlg_assist_main.h"
#include "assistant/dlg_assist_message.h"
#include "assistant/dlg_assist_web.h"
#include "assistant/dlg_qrcode_login.h"
#include "assistant/dlg_wait_pay.h"
#include "assistant/func_page.h"
#include "assistant/pay_task.h"
#include "assistant/picture_holder.h"
#include "assistant/random_digits.h"
#include "assistant/receipt.h"
#include "assistant/service_calls.h"
