#pragma once
// The cashier assistant: the one header through which the program and the tests reach it.

#include "assistant/assist_look.h"
#include "assistant/assistant_app.h"
#include "assistant/assistant_config.h"
#include "assistant/assistant_session.h"
#include "assistant/dlg_assist_main.h"
#include "assistant/dlg_assist_message.h"
#include "assistant/dlg_qrcode_login.h"
#include "assistant/picture_holder.h"
#include "assistant/service_calls.h"
