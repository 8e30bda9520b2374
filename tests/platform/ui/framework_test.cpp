// Starting the framework inside a host that is no wx program (a program of its own, run
// once per case): no display, a display that does not open, then the real one; the layer
// serves such a program no resources but those it adds.

#include "tests/ui/rig/ui_rig.h"

namespace {

class FrameworkTest : public ui_rig::UiTest {};

TEST_F(FrameworkTest, StartsOnDemandInAPlainHostAndFailsCleanlyWithoutDisplay) {
    std::string output;
    int status = ui_rig::run_program(ui_rig::test_program("ui_framework_probe"),
                                     {ui_rig::display_name()}, {}, 20000, output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("unset 1 no display: DISPLAY is not set\n"), std::string::npos) << output;
    EXPECT_NE(output.find("missing 1 cannot open display \":4321\"\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("dialog-without-display -1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("real 0 \n"), std::string::npos) << output;
    EXPECT_NE(output.find("library-icon 0\n"), std::string::npos) << output;
    EXPECT_NE(output.find("again 0 \n"), std::string::npos) << output;
    EXPECT_NE(output.find("dialog-ended-in-init 7\n"), std::string::npos) << output;
    EXPECT_NE(output.find("dialog-shown 8\n"), std::string::npos) << output;
    EXPECT_NE(output.find("other-thread 3 "), std::string::npos) << output;
}

} // namespace
