#pragma once
// The cashier dialogs: the one header through which the library, the programs and the
// tests reach the library's windows.

#include "dialogs/dlg_cash_now.h"
#include "dialogs/dlg_channel.h"
#include "dialogs/dlg_error.h"
#include "dialogs/dlg_failure.h"
#include "dialogs/dlg_general_failure.h"
#include "dialogs/dlg_login_wait.h"
#include "dialogs/dlg_order_details.h"
#include "dialogs/dlg_pay_done.h"
#include "dialogs/dlg_success.h"
#include "dialogs/gateway_match.h"
#include "dialogs/gif_ctrl.h"
#include "dialogs/gif_frames.h"
#include "dialogs/help_page.h"
#include "dialogs/library_windows.h"
#include "dialogs/logo_picture.h"
#include "dialogs/message_boxes.h"
#include "dialogs/order_lines.h"
#include "dialogs/pay_tail.h"
#include "dialogs/skin.h"
#include "dialogs/skin_button.h"
