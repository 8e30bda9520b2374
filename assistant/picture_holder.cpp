#include "assistant/picture_holder.h"

#include <wx/bitmap.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "platform/platform.h"
#include "platform/ui/ui.h"

bool PictureHolder::load(const std::string& path) {
    image_ = wxImage();
    std::string bytes;
    return platform::read_file(path, bytes) && load_bytes(bytes);
}

bool PictureHolder::load_bytes(const std::string& bytes) {
    image_ = wxImage();
    int width = 0;
    int height = 0;
    if (!platform::ui::any_picture_dimensions(bytes, width, height) ||
        static_cast<long long>(width) * height > kMaxPixels) {
        return false; // no picture of a format we decode, or too large for any QR code
    }
    // The format by its signature. A GIF is refused: the toolkit's GIF decoder reads past its
    // buffers on crafted bytes, and a QR picture comes from a server-given address (the wait
    // animation, our own artwork, is the only GIF the programs decode).
    wxBitmapType type = wxBITMAP_TYPE_INVALID;
    if (bytes.compare(0, 2, "BM") == 0) {
        type = wxBITMAP_TYPE_BMP;
    } else if (bytes.compare(0, 4, "\x89PNG") == 0) {
        type = wxBITMAP_TYPE_PNG;
    } else if (bytes.compare(0, 2, "\xff\xd8") == 0) {
        type = wxBITMAP_TYPE_JPEG;
    } else {
        return false;
    }
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxLogNull quiet; // the caller logs a picture that does not decode; no toolkit box
    wxImage image;
    if (!image.LoadFile(stream, type) || !image.IsOk() || image.GetWidth() != width ||
        image.GetHeight() != height) {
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
