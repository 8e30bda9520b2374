// The length limits of the payment password, the card password and the two mobile edits
// (on-site collection, invoice request): a long paste is cut to the limit in one write, so
// the change notifications do not nest once per character beyond it.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <wx/textctrl.h>

#include "dialogs/dialogs.h"
#include "tests/ui/rig/ui_rig.h"

using ui_rig::Dialog;
using ui_rig::gbk;
using ui_rig::Script;

namespace {

class LengthLimitsTest : public ui_rig::UiTest {};

struct LimitCase {
    const char* name;
    std::function<std::unique_ptr<CDialog>()> make;
    int template_id;
    int edit_id;
    int limit;
};

// Pastes text into the edit and checks what stays; counts the change notifications the
// paste set off, and the stack the deepest of them ran on below the first.
void paste_and_check(Dialog& d, const LimitCase& row, const CString& text,
                     const CString& expected) {
    auto* edit = dynamic_cast<wxTextCtrl*>(d.get().GetDlgItem(row.edit_id));
    ASSERT_NE(edit, nullptr);
    int notifications = 0;
    const char* first_frame = nullptr;
    std::ptrdiff_t deepest = 0;
    auto count = [&](wxCommandEvent& event) {
        const char marker = 0;
        if (!first_frame) {
            first_frame = &marker;
        }
        deepest = std::max(deepest, first_frame - &marker);
        ++notifications;
        event.Skip(); // on to the dialog's own handler
    };
    edit->Bind(wxEVT_TEXT, count);
    d.paste(row.edit_id, text);
    edit->Unbind(wxEVT_TEXT, count);
    EXPECT_EQ(d.text(row.edit_id), expected);
    EXPECT_EQ(edit->GetInsertionPoint(), edit->GetLastPosition());
    // the paste's notification and the one of the write that cut it
    EXPECT_EQ(notifications, 2);
    // one nested notification runs some framework frames deep, never one per character
    EXPECT_LT(deepest, 256 * 1024);
}

void PrintTo(const LimitCase& row, std::ostream* out) {
    *out << row.name;
}

class LengthLimitTest : public LengthLimitsTest,
                        public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LengthLimitTest, AHugePasteIsCutInOneWrite) {
    const LimitCase& row = GetParam();
    std::unique_ptr<CDialog> dialog = row.make();
    Script script;
    script.on(row.template_id, [&row](Dialog& d) {
        const std::string digits = "13800138000";
        std::string huge;
        while (huge.size() < 100000) {
            huge += digits;
        }
        huge.resize(100000);
        paste_and_check(d, row, CString(huge), CString(huge.substr(0, row.limit)));
        // the edit full: a further paste is cut back to the same text
        paste_and_check(d, row, CString("99"), CString(huge.substr(0, row.limit)));
        d.screenshot(row.name);
        d.press(WXK_ESCAPE);
    });
    EXPECT_EQ(dialog->DoModal(), IDCANCEL);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, LengthLimitTest,
    ::testing::Values(
        LimitCase{"payment_password", [] { return std::make_unique<CKEYBOARD>(nullptr); },
                  CKEYBOARD::kTemplateId, CKEYBOARD::kPasswordId, CKEYBOARD::kPasswordLength},
        LimitCase{"card_password", [] { return std::make_unique<CDlgCardPay>(nullptr); },
                  CDlgCardPay::kTemplateId, CDlgCardPay::kPasswordId,
                  CDlgCardPay::kPasswordLength},
        LimitCase{"onsite_mobile", [] { return std::make_unique<DialogOnsite>(nullptr); },
                  DialogOnsite::kTemplateId, DialogOnsite::kMobileId,
                  DialogOnsite::kMobileLength},
        LimitCase{"invoice_mobile",
                  [] {
                      auto request = std::make_unique<CDlgInvoiceRequest>(nullptr);
                      request->set_amount("150");
                      return request;
                  },
                  CDlgInvoiceRequest::kTemplateId, CDlgInvoiceRequest::kMobileId,
                  CDlgInvoiceRequest::kMobileLength}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// A cut never splits a double-byte character of the local code page: what stays is the
// whole characters within the limit.
TEST_F(LengthLimitsTest, TheCutKeepsWholeCharacters) {
    const LimitCase row{"payment_password", nullptr, CKEYBOARD::kTemplateId,
                        CKEYBOARD::kPasswordId, CKEYBOARD::kPasswordLength};
    CKEYBOARD keyboard(nullptr);
    Script script;
    script.on(CKEYBOARD::kTemplateId, [&row](Dialog& d) {
        paste_and_check(d, row, gbk("12345中文"), CString("12345"));
        d.set_text(row.edit_id, CString());
        paste_and_check(d, row, gbk("1234中文"), gbk("1234中"));
        d.press(WXK_ESCAPE);
    });
    EXPECT_EQ(keyboard.DoModal(), IDCANCEL);
}

} // namespace
