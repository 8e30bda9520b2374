// Colours, fonts and texts at the display boundary.

#include <cstring>
#include <thread>
#include <wx/fontenum.h>

#include "platform/ui/framework.h"
#include "platform/ui/look.h"
#include "platform/ui/resource_store.h"
#include "resources/resources.h"
#include "tests/ui/rig/ui_rig.h"

namespace {

using ui_rig::gbk;

TEST(LookTest, ColorrefIsBlueInTheHighByte) {
    // The number splits from high byte to low into 4A, 61 and F7, which are blue, green and red.
    // Reading it as RRGGBB would swap red and blue, and the conversion back has to give the very
    // same number.
    wxColour headline = platform::ui::colour_from_colorref(0x4A61F7);
    EXPECT_EQ(headline.Red(), 0xF7);
    EXPECT_EQ(headline.Green(), 0x61);
    EXPECT_EQ(headline.Blue(), 0x4A);
    EXPECT_EQ(platform::ui::colorref_from_colour(headline), 0x4A61F7u);
}

TEST(LookTest, PointFontsAreSizedForTheDesignScreen) {
    // tenths of a point -> pixels at 96 dpi, rounded as MulDiv rounds
    const std::pair<int, int> rows[] = {{120, 16}, {130, 17}, {140, 19}, {160, 21},
                                        {180, 24}, {240, 32}, {450, 60}, {90, 12}};
    // A point is 1/72 inch, so pixels are tenths * 96 / 720. 160 gives 21.33 and so 21, while 140
    // gives 18.67 and so 19: the rows hold fractions on both sides of a half, which plain
    // truncation would fail.
    for (auto [tenths, pixels] : rows) {
        SCOPED_TRACE(tenths);
        EXPECT_EQ(platform::ui::point_font_pixels(tenths), pixels);
    }
}

class FontTest : public ui_rig::UiTest {};

TEST_F(FontTest, WindowsFacesMapToInstalledCjkFaces) {
    struct Row {
        const char* face;
        const char* installed;
    };
    const Row rows[] = {{"微软雅黑", "WenQuanYi Zen Hei"}, {"黑体", "WenQuanYi Zen Hei"},
                        {"楷体_GB2312", "AR PL UKai CN"},  {"楷体", "AR PL UKai CN"},
                        {"宋体", "AR PL UMing CN"},        {"Tahoma", "WenQuanYi Zen Hei"}};
    // Each row is checked twice, once as the bare mapping and once on a finished font, since wx
    // may put another face in place of one it cannot find.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.face);
        EXPECT_EQ(platform::ui::font_face_for(gbk(row.face)).utf8_string(), row.installed);
        EXPECT_TRUE(wxFontEnumerator::IsValidFacename(row.installed));
        wxFont font = platform::ui::point_font(160, gbk(row.face));
        ASSERT_TRUE(font.IsOk());
        EXPECT_EQ(font.GetFaceName().utf8_string(), row.installed);
        // the character height in pixels at the resolution GTK renders with
        EXPECT_NEAR(font.GetFractionalPointSize() * platform::ui::font_resolution() / 72.0, 21.0,
                    0.01);
    }
}

TEST_F(FontTest, TextsCrossTheBoundaryAsGbk) {
    CString text = gbk("出现异常: 余额不足 ￥1.00");
    wxString shown = platform::ui::to_wx(text);
    EXPECT_EQ(shown.utf8_string(), "出现异常: 余额不足 ￥1.00");
    // The way back must give the same bytes, including the full-width yen sign and the plain ASCII
    // around it.
    EXPECT_EQ(platform::ui::from_wx(shown), text);
}

TEST_F(FontTest, TheArtworkIsBuiltIn) {
    // sizes at 2 pixels per dialog unit
    const std::tuple<const char*, int, int, int> rows[] = {
        {"bitmap", 9501, 374, 374}, {"bitmap", 9502, 374, 404}, {"bitmap", 9098, 1024, 720},
        {"bitmap", 9099, 720, 540}, {"bitmap", 9104, 108, 108}, {"bitmap", 9105, 72, 72},
        {"icon", 8213, 117, 44},    {"icon", 8087, 26, 26},     {"icon", 8211, 100, 28},
        {"cursor", 9010, 32, 32},   {"gif", 9001, 70, 70},      {"icon", 8011, 48, 48}};
    for (auto [kind, id, width, height] : rows) {
        SCOPED_TRACE(std::string(kind) + " " + std::to_string(id));
        wxImage image = platform::ui::load_image(kind, id);
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(image.GetWidth(), width);
        EXPECT_EQ(image.GetHeight(), height);
    }
    EXPECT_EQ(platform::ui::load_icon_group(8011).GetIconCount(), 3u);
    EXPECT_TRUE(platform::ui::load_cursor(9010).IsOk());
    EXPECT_FALSE(platform::ui::load_cursor(1009).IsOk()); // the assistant asks for it; none
    EXPECT_FALSE(platform::ui::load_bitmap(4711).IsOk());
}

