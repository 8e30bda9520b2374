// Dialog templates as data: the language, its errors, and the templates the library ships.

#include "platform/ui/dialog_template.h"
#include "tests/ui/rig/ui_rig.h"

#include <cstring>
#include <gtest/gtest.h>

using platform::ui::ControlKind;
using platform::ui::DialogTemplate;
namespace style = platform::ui::style;

namespace {

// One refused template text with the part of the message it must cause. The name also becomes the
// name of the test case, so it has to be unique and made of letters and digits only.
struct BadTemplate {
    const char* name;
    const char* text;
    const char* error; // part of the message
    size_t length = 0; // 0: up to the first zero byte
};

// The zero byte stands in the middle of the text, so strlen would stop there and the parser would
// see a dialog without its end, which is another error. The row therefore gives its length as
// sizeof less one, which leaves out only the terminator the compiler adds.
const char kZeroByte[] = "dialog 1 10 10\n  static 2 0 0 5 5\0\nend\n";

// Each row breaks one rule; the message names the line.
const BadTemplate kBadTemplates[] = {
    {"UnknownKind", "dialog 1 10 10\n  slider 2 0 0 5 5\nend\n", "line 2: unknown control kind"},
    {"MissingEnd", "dialog 1 10 10\n  static 2 0 0 5 5\n", "line 3: dialog 1 has no end"},
    {"ControlOutside", "static 2 0 0 5 5\n", "line 1: control outside a dialog"},
    {"Nested", "dialog 1 10 10\ndialog 2 10 10\nend\nend\n", "line 2: dialog inside"},
    {"EndAlone", "end\n", "line 1: end without a dialog"},
    {"UnknownStyle", "dialog 1 10 10\n  edit 2 0 0 5 5 style border,shiny\nend\n",
     "unknown style \"shiny\""},
    {"DialogStyleOnControl", "dialog 1 10 10\n  edit 2 0 0 5 5 style popup\nend\n",
     "unknown style \"popup\""},
    {"UnterminatedText", "dialog 1 10 10\n  static 2 0 0 5 5 text \"abc\nend\n",
     "line 2: unterminated text"},
    {"NegativeSize", "dialog 1 10 10\n  static 2 0 0 -5 5\nend\n", "line 2: <kind> <id>"},
    {"HugeNumber", "dialog 1 99999999999 10\nend\n", "line 1: dialog <id> <width>"},
    {"TextNotQuoted", "dialog 1 10 10\n  static 2 0 0 5 5 text abc\nend\n", "quoted text expected"},
    {"BadUtf8", "dialog 1 10 10\n  static 2 0 0 5 5 text \"\xff\xfe\"\nend\n", "not UTF-8"},
    {"TwiceInOneText", "dialog 1 10 10\nend\ndialog 1 10 10\nend\n", "dialog 1 twice"},
    {"ZeroByte", kZeroByte, "line 2: zero byte", sizeof kZeroByte - 1},
    {"AttributeWithoutValue", "dialog 1 10 10\n  picture 2 0 0 5 5 bitmap\nend\n",
     "attribute name and value expected"},
};

// The row by its name in test listings.
void PrintTo(const BadTemplate& row, std::ostream* out) {
    *out << row.name;
}

class BadTemplateTest : public ::testing::TestWithParam<BadTemplate> {};

TEST_P(BadTemplateTest, IsRefusedWithItsLine) {
    const BadTemplate& row = GetParam();
    // The list has to stay empty after a failure even if a dialog before the bad line was
    // complete: in TwiceInOneText the first dialog 1 is well formed and still must not come out.
    std::vector<DialogTemplate> out;
    std::string error;
    // Rows without a length of their own are plain C strings and are measured here.
    std::string_view text(row.text, row.length ? row.length : std::strlen(row.text));
    EXPECT_FALSE(platform::ui::parse_dialog_templates(text, out, error));
    // Only a part is compared, so the rest of a message may be reworded without touching the rows.
    EXPECT_NE(error.find(row.error), std::string::npos) << "got: " << error;
    EXPECT_TRUE(out.empty());
}

INSTANTIATE_TEST_SUITE_P(Templates, BadTemplateTest, ::testing::ValuesIn(kBadTemplates),
                         [](const ::testing::TestParamInfo<BadTemplate>& info) {
                             // Without this function the cases would be listed by number, and a
                             // failure would not say which rule it belongs to.
                             return std::string(info.param.name);
                         });

TEST(TemplateTest, ReadsEveryField) {
    // The text mixes what the parser must skip or accept: a comment line, an empty line,
    // indentation and one line ending in CR LF. The three backslashes before a quote leave a
    // backslash and a quote in the text, which the parser turns into a plain quote inside the
    // caption.
    const char* text = "# comment\n"
                       "dialog 9400 187 202 style popup,visible,caption font \"宋体\" 12 "
                       "caption \"标 \\\"题\\\"\"\n"
                       "\n"
                       "    picture -1 0 0 187 202 bitmap 9502\n"
                       "    edit 9401 17 33 153 16 style border,password,number,tabstop\n"
                       "    button 1 64 162 60 23 style default text \"确定\"\r\n"
                       "end\n";
    std::vector<DialogTemplate> out;
    std::string error;
    ASSERT_TRUE(platform::ui::parse_dialog_templates(text, out, error)) << error;
    ASSERT_EQ(out.size(), 1u);
    const DialogTemplate& d = out[0];
    EXPECT_EQ(d.id, 9400);
    EXPECT_EQ(d.width, 187);
    EXPECT_EQ(d.height, 202);
    EXPECT_TRUE(d.has(style::kPopup) && d.has(style::kVisible) && d.has(style::kCaption));
    // The template text is UTF-8, but the parsed texts are held in GBK, so the expected values are
    // converted before comparing.
    EXPECT_EQ(d.font_face, ui_rig::gbk("宋体"));
    EXPECT_EQ(d.font_points, 12);
    EXPECT_EQ(d.caption, ui_rig::gbk("标 \"题\""));
    ASSERT_EQ(d.controls.size(), 3u);
    EXPECT_EQ(d.controls[0].kind, ControlKind::Picture);
    // A control may have the id -1, although a negative width is refused in the NegativeSize row
    // above.
    EXPECT_EQ(d.controls[0].id, -1);
    EXPECT_EQ(d.controls[0].bitmap, 9502);
    EXPECT_EQ(d.controls[1].kind, ControlKind::Edit);
    // The whole mask is compared rather than single bits, so a style set by mistake fails as well.
    EXPECT_EQ(d.controls[1].style,
              style::kBorder | style::kPassword | style::kNumber | style::kTabStop);
    EXPECT_EQ(d.controls[2].text, ui_rig::gbk("确定"));
    EXPECT_TRUE(d.controls[2].has(style::kDefault));
    // The lookup goes by id and not by position: id 1 is the third control, at index 2. It returns
    // a pointer into the dialog's own list, so the result is valid only as long as that list is
    // unchanged.
    EXPECT_EQ(d.control(1), &d.controls[2]);
    EXPECT_EQ(d.control(77), nullptr);
}

TEST(TemplateTest, TheLibraryBoxesAreShipped) {
    std::string error;
    const DialogTemplate* failure = platform::ui::find_dialog_template(9300, error);
    const DialogTemplate* message = platform::ui::find_dialog_template(9307, error);
    ASSERT_NE(failure, nullptr) << error;
    ASSERT_NE(message, nullptr) << error;
    // Both boxes share one frame: 187 by 202 units, with bitmap 9502 as the first control and the
    // default key 1 at the same place.
    for (const DialogTemplate* d : {failure, message}) {
        EXPECT_EQ(d->width, 187);
        EXPECT_EQ(d->height, 202);
        EXPECT_EQ(d->controls.front().bitmap, 9502);
        // An unknown id gives null, so this stops the test before the lines below use the pointer.
        ASSERT_NE(d->control(1), nullptr);
        EXPECT_TRUE(d->control(1)->has(style::kDefault));
        EXPECT_EQ(d->control(1)->x, 64);
        EXPECT_EQ(d->control(1)->y, 162);
    }
    EXPECT_TRUE(failure->control(9306)->has(style::kRight));
    EXPECT_EQ(failure->control(9301)->text, ui_rig::gbk("交易失败"));
    EXPECT_EQ(message->control(9310)->width, 153);
    // A miss gives null and puts the id asked for into the error text, which is what the next line
    // looks for.
    EXPECT_EQ(platform::ui::find_dialog_template(4242, error), nullptr);
    EXPECT_NE(error.find("4242"), std::string::npos);
}

} // namespace
