#include "dialogs/logo_picture.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <system_error>
#include <wx/image.h>
#include <wx/imagjpeg.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "gateway/gateway.h"
#include "platform/ui/ui.h"

namespace {

// A logo file is a small picture: its bytes and its pixels are capped before decoding.
constexpr std::uintmax_t kLogoFileCap = 4u << 20;
constexpr long long kLogoMaxPixels = 4096LL * 4096;

} // namespace

bool decode_logo_picture(std::string_view bytes, wxImage& picture, std::string& why) {
    picture = wxImage();
    int width = 0;
    int height = 0;
    if (!platform::ui::picture_dimensions(bytes, width, height) ||
        static_cast<long long>(width) * height > kLogoMaxPixels) {
        why = "no JPEG or PNG picture of a logo's size";
        return false;
    }
    // The toolkit's own decoders (it loads libjpeg and libpng already), chosen by the
    // signature the header check has read, never by guessing among every registered format.
    const bool png = static_cast<unsigned char>(bytes[0]) == 0x89;
    wxPNGHandler png_handler;
    wxJPEGHandler jpeg_handler;
    wxImageHandler& handler = png ? static_cast<wxImageHandler&>(png_handler) : jpeg_handler;
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxLogNull quiet; // a broken picture is our log line, never a message box of the toolkit's
    wxImage image;
    if (!handler.LoadFile(&image, stream, false) || !image.IsOk() || !image.GetData()) {
        why = png ? "the PNG picture does not decode" : "the JPEG picture does not decode";
        return false;
    }
    if (image.GetWidth() != width || image.GetHeight() != height) {
        why = "the picture's size is not the one its header gave";
        return false;
    }
    picture = image;
    return true;
}

class LogoPicture::Impl {
public:
    // The buffer holds red, green, blue in this order, as wxImage does; the resize treats
    // the channels alike, so the order changes nothing of the fitting.
    Impl(int width, int height) : buffer(height, width, CV_8UC3, cv::Scalar(255, 255, 255)) {}

    void make_bitmap() {
        wxImage image(buffer.cols, buffer.rows, false);
        unsigned char* out = image.GetData();
        for (int y = 0; y < buffer.rows; ++y) {
            const unsigned char* row = buffer.ptr<unsigned char>(y);
            std::copy(row, row + 3 * buffer.cols, out);
            out += 3 * buffer.cols;
        }
        bitmap = wxBitmap(image);
    }

    cv::Mat buffer;
    wxBitmap bitmap;
};

void fit_logo_picture(const wxImage& picture, unsigned char* buffer, int width, int height) {
    cv::Mat target_buffer(height, width, CV_8UC3, buffer);
    // the decoded pixels as they lie, red, green, blue, without a copy
    const cv::Mat source(picture.GetHeight(), picture.GetWidth(), CV_8UC3,
                         const_cast<unsigned char*>(picture.GetData()));
    cv::Rect roi = cv::Rect(0, 0, source.cols, source.rows) & cv::Rect(0, 0, width, height);
    cv::Mat target = target_buffer(roi);
    cv::resize(source, target, roi.size(), 0, 0, cv::INTER_LINEAR);
}

LogoPicture::LogoPicture(int width, int height) : impl_(std::make_unique<Impl>(width, height)) {}
LogoPicture::~LogoPicture() = default;
LogoPicture::LogoPicture(LogoPicture&&) noexcept = default;
LogoPicture& LogoPicture::operator=(LogoPicture&&) noexcept = default;

bool LogoPicture::load(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return false; // a missing logo is common: no log line
    }
    std::uintmax_t file_size = std::filesystem::file_size(path, error);
    if (error || file_size > kLogoFileCap) {
        write_log("logo not loaded: " + path + ": larger than a logo", kLogError);
        return false;
    }
    try {
        std::string bytes(static_cast<size_t>(file_size), '\0');
        std::ifstream in(path, std::ios::binary);
        if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
            return false;
        }
        wxImage picture;
        std::string why;
        if (!decode_logo_picture(bytes, picture, why)) {
            write_log("logo not loaded: " + path + ": " + why, kLogError);
            return false;
        }
        fit_logo_picture(picture, impl_->buffer.data, impl_->buffer.cols, impl_->buffer.rows);
        impl_->make_bitmap();
        return true;
    } catch (const std::exception& e) {
        // a picture the image library refuses (or no memory): the slot stays as it was
        write_log(std::string("logo not loaded: ") + path + ": " + e.what(), kLogError);
        return false;
    }
}

wxSize LogoPicture::size() const {
    return wxSize(impl_->buffer.cols, impl_->buffer.rows);
}

const wxBitmap& LogoPicture::bitmap() const {
    if (!impl_->bitmap.IsOk()) {
        impl_->make_bitmap();
    }
    return impl_->bitmap;
}
