/*
 * Runs the main dialog in the variant that fits the screen and scripts the first key press on it.
 * The gateway list must be filled and the script step registered before run_channel, which blocks
 * until the dialog ends.
 */
#include "tests/dialogs/channel_keys.h"

#include <gtest/gtest.h>

#include "gateway/gateway.h"
#include "tests/dialogs/cashier_support.h"

namespace cashier_test {

const ChannelLayout& screen_layout() {
    return platform::ui::is_large_screen() ? kLargeChannelLayout : kSmallChannelLayout;
}

int run_channel() {
    if (platform::ui::is_large_screen()) {
        CDlgChannel dialog;
        return dialog.DoModal();
    }
    CDlgChannelSmall dialog;
    return dialog.DoModal();
}

void use_key_gateway(const std::string& gate_id) {
    g_gateList = {gate(gate_id, "03"), gate("0025", "01")};
}

void click_key_on_open(ui_rig::Script& script) {
    const ChannelLayout& l = screen_layout();
    script.on(l.template_id, [&l](ui_rig::Dialog& d) { d.click(l.first_key_id); });
}

void expect_message(ui_rig::Dialog& box, const char* title, const char* text) {
    // On a wrong box ASSERT_EQ leaves only this helper, so the texts go unread but the calling
    // test carries on.
    ASSERT_EQ(box.id(), CDlgGeneralFailure::kTemplateId);
    EXPECT_EQ(box.text(CDlgGeneralFailure::kTitleId), ui_rig::gbk(title));
    EXPECT_EQ(box.text(CDlgGeneralFailure::kTextId), ui_rig::gbk(text));
}

void expect_failure(ui_rig::Dialog& box, const char* reason) {
    ASSERT_EQ(box.id(), CDlgFailure::kTemplateId);
    EXPECT_EQ(box.text(CDlgFailure::kReasonId), ui_rig::gbk(reason));
}

} // namespace cashier_test
