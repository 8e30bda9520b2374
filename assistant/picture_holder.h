#pragma once
// PictureHolder: the downloaded QR-code picture, loaded from its file and drawn.

#include <string>
#include <wx/dc.h>
#include <wx/image.h>

class PictureHolder {
public:
    // Drops the current picture and reads the file; true when it decoded as a picture (JPEG,
    // PNG or BMP; a GIF is refused, its decoder is not safe on bytes from outside). A file that cannot be read or does not decode leaves the holder
    // empty (nothing is drawn) and gives false.
    bool load(const std::string& path);
    // The same for the bytes of a picture file. A picture whose header announces more than
    // kMaxPixels is refused before it is decoded: a QR picture of a megabyte could announce
    // one that no memory holds.
    bool load_bytes(const std::string& bytes);
    static constexpr long long kMaxPixels = 4096LL * 4096;
    int width() const { return image_.IsOk() ? image_.GetWidth() : 0; }
    int height() const { return image_.IsOk() ? image_.GetHeight() : 0; }
    void clear() { image_ = wxImage(); }
    bool loaded() const { return image_.IsOk(); }
    // The whole picture stretched into rect; at its own size when rect is empty.
    void render(wxDC& dc, const wxRect& rect) const;

private:
    wxImage image_;
};
