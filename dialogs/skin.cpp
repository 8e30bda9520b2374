/*
 * Dresses a dialog from a constant table: skin_for finds the row, apply_skin sets icon and paint
 * colour, set_up_skin_key and set_item_look dress the keys and controls, and apply_skin_region
 * shapes the window last. Static initialisation of this code also adds the library's resource
 * table to the window layer.
 */
#include "dialogs/skin.h"

#include "dialogs/skin_button.h"
#include "resources/resources.h"

namespace {

constexpr COLORREF kCashPaint = 0xFBFBFB;
constexpr COLORREF kWaitPaint = 0xFAFAFA;

const DialogSkin kSkins[] = {
    // id    icon   region paint        hand cursor
    {7000, true, 20, kSkinWhite, true},  // CASHNOW
    {7050, false, 30, kSkinWhite, true}, // CDlgTerminalSelect
    {7100, true, 30, kSkinWhite, true},  // CDlgPayDone
    {9097, true, 0, kSkinWhite, false},  // CDlgChannel: keys and colours of its own
    {9368, true, 0, kSkinWhite, false},  // CDlgChannelSmall
    {9110, false, 0, kSkinWhite, true},  // CDlgInvoiceRequest
    {9120, false, 0, kSkinWhite, true},  // CDlgInvoiceRequestSuccess
    {9124, false, 0, kSkinWhite, true},  // CDlgInvoiceRequestFail
    {9141, false, 30, kSkinWhite, true}, // DialogOnsite
    {9172, true, 20, kSkinWhite, true},  // CDlgRefundConfirm
    {9193, false, 0, kSkinWhite, true},  // CDlgMembershipQuery
    {9203, false, 30, kSkinWhite, true}, // CDlgMembershipPay
    {9214, true, 20, kSkinWhite, true},  // CDlgSuccess
    {9217, false, 20, kSkinWhite, true}, // CDlgOrderDetails
    {9223, true, 30, kSkinWhite, true},  // CDlgWandaPay
    {9300, true, 30, kSkinWhite, false}, // CDlgFailure
    {9307, true, 30, kSkinWhite, false}, // CDlgGeneralFailure
    {9311, false, 20, kCashPaint, true}, // CDlgCashNew
    {9350, false, 30, kSkinWhite, true}, // CDlgCardPay
    {9356, true, 30, kSkinWhite, true},  // CKEYBOARD
    {9360, true, 20, kSkinWhite, true},  // CDlgError
    {9363, true, 20, kSkinWhite, true},  // CDlgBarcode
    {9364, true, 0, kWaitPaint, false},  // CDlgLoginWait
    {9365, true, 0, kWaitPaint, false},  // CDlgLoginWaitSmall
};

const DialogSkin kPlainSkin = {0, false, 0, kSkinWhite, false};

// The initialiser is there for its side effect and runs once; the flag gives other code something
// to refer to.
const bool g_libraryResourcesAdded = [] {
    platform::ui::add_resource_table(library_resources());
    return true;
}();

} // namespace

bool library_resources_added() {
    return g_libraryResourcesAdded;
}

const DialogSkin& skin_for(int dialog_id) {
    // The first match wins, so a second row with the same id would have no effect. The reference
    // returned points to static data and needs no copy.
    for (const DialogSkin& skin : kSkins) {
        if (skin.dialog_id == dialog_id) {
            return skin;
        }
    }
    return kPlainSkin;
}

void apply_skin(CDialog& dialog, const DialogSkin& skin) {
    if (skin.window_icon) {
        dialog.SetIcon(kSkinWindowIcon);
    }
    dialog.set_paint_colour(skin.paint);
}

void set_up_skin_key(CSkinButton& key, int hot_icon, int normal_icon, const DialogSkin& skin) {
    // The key stores these settings itself, so they may be made before its window exists.
    key.set_icon(hot_icon, normal_icon);
    key.set_draw_border(false);
    if (skin.hand_cursor) {
        key.set_cursor(kSkinHandCursor);
    }
    // With one colour for all three states the ground stays the same under the mouse and with the
    // focus; the icon pair alone shows the change.
    key.set_color(CSkinButton::kBackNormal, kSkinWhite);
    key.set_color(CSkinButton::kBackHot, kSkinWhite);
    key.set_color(CSkinButton::kBackFocus, kSkinWhite);
}

void set_item_look(CDialog& dialog, int id, const wxFont& font, COLORREF text, COLORREF back) {
    wxWindow* control = dialog.GetDlgItem(id);
    if (!control) {
        return;
    }
    // A font that could not be made leaves the control its present one; the colours are set all
    // the same.
    if (font.IsOk()) {
        control->SetFont(font);
    }
    control->SetForegroundColour(platform::ui::colour_from_colorref(text));
    control->SetBackgroundColour(platform::ui::colour_from_colorref(back));
    control->Refresh();
}

void apply_skin_region(CDialog& dialog, const DialogSkin& skin) {
    // At 0 the window keeps the shape it has.
    if (skin.region_ellipse > 0) {
        dialog.set_rounded_region(skin.region_ellipse);
    }
}
