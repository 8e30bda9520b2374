/*
 * Sets, reads and colours a pair of radio buttons found by their dialog ids. A missing control is
 * passed over, and one that is no radio button reads as unchecked.
 */
#include "dialogs/radio_keys.h"

#include <wx/radiobut.h>

void check_radio(CDialog& dialog, int first, int second) {
    if (auto* radio = dynamic_cast<wxRadioButton*>(dialog.GetDlgItem(first))) {
        radio->SetValue(true);
    }
    if (auto* radio = dynamic_cast<wxRadioButton*>(dialog.GetDlgItem(second))) {
        radio->SetValue(false);
    }
}

bool radio_checked(const CDialog& dialog, int id) {
    auto* radio = dynamic_cast<wxRadioButton*>(dialog.GetDlgItem(id));
    return radio && radio->GetValue();
}

void colour_radios(CDialog& dialog, int first, int second, COLORREF selected, COLORREF plain) {
    // Goes by the state at the moment of the call, so it has to run again after the selection
    // changes.
    for (int id : {first, second}) {
        if (wxWindow* radio = dialog.GetDlgItem(id)) {
            radio->SetForegroundColour(
                platform::ui::colour_from_colorref(radio_checked(dialog, id) ? selected : plain));
            radio->Refresh();
        }
    }
}
