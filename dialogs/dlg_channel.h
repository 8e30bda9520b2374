#pragma once
// The main cashier dialog, in two layouts with one behaviour: CDlgChannel (large, template
// 9097) and CDlgChannelSmall (small, template 9368). It shows the amount, the first five
// order lines, the logos of the gateways that take a scanned code, up to seven keys for the
// other payment channels, the cash key, and a field for the scanned code. Enter in that
// field matches the code against the gateways' rules and pays (Enter elsewhere does
// nothing); the close key ends it with kChannelClosed, Esc with IDCANCEL, every outcome of
// a payment started here with kChannelPaid; an empty gateway list ends it with
// kChannelClosed before it shows.
//
// Modal: DoModal. Modeless (large layout): Create(CDlgChannel::kTemplateId) and
// ShowWindow(SW_SHOW); ending it destroys its window at once. Either way it answers the host
// when its window goes (service/answer_delivery.h); deleting the object while its window
// exists ends it so.

#include <array>
#include <vector>
#include <wx/font.h>

#include "dialogs/logo_picture.h"
#include "dialogs/order_lines.h"
#include "gateway/gateway.h"
#include "platform/ui/ui.h"

// The end codes of the main cashier dialog.
constexpr int kChannelClosed = 2; // close key, empty gateway list
constexpr int kChannelPaid = 5;   // after every outcome of a payment started in the dialog

// Control ids, picture sizes and fonts of one layout.
struct ChannelLayout {
    int template_id;
    int code_id;
    int close_id;
    int help_id;
    int details_id;
    int version_id;
    int amount_id;
    int cash_id;
    int cash_inactive_id;
    int first_logo_id; // logo slot j (1..16) is first_logo_id + j - 1
    int first_key_id;  // gateway key n (1..7) is first_key_id + n - 1
    std::array<int, 5> name_ids;
    std::array<int, 5> quantity_ids;
    std::array<int, 5> price_ids;
    wxSize logo_size; // picture buffers, pixels
    wxSize key_size;
    // fonts in tenths of a point
    int code_points;
    int amount_points;
    int name_points;
    int quantity_points;
    int price_points;
};

extern const ChannelLayout kLargeChannelLayout;
extern const ChannelLayout kSmallChannelLayout;

class ChannelDialog : public CDialog {
public:
    static constexpr int kLogoSlots = 16;
    static constexpr int kGatewayKeys = 7;
    static constexpr int kOrderRows = 5;

    ~ChannelDialog() override;

    const ChannelLayout& layout() const { return layout_; }
    bool cash_enabled() const { return cash_enabled_; }
    bool onsite_chosen() const { return onsite_chosen_; }
    const std::vector<OrderItem>& order_items() const { return order_items_; }
    int logo_count() const { return logo_count_; }
    int key_count() const { return key_count_; }
    // Slots and keys count from 1, as their controls do.
    const GateInfo& logo_gate(int slot) const { return logo_gates_.at(slot - 1); }
    const GateInfo& key_gate(int key) const { return key_gates_.at(key - 1); }
    const LogoPicture& logo_image(int slot) const { return logo_images_.at(slot - 1); }
    const LogoPicture& key_image(int key) const { return key_images_.at(key - 1); }

protected:
    ChannelDialog(const ChannelLayout& layout, wxWindow* parent);

    bool OnInitDialog() override;
    bool PreTranslateKeyDown(int vk, int focus_id) override;
    void OnDestroy() override;

private:
    void create_fonts();
    void show_amount_and_version();
    void set_up_gateways();
    void draw_logo(LogoPicture& picture, const GateInfo& gate);
    void hook_painting();
    void load_order_lines();
    void apply_colours();

    void on_code_entered();
    void show_no_gateway();
    void on_help_key();
    void on_gateway_key(int key);
    void dispatch_gateway_key(const std::string& gate_id);
    void on_cash_key();
    void on_order_details_key();

    const ChannelLayout& layout_;
    std::vector<LogoPicture> logo_images_;
    std::vector<LogoPicture> key_images_;
    std::vector<GateInfo> logo_gates_;
    std::vector<GateInfo> key_gates_;
    int logo_count_ = 0;
    int key_count_ = 0;
    bool cash_enabled_ = false;
    bool onsite_chosen_ = false;
    std::vector<OrderItem> order_items_;
    wxFont code_font_;
    wxFont amount_font_;
    wxFont name_font_;
    wxFont quantity_font_;
    wxFont price_font_;
};

// The large layout: the modal dialog on a screen at least 1024 pixels wide, and the
// modeless dialog of a reused sign-in.
class CDlgChannel : public ChannelDialog {
public:
    static constexpr int kTemplateId = 9097;
    explicit CDlgChannel(wxWindow* parent = nullptr);
};

// The small layout: the modal dialog on a narrower screen.
class CDlgChannelSmall : public ChannelDialog {
public:
    static constexpr int kTemplateId = 9368;
    explicit CDlgChannelSmall(wxWindow* parent = nullptr);
};
