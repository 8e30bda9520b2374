// The floor of the start-up benchmark: a bare wxWidgets program that shows one modal dialog
// of the main cashier dialog's size (1024 x 720) and nothing else. The benchmark times it
// from its start to the dialog's map event and ends it there.

#include <wx/app.h>
#include <wx/dialog.h>

namespace {

class BareApp : public wxApp {
public:
    bool OnInit() override {
        wxDialog dialog(nullptr, wxID_ANY, "bare", wxDefaultPosition, wxSize(1024, 720),
                        wxBORDER_NONE);
        dialog.ShowModal();
        return false;
    }
};

} // namespace

wxIMPLEMENT_APP(BareApp);
