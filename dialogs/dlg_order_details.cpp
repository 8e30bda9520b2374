/*
 * Fills a three-column list from the dialog's own copy of the order lines. OnInitDialog creates
 * the columns first and then hands the lines to add_detail_row, which writes into columns 1 and 2
 * and so relies on them being there.
 */
#include "dialogs/dlg_order_details.h"

#include <wx/listctrl.h>

#include "dialogs/skin.h"
#include "gateway/gateway.h"
#include "platform/ui/ui.h"

namespace {

const char kKaiTi[] = "\xbf\xac\xcc\xe5_GB2312"; // 楷体_GB2312
const char kHeiTi[] = "\xba\xda\xcc\xe5";        // 黑体
constexpr COLORREF kListText = 0x4A4A4A;
constexpr COLORREF kCaptionText = 0x9B9B9B;
constexpr COLORREF kTitleText = 0x686868;

} // namespace

CDlgOrderDetails::CDlgOrderDetails(wxWindow* parent, const std::vector<OrderItem>& items)
    : CDialog(kTemplateId, parent), order_items_(items) {
    bind_control(kCloseKeyId, close_key_);
    // The close key has an id of its own, so it is routed to OnOK by hand.
    map_command(kCloseKeyId, [this] { OnOK(); });
}

bool CDlgOrderDetails::OnInitDialog() {
    const DialogSkin& skin = skin_for(kTemplateId);
    apply_skin(*this, skin);
    set_up_skin_key(close_key_, 8087, 8086, skin);
    list_font_ = platform::ui::point_font(180, kKaiTi);
    title_font_ = platform::ui::point_font(200, kHeiTi);
    set_item_look(*this, kListId, list_font_, kListText, kSkinWhite);
    for (int id : {kNameCaptionId, kQuantityCaptionId, kPriceCaptionId}) {
        set_item_look(*this, id, list_font_, kCaptionText, kSkinWhite);
    }
    set_item_look(*this, kTitleId, title_font_, kTitleText, kSkinWhite);
    if (auto* list = dynamic_cast<wxListCtrl*>(GetDlgItem(kListId))) {
        // The rule flags are added to the present style, so the flags the list already has stay
        // set.
        list->SetWindowStyleFlag(list->GetWindowStyleFlag() | wxLC_HRULES | wxLC_VRULES);
        // The columns take 60, 10 and 25 percent of the control: at a width of 400 they get 240,
        // 40 and 100, leaving 20 free.
        int width = list->GetSize().GetWidth();
        list->InsertColumn(0, platform::ui::to_wx(gbk_text("药品名称")), wxLIST_FORMAT_LEFT,
                           static_cast<int>(width * 0.6));
        list->InsertColumn(1, platform::ui::to_wx(gbk_text("数量")), wxLIST_FORMAT_LEFT,
                           static_cast<int>(width * 0.1));
        list->InsertColumn(2, platform::ui::to_wx(gbk_text("价钱(元)")), wxLIST_FORMAT_RIGHT,
                           static_cast<int>(width * 0.25));
    }
    for (const OrderItem& item : order_items_) {
        // A line with an empty quantity gets no row, so the list can be shorter than order_items_.
        if (!item.quantity.empty()) {
            add_detail_row(CString(item.itemName), CString(item.quantity),
                           order_detail_price(item));
        }
    }
    apply_skin_region(*this, skin);
    return true;
}

void CDlgOrderDetails::add_detail_row(const CString& name, const CString& quantity,
                                      const CString& price) {
    // Without a list control the row is dropped silently.
    auto* list = dynamic_cast<wxListCtrl*>(GetDlgItem(kListId));
    if (!list) {
        return;
    }
    // Inserting at the item count appends; the returned index addresses the same row for the other
    // two cells.
    long row = list->InsertItem(list->GetItemCount(), platform::ui::to_wx(name));
    list->SetItem(row, 1, platform::ui::to_wx(quantity));
    list->SetItem(row, 2, platform::ui::to_wx(price));
}
