#pragma once
// A logo slot of the main cashier dialog: a picture buffer of fixed size (8-bit, three
// channels) into which a gateway's logo file is loaded and fitted once, and the bitmap that
// every repaint draws from it. The buffer starts white, so a slot whose file is missing,
// unreadable or smaller than the buffer never shows undefined pixels.

#include <memory>
#include <string>
#include <string_view>
#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

// The bytes of a logo file decoded as the colour picture the slot shows: a JPEG or PNG (by
// its signature) of at most 4096 x 4096 pixels by its header, checked before anything is
// decoded, decoded by the toolkit's decoder of that format (an alpha channel is left out).
// False with why, and picture empty, for anything else. Needs no running framework.
bool decode_logo_picture(std::string_view bytes, wxImage& picture, std::string& why);

// Fits a decoded picture into a slot's buffer of width x height pixels (red, green, blue,
// rows without gaps) as LogoPicture::load describes.
void fit_logo_picture(const wxImage& picture, unsigned char* buffer, int width, int height);

class LogoPicture {
public:
    LogoPicture(int width, int height);
    ~LogoPicture();
    LogoPicture(LogoPicture&&) noexcept;
    LogoPicture& operator=(LogoPicture&&) noexcept;

    // Loads the file as a colour picture and fits it into the buffer: the region of
    // interest (0, 0, picture size) clipped to the buffer, the picture resized into it with
    // linear interpolation. A picture at least the buffer's size is scaled to fill it, a
    // smaller one lies at its own size in the top-left corner, one larger in one direction
    // only is scaled in that direction. False (buffer unchanged, a log line for a file that is
    // there) when the file cannot be loaded as a picture, is no JPEG or PNG, or is larger than
    // a logo: over 4 MiB, or over 4096 x 4096 pixels by its header, checked before decoding.
    bool load(const std::string& path);

    wxSize size() const;
    // The buffer as a bitmap, made after each load (call with the framework running).
    const wxBitmap& bitmap() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};
