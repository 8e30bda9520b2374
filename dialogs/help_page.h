#pragma once
// The service's help page for the cashier, which the main cashier dialog's help key opens in
// the desktop's browser. The assistant's help page is the same page.

constexpr const char* kHelpPageUrl = "https://help.vemtora.cn/cashier/";
