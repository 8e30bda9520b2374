#pragma once
// PictureHolder: the downloaded QR-code picture, loaded from its file and drawn.

#include <string>
#include <wx/dc.h>
#include <wx/image.h>

class PictureHolder {
public:
    // Drops the current picture and reads the file; true when it decoded as a picture (JPEG,
    // PNG, GIF or BMP). A file that cannot be read or does not decode leaves the holder
    // empty (nothing is drawn) and gives false.
    bool load(const std::string& path);
    void clear() { image_ = wxImage(); }
    bool loaded() const { return image_.IsOk(); }
    // The whole picture stretched into rect; at its own size when rect is empty.
    void render(wxDC& dc, const wxRect& rect) const;

private:
    wxImage image_;
};
