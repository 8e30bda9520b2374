#pragma once
// The radio buttons of the payment dialogs' two modes, as the framework's dialog functions
// (CheckRadioButton, IsDlgButtonChecked) reach them, and the text colour that marks the
// selected one.

#include "platform/ui/ui.h"

// Selects first (and so clears second).
void check_radio(CDialog& dialog, int first, int second);
bool radio_checked(const CDialog& dialog, int id);
// The selected radio's text in selected, the other's in plain.
void colour_radios(CDialog& dialog, int first, int second, COLORREF selected, COLORREF plain);
