#pragma once
// Colours, fonts and texts at the display boundary: the design speaks Windows COLORREF
// values, point fonts by Windows face name and GBK texts; wx speaks wxColour, pixel-sized
// fonts of installed faces and wxString.

#include <cstdint>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/string.h>

#include "platform/platform.h"

// A Windows colour: 0x00BBGGRR.
using COLORREF = std::uint32_t;

namespace platform::ui {

// COLORREF is 0x00BBGGRR.
wxColour colour_from_colorref(std::uint32_t colorref);
std::uint32_t colorref_from_colour(const wxColour& colour);

// Pixel height of a Windows point font at 96 dots per inch, from tenths of a point
// (160 is 16 pt): the design's sizes rest on that screen, whatever this display's DPI is.
int point_font_pixels(int tenths_of_point);

// The installed face for a Windows face name given in GBK: WenQuanYi Zen Hei for the sans
// faces ("微软雅黑", "黑体" and unknown names), AR PL UKai CN for "楷体" and "楷体_GB2312",
// AR PL UMing CN for "宋体".
wxString font_face_for(const CString& windows_face);

// The framework's point-font call: a font of the mapped face whose character height is
// point_font_pixels(tenths_of_point) pixels.
wxFont point_font(int tenths_of_point, const CString& windows_face, bool bold = false);

// GBK <-> the framework's text.
wxString to_wx(const CString& gbk);
CString from_wx(const wxString& text);

} // namespace platform::ui
