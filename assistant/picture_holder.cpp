#include "assistant/picture_holder.h"

#include <wx/bitmap.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "platform/platform.h"

bool PictureHolder::load(const std::string& path) {
    image_ = wxImage();
    std::string bytes;
    if (!platform::read_file(path, bytes) || bytes.empty()) {
        return false;
    }
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxLogNull quiet; // the caller logs a picture that does not decode; no toolkit box
    wxImage image;
    // by its signature, among the decoders the window layer registered for every format
    // the programs read (JPEG, PNG, GIF, BMP)
    if (!image.LoadFile(stream, wxBITMAP_TYPE_ANY) || !image.IsOk()) {
        return false;
    }
    image_ = image;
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
