#include "platform/ui/look.h"

#include "platform/platform.h"
#include "platform/ui/framework.h"

namespace platform::ui {
namespace {

// GBK bytes of the Windows face names the design uses.
const char kSimSun[] = "\xcb\xce\xcc\xe5";             // 宋体
const char kKaiTi[] = "\xbf\xac\xcc\xe5";              // 楷体
const char kKaiTiGb2312[] = "\xbf\xac\xcc\xe5_GB2312"; // 楷体_GB2312

} // namespace

wxColour colour_from_colorref(std::uint32_t colorref) {
    return wxColour(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

std::uint32_t colorref_from_colour(const wxColour& colour) {
    return static_cast<std::uint32_t>(colour.Red()) |
           (static_cast<std::uint32_t>(colour.Green()) << 8) |
           (static_cast<std::uint32_t>(colour.Blue()) << 16);
}

int point_font_pixels(int tenths_of_point) {
    // MulDiv(tenths, 96, 720), rounded half away from zero as MulDiv rounds.
    long long product = static_cast<long long>(tenths_of_point) * 96;
    long long rounded = product >= 0 ? (product + 360) / 720 : (product - 360) / 720;
    return static_cast<int>(rounded);
}

wxString font_face_for(const CString& windows_face) {
    if (windows_face == kSimSun) {
        return "AR PL UMing CN";
    }
    if (windows_face == kKaiTi || windows_face == kKaiTiGb2312) {
        return "AR PL UKai CN";
    }
    return "WenQuanYi Zen Hei";
}

wxFont point_font(int tenths_of_point, const CString& windows_face, bool bold) {
    int pixels = point_font_pixels(tenths_of_point);
    if (pixels < 1) {
        pixels = 1;
    }
    // wx's pixel sizes are line heights, while Windows sizes the character itself; the
    // point size at the resolution GTK renders fonts with gives that character height
    wxFont font(wxFontInfo().FaceName(font_face_for(windows_face)).Bold(bold));
    font.SetFractionalPointSize(pixels * 72.0 / font_resolution());
    return font;
}

wxString to_wx(const CString& gbk) {
    return wxString::FromUTF8(platform::gbk_to_utf8_text(gbk.str()));
}

CString from_wx(const wxString& text) {
    wxScopedCharBuffer utf8 = text.ToUTF8();
    return CString(platform::utf8_to_gbk_text(std::string_view(utf8.data(), utf8.length())));
}

} // namespace platform::ui
