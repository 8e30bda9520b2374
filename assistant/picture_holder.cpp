#include "assistant/picture_holder.h"

#include <wx/bitmap.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "platform/platform.h"

bool PictureHolder::load(const std::string& path) {
    image_ = wxImage();
    std::string bytes;
    if (!platform::read_file(path, bytes)) {
        return false;
    }
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxLogNull quiet; // an undecodable picture is no error to report: it shows nothing
    wxImage image;
    if (!bytes.empty() && image.LoadFile(stream, wxBITMAP_TYPE_ANY) && image.IsOk()) {
        image_ = image;
    }
    return true;
}

void PictureHolder::render(wxDC& dc, const wxRect& rect) const {
    if (!image_.IsOk()) {
        return;
    }
    if (rect.IsEmpty()) {
        dc.DrawBitmap(wxBitmap(image_), rect.GetPosition(), false);
        return;
    }
    // nearest neighbour keeps the modules of a QR code sharp, so it still scans
    wxImage scaled = image_.Scale(rect.width, rect.height, wxIMAGE_QUALITY_NEAREST);
    dc.DrawBitmap(wxBitmap(scaled), rect.GetPosition(), false);
}