// The layer serves the tables a program adds, whichever program: a later table wins on an id
// both hold, and what only an earlier one holds is still found there.
TEST(ResourceStoreTest, ServesTheTablesTheProgramAddsLaterOnesFirst) {
    static const unsigned char kBytes[] = {'G', 'I', 'F'};
    static const EmbeddedResource kFirst[] = {
        {"gif", 4714, kBytes, sizeof kBytes, -1, -1, "first_4714"},
        {"gif", 4715, kBytes, sizeof kBytes, -1, -1, "first_4715"},
    };
    static const EmbeddedResource kSecond[] = {
        {"gif", 4714, kBytes, sizeof kBytes, -1, -1, "second_4714"},
    };
    // Nothing here takes the tables out again, so they stay registered when the test ends. Static
    // storage keeps them and their entries alive that long.
    static const EmbeddedResourceTable kFirstTable{kFirst, 2};
    static const EmbeddedResourceTable kSecondTable{kSecond, 1};
    // The id must be unknown at first, or the lookups below could be finding somebody else's
    // entry.
    EXPECT_TRUE(platform::ui::find_resources("gif", 4714).empty());
    platform::ui::add_resource_table(kFirstTable);
    platform::ui::add_resource_table(kSecondTable);
    // If adding a table again moved it to the end, it would become the latest and 4714 would be
    // found as first_4714.
    platform::ui::add_resource_table(kFirstTable); // known already: keeps its place

    const auto shared = platform::ui::find_resources("gif", 4714);
    // Two tables hold this id, yet one entry comes back: the later table replaces the earlier
    // one's entry and the two are not merged.
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_STREQ(shared[0]->name, "second_4714");
    const auto only_first = platform::ui::find_resources("gif", 4715);
    ASSERT_EQ(only_first.size(), 1u);
    EXPECT_STREQ(only_first[0]->name, "first_4715");
    // This icon comes from the table registered while the test program loaded, so adding tables
    // leaves the resources of older ones in reach.
    EXPECT_FALSE(platform::ui::find_resources("icon", 8011).empty()); // the library's too
}

// A picture decoded on a worker (beside the toolkit's start) is the one the UI thread would
// decode: same size, same pixels, same alpha. An offered picture serves only its own id;
// what cannot be decoded on a worker is decoded as always (or is missing as always).
class PredecodeTest : public ui_rig::UiTest {};

bool same_pixels(const wxImage& a, const wxImage& b) {
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize() || a.HasAlpha() != b.HasAlpha()) {
        return false;
    }
    const size_t pixels = static_cast<size_t>(a.GetWidth()) * a.GetHeight();
    return std::memcmp(a.GetData(), b.GetData(), pixels * 3) == 0 &&
           (!a.HasAlpha() || std::memcmp(a.GetAlpha(), b.GetAlpha(), pixels) == 0);
}

wxImage decoded_on_a_worker(int id) {
    wxImage picture;
    std::thread worker([&picture, id] { picture = platform::ui::decode_bitmap_apart(id); });
    worker.join();
    return picture;
}

wxImage as_drawn(int id) {
    return wxBitmap(platform::ui::load_image("bitmap", id)).ConvertToImage();
}

TEST_F(PredecodeTest, AWorkersPictureIsTheUiThreadsAndServesOnlyItsOwnId) {
    // the sign-in wait's two backgrounds (as the templates name them), the main dialog's,
    // a small key picture
    EXPECT_EQ(platform::ui::dialog_background_bitmap(9364), 9108);
    EXPECT_EQ(platform::ui::dialog_background_bitmap(9365), 9109);
    for (int id : {9108, 9109, 9098, 9500}) {
        SCOPED_TRACE(id);
        const wxImage picture = decoded_on_a_worker(id);
        EXPECT_TRUE(same_pixels(wxBitmap(picture).ConvertToImage(), as_drawn(id)));
        platform::ui::offer_bitmap(id, picture);
        EXPECT_TRUE(same_pixels(platform::ui::load_bitmap(id).ConvertToImage(), as_drawn(id)));
    }
    // offered for one dialog, asked for by another: each gets its own picture
    platform::ui::offer_bitmap(9108, decoded_on_a_worker(9108));
    EXPECT_TRUE(same_pixels(platform::ui::load_bitmap(9109).ConvertToImage(), as_drawn(9109)));
    EXPECT_TRUE(same_pixels(platform::ui::load_bitmap(9108).ConvertToImage(), as_drawn(9108)));
    // a later offer replaces one that nobody took
    platform::ui::offer_bitmap(9108, decoded_on_a_worker(9108));
    platform::ui::offer_bitmap(9109, decoded_on_a_worker(9109));
    EXPECT_TRUE(same_pixels(platform::ui::load_bitmap(9108).ConvertToImage(), as_drawn(9108)));
    EXPECT_TRUE(same_pixels(platform::ui::load_bitmap(9109).ConvertToImage(), as_drawn(9109)));

    // no such bitmap; bytes that are no PNG; a PNG cut after its signature
    static const unsigned char kNoPng[] = {'B', 'M', 0, 0, 0, 0};
    static const unsigned char kCutPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0};
    static const EmbeddedResource kBroken[] = {
        {"bitmap", 4720, kNoPng, sizeof kNoPng, -1, -1, "no_png_4720"},
        {"bitmap", 4721, kCutPng, sizeof kCutPng, -1, -1, "cut_png_4721"},
    };
    static const EmbeddedResourceTable kBrokenTable{kBroken, 2};
    platform::ui::add_resource_table(kBrokenTable);
    for (int id : {4711, 4720, 4721}) {
        SCOPED_TRACE(id);
        const wxImage picture = decoded_on_a_worker(id);
        EXPECT_FALSE(picture.IsOk());
        platform::ui::offer_bitmap(id, picture);
        EXPECT_FALSE(platform::ui::load_bitmap(id).IsOk());
    }
}

} // namespace
