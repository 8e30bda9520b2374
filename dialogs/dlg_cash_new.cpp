/*
 * Shows the amount due and works out the change while the cashier types the cash received. Key
 * presses arrive in PreTranslateKeyDown before the dialog handles them; those that CashInput
 * accepts update its text, and update_display then rewrites the received and change fields from
 * it.
 */
#include "dialogs/dlg_cash_new.h"

#include <algorithm>
#include <climits>

#include "dialogs/skin.h"
#include "service/service.h"

namespace {

const char kYaHei[] = "\xce\xa2\xc8\xed\xd1\xc5\xba\xda"; // 微软雅黑
constexpr COLORREF kInputColour = 0x040000;
// COLORREF holds blue, green, red from the high byte down, so kChangeColour 0x44A4E7 is red E7,
// green A4, blue 44: an orange.
constexpr COLORREF kDueColour = 0x9B9B9B;
constexpr COLORREF kChangeColour = 0x44A4E7;
constexpr COLORREF kCardColour = 0xFBFBFB;
// Keys outside this range never reach the keypad rules.
constexpr int kFirstKeypadVk = 8;
constexpr int kLastKeypadVk = 110;

} // namespace

CDlgCashNew::CDlgCashNew(int due_fen, wxWindow* parent)
    : CDialog(kTemplateId, parent), due_(due_fen) {
    bind_control(kConfirmId, confirm_key_);
    bind_control(kCancelId, cancel_key_);
    map_command(kConfirmId, [this] { EndDialog(IDOK); });
    map_command(kCancelId, [this] { EndDialog(IDCANCEL); });
}

bool CDlgCashNew::OnInitDialog() {
    const DialogSkin& skin = skin_for(kTemplateId);
    apply_skin(*this, skin);
    input_font_ = platform::ui::point_font(280, kYaHei);
    amount_font_ = platform::ui::point_font(200, kYaHei);
    set_up_skin_key(confirm_key_, 8215, 8216, skin);
    set_up_skin_key(cancel_key_, 8217, 8218, skin);
    set_item_look(*this, kReceivedId, input_font_, kInputColour, kSkinWhite);
    set_item_look(*this, kDueId, amount_font_, kDueColour, kCardColour);
    set_item_look(*this, kChangeId, amount_font_, kChangeColour, kCardColour);
    // The amount due never changes while the dialog lives, so it is written once here; the change
    // stays blank until a key is typed.
    SetDlgItemText(kDueId, format_fen(due_));
    SetDlgItemText(kChangeId, CString());
    apply_skin_region(*this, skin);
    return true;
}

bool CDlgCashNew::PreTranslateKeyDown(int vk, int focus_id) {
    (void)focus_id;
    if (vk < kFirstKeypadVk || vk > kLastKeypadVk) {
        return false;
    }
    if (!input_.apply_key(vk)) {
        return false; // Enter, Esc and the main keyboard keep their dialog meaning
    }
    // Runs for every consumed key, even one the rules ignored, which simply shows the same text
    // again.
    update_display();
    return true;
}

void CDlgCashNew::update_display() {
    SetDlgItemText(kReceivedId, CString(input_.text()));
    const long long received = input_.received_fen();
    // Change appears once the cash covers the amount. With 1250 fen due, "12" (1200) leaves it
    // blank and "20" (2000) shows 750 fen; an exact amount shows zero.
    if (due_ > received) {
        SetDlgItemText(kChangeId, CString());
        return;
    }
    // a negative amount due (a text beyond the int range) must not wrap the change
    const long long change = std::min<long long>(received - due_, INT_MAX);
    // The cast fits: the test above rules out negatives and the cap rules out larger values. With
    // due_ at INT_MIN and 9999999.99 typed, the difference 3147483647 is cut to 2147483647.
    SetDlgItemText(kChangeId, format_fen(static_cast<int>(change)));
}
