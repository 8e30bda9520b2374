// The sign-in wait dialogs with their animation, and the run step with the library's windows
// against the test gateway server: the wait closing by itself, the sign-in verdict and its
// box, the layouts by screen width.

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include "dialogs/dialogs.h"
#include "platform/ui/dialog_probe.h"
#include "gateway/gateway.h"
#include "platform/files.h"
#include "service/service.h"
#include "tests/fakes/gateway/fake_gateway.h"
#include "tests/service/host_recorder.h"
#include "tests/service/program_run.h"
#include "tests/ui/rig/ui_rig.h"

namespace {

using ui_rig::gbk;

class WaitDialogTest : public ui_rig::UiTest {
protected:
    void SetUp() override {
        ui_rig::UiTest::SetUp();
        g_loginDone = 0;
        g_loginResp = LoginReply{};
    }
    void TearDown() override {
        g_loginDone = 0;
        ui_rig::UiTest::TearDown();
    }
};

bool same_colour(const wxColour& got, COLORREF expected) {
    return platform::ui::colorref_from_colour(got) == expected;
}

// The built-in animation: 30 frames of 70 x 70 at 100 ms each (their delay 3 is below 5).
TEST_F(WaitDialogTest, TheWaitAnimationStepsAFrameEvery100Ms) {
    CGifCtrl gif;
    ASSERT_EQ(1, gif.load_resource(CDlgLoginWait::kAnimationId, "GIF"));
    EXPECT_TRUE(gif.is_gif());
    EXPECT_EQ(70, gif.width());
    EXPECT_EQ(70, gif.height());
    EXPECT_EQ(30, gif.frame_count());
    gif.set_bk_color(0xFAFAFA);
    EXPECT_EQ(0, gif.draw()); // an animation
    EXPECT_TRUE(gif.animating());
    EXPECT_EQ(100u, gif.timer().interval());
    for (int step = 1; step < 30; ++step) {
        ASSERT_TRUE(platform::ui::DialogProbe::tick(gif.timer()));
        EXPECT_EQ(step, gif.current_frame());
    }
    // after the last frame: back to the first, on a picture cleared to the background
    ASSERT_TRUE(platform::ui::DialogProbe::tick(gif.timer()));
    EXPECT_EQ(0, gif.current_frame());
    wxImage picture = gif.picture().ConvertToImage();
    EXPECT_TRUE(same_colour(wxColour(picture.GetRed(0, 0), picture.GetGreen(0, 0),
                                     picture.GetBlue(0, 0)),
                            0xFAFAFA));
    gif.stop();
    EXPECT_FALSE(gif.animating());
}

// A GIF of one frame, a picture of another kind, and data that is not a picture at all.
TEST_F(WaitDialogTest, StillPicturesDrawOnceAndBrokenDataLoadsNothing) {
    wxImage red(5, 4);
    red.SetRGB(wxRect(0, 0, 5, 4), 255, 0, 0);
    wxMemoryOutputStream png_out;
    ASSERT_TRUE(red.SaveFile(png_out, wxBITMAP_TYPE_PNG));
    std::vector<std::uint8_t> png(png_out.GetSize());
    png_out.CopyTo(png.data(), png.size());
    // one frame of 4 x 3 on a 2-colour table
    const std::vector<std::uint8_t> one_frame = {
        'G', 'I', 'F', '8', '9', 'a', 4, 0, 3, 0, 0x80, 0, 0, 255, 0, 0, 0, 0, 255,
        0x2C, 0, 0, 0, 0, 4, 0, 3, 0, 0, 2, 2, 0x4C, 0x01, 0, 0x3B};
    struct Row {
        const char* name;
        std::vector<std::uint8_t> data;
        int loaded;
        int width;
    } rows[] = {
        {"PNG still", png, 1, 5},
        {"GIF of one frame", one_frame, 1, 4},
        {"GIF cut in its header", {one_frame.begin(), one_frame.begin() + 9}, 0, 0},
        {"GIF with no frame", {'G', 'I', 'F', '8', '9', 'a', 4, 0, 3, 0, 0, 0, 0, 0x3B}, 0, 0},
        {"not a picture", {'h', 'e', 'l', 'l', 'o'}, 0, 0},
        {"empty", {}, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CGifCtrl gif;
        EXPECT_EQ(row.loaded, gif.load(row.data.data(), row.data.size()));
        EXPECT_EQ(row.width, gif.width());
        EXPECT_EQ(row.loaded, gif.draw());
        EXPECT_FALSE(gif.animating());
    }
}

struct WaitRow {
    const char* name;
    const char* result_code; // of the sign-in reply once the worker is done
    int done_after;          // g_loginDone once the dialog has closed
};

class WaitDialogVerdict : public WaitDialogTest, public ::testing::WithParamInterface<WaitRow> {};

void PrintTo(const WaitRow& row, std::ostream* os) { *os << row.name; }

TEST_P(WaitDialogVerdict, OnlyTheWorkersFlagEndsItAndARefusalClearsTheFlag) {
    const bool small = ui_rig::small_screen();
    std::unique_ptr<CDlgLoginWait> wait;
    if (small) {
        wait = std::make_unique<CDlgLoginWaitSmall>();
    } else {
        wait = std::make_unique<CDlgLoginWait>();
    }
    ui_rig::Script script;
    script.on(wait->template_id(), [&](ui_rig::Dialog& d) {
        EXPECT_EQ(small ? wxSize(720, 540) : wxSize(1024, 720),
                  d.get().GetWindow()->GetClientSize());
        EXPECT_TRUE(d.timer_running(CDlgLoginWait::kPollTimerId));
        EXPECT_TRUE(wait->animation().animating());
        d.press(WXK_RETURN);
        d.press(WXK_ESCAPE);
        d.get().GetWindow()->Close();
        EXPECT_TRUE(d.tick(CDlgLoginWait::kPollTimerId)); // flag still 0
        ui_rig::settle();
        EXPECT_TRUE(d.get().HasWindow());
        EXPECT_FALSE(platform::ui::DialogProbe::ending(d.get()));
        const wxRect picture = d.rect(small ? CDlgLoginWaitSmall::kPictureId
                                            : CDlgLoginWait::kPictureId);
        EXPECT_EQ(wxSize(70, 70), picture.GetSize());
        d.screenshot("sign-in wait");
        g_loginResp.result_code = GetParam().result_code;
        g_loginDone.store(1, std::memory_order_release);
        d.tick(CDlgLoginWait::kPollTimerId);
    });
    EXPECT_EQ(kLoginWaitEnded, wait->DoModal());
    EXPECT_EQ(GetParam().done_after, g_loginDone.load());
    EXPECT_FALSE(wait->animation().animating());
}

const WaitRow kWaitRows[] = {
    {"accepted", "0000", 1},
    {"refused", "1001", 0},
    {"no_reply", "", 0},
};

INSTANTIATE_TEST_SUITE_P(Verdicts, WaitDialogVerdict, ::testing::ValuesIn(kWaitRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
