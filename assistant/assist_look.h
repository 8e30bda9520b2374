#pragma once
// The look that every dialog of the assistant shares: the application icon, white
// backgrounds, fonts of "微软雅黑", skinned keys set up one way, and a static text that
// reports clicks.

#include <wx/font.h>

#include "dialogs/dialogs.h"
#include "platform/ui/ui.h"

constexpr int kAssistAppIcon = 128;
// The keys ask for this cursor; the assistant's resources hold none, so the standard
// arrow shows.
constexpr int kAssistKeyCursor = 1009;
constexpr COLORREF kAssistWhite = 0xFFFFFF;

// The Windows RGB macro: a COLORREF of 0x00BBGGRR.
constexpr COLORREF assist_rgb(int r, int g, int b) {
    return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}

// Adds the assistant's templates and artwork to those the window layer serves. Call once
// before the first dialog.
void add_assistant_resources();

// "微软雅黑" at points (whole points).
wxFont assist_font(int points);

// The common set-up of a skinned key: its icon pair (hot and pressed first, then normal), no
// border, the cursor it asks for when with_cursor, backgrounds outside, hot and focused white.
void set_up_assist_key(CSkinButton& key, int hot_icon, int normal_icon, bool with_cursor = true);

// A static text of a template with the notify style: our own small window, since a GTK
// label has none to take clicks. A click is the control's command, as STN_CLICKED is.
class CClickText : public platform::ui::BoundControl {
public:
    ~CClickText() override;
    wxWindow* create_window(wxWindow* parent, const platform::ui::ControlTemplate& control,
                            const wxRect& rect) override;
    void window_destroyed() override { window_ = nullptr; }

private:
    class Window;
    Window* window_ = nullptr;
};
