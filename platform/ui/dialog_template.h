#pragma once
// Dialog templates as data: what a Windows dialog resource holds (control kind, id, style,
// rectangle in dialog units, text, picture id), read from the template files in
// resources/templates/ (the language is described at the top of boxes.dlg).

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform::ui {

// One dialog unit is two pixels in both directions.
constexpr int kPixelsPerDialogUnit = 2;

enum class ControlKind { Static, Picture, Edit, Button, Radio, ListBox, ListView, Custom };

// Control and dialog styles (bit flags).
namespace style {
constexpr unsigned kHidden = 1u << 0; // not WS_VISIBLE
constexpr unsigned kDisabled = 1u << 1;
constexpr unsigned kTabStop = 1u << 2;
constexpr unsigned kGroup = 1u << 3;
constexpr unsigned kBorder = 1u << 4;
constexpr unsigned kCenter = 1u << 5;  // centred text
constexpr unsigned kRight = 1u << 6;   // right-aligned text
constexpr unsigned kVCenter = 1u << 7; // vertically centred text or picture
constexpr unsigned kNotify = 1u << 8;  // a static reports clicks
constexpr unsigned kBlackFrame = 1u << 9;
constexpr unsigned kPassword = 1u << 10;
constexpr unsigned kNumber = 1u << 11; // an edit takes digits only
constexpr unsigned kMultiline = 1u << 12;
constexpr unsigned kReadOnly = 1u << 13;
constexpr unsigned kWantReturn = 1u << 14;
constexpr unsigned kDefault = 1u << 15; // the default push button
// dialog styles
constexpr unsigned kPopup = 1u << 16;
constexpr unsigned kVisible = 1u << 17;
constexpr unsigned kCaption = 1u << 18;
constexpr unsigned kSysMenu = 1u << 19;
constexpr unsigned kMinimizeBox = 1u << 20;
constexpr unsigned kModalFrame = 1u << 21;
} // namespace style

struct ControlTemplate {
    ControlKind kind = ControlKind::Static;
    int id = -1;
    int x = 0, y = 0, width = 0, height = 0; // dialog units
    unsigned style = 0;
    CString text;   // GBK
    int bitmap = 0; // picture id, 0 for none
    bool has(unsigned flag) const { return (style & flag) != 0; }
};

struct DialogTemplate {
    int id = 0;
    int width = 0, height = 0; // dialog units
    unsigned style = 0;
    CString font_face; // GBK face name of the template font
    int font_points = 0;
    CString caption;                       // GBK
    std::vector<ControlTemplate> controls; // in template order (tab and creation order)
    bool has(unsigned flag) const { return (style & flag) != 0; }
    const ControlTemplate* control(int control_id) const;
};

// Reads every dialog of a template text (UTF-8). On an error nothing is added to out and
// error says where ("line 12: ...").
bool parse_dialog_templates(std::string_view text, std::vector<DialogTemplate>& out,
                            std::string& error);

// Templates known to the program: those of the resource tables (read on first use) and
// those added here (the tests' own dialogs). The later of two equal ids wins. An added text
// that does not parse adds nothing and returns false with the reason.
bool add_dialog_templates(std::string_view text, std::string& error);
// The template of a dialog, or null (error says why: unknown id, or a resource file that
// does not parse).
const DialogTemplate* find_dialog_template(int id, std::string& error);

} // namespace platform::ui
