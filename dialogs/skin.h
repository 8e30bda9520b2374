#pragma once
// The common skin of the library's dialogs, told once: a table by dialog id of the window
// icon, the rounded window region, the paint colour and whether the keys show the hand
// cursor, and the steps every skinned dialog takes in its initialisation.

#include <wx/font.h>

#include "platform/ui/ui.h"

class CSkinButton;

struct DialogSkin {
    int dialog_id;
    bool window_icon;   // icon group kSkinWindowIcon as the big and small window icon
    int region_ellipse; // corner ellipse of the window region in pixels, 0 for none
    COLORREF paint;     // the colour painting fills the client area with
    bool hand_cursor;   // the keys show cursor kSkinHandCursor
};

constexpr int kSkinWindowIcon = 8011;
constexpr int kSkinHandCursor = 9010;
constexpr COLORREF kSkinWhite = 0xFFFFFF;

// True once the library's artwork and templates are among the window layer's resources,
// which happens when the library is loaded: a dialog's template is looked up before any of
// its own code runs. The skinned key asks, so that every library window links it in.
bool library_resources_added();

// The skin of a library dialog; for a dialog the table does not hold, the plain skin (id 0:
// no window icon, no region, white paint, the standard arrow over its keys).
const DialogSkin& skin_for(int dialog_id);

// The first steps after the framework's initialisation: window icon and paint colour.
void apply_skin(CDialog& dialog, const DialogSkin& skin);
// The standard set-up of a key: its icon pair, no border, the hand cursor where the skin
// says so, backgrounds (colours 2, 0 and 4) white; caption colours stay the system's.
void set_up_skin_key(CSkinButton& key, int hot_icon, int normal_icon, const DialogSkin& skin);
// What the control-colour handler gives a listed control: its font, its text colour and
// the background colour (and brush) behind its text.
void set_item_look(CDialog& dialog, int id, const wxFont& font, COLORREF text, COLORREF back);
// The last step of the initialisation: the rounded window region, when the skin has one.
void apply_skin_region(CDialog& dialog, const DialogSkin& skin);
