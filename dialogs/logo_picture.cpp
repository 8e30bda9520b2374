/*
 * Checks a logo file in stages before decoding it: file type, byte size, then the dimensions in
 * its header, so an oversized picture is refused before its pixels are allocated. The decoded
 * picture is scaled into a pixel buffer of fixed size and a bitmap is made from it at once. A slot
 * that was never loaded gets its white bitmap on first request.
 */
#include "dialogs/logo_picture.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <system_error>
#include <wx/image.h>

#include "dialogs/picture_header.h"
#include "gateway/gateway.h"

namespace {

// A logo file is a small picture: its bytes and its pixels are capped before decoding.
constexpr std::uintmax_t kLogoFileCap = 4u << 20;
// 16,777,216 pixels, which take 48 MiB once decoded at three bytes each.
constexpr long long kLogoMaxPixels = 4096LL * 4096;

} // namespace

class LogoPicture::Impl {
public:
    // cv::Mat takes rows before columns, hence height first.
    Impl(int width, int height) : buffer(height, width, CV_8UC3, cv::Scalar(255, 255, 255)) {}

    void make_bitmap() {
        wxImage image(buffer.cols, buffer.rows, false);
        unsigned char* out = image.GetData();
        for (int y = 0; y < buffer.rows; ++y) {
            const cv::Vec3b* row = buffer.ptr<cv::Vec3b>(y);
            for (int x = 0; x < buffer.cols; ++x) {
                *out++ = row[x][2]; // OpenCV keeps blue, green, red
                *out++ = row[x][1];
                *out++ = row[x][0];
            }
        }
        bitmap = wxBitmap(image);
    }

    cv::Mat buffer;
    wxBitmap bitmap;
};

LogoPicture::LogoPicture(int width, int height) : impl_(std::make_unique<Impl>(width, height)) {}
LogoPicture::~LogoPicture() = default;
// Moving leaves the source with a null impl_, so a moved-from slot may only be destroyed or
// assigned to.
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
        int width = 0;
        int height = 0;
        // Widened before multiplying: 65535 x 65535 would overflow an int.
        if (!picture_dimensions(bytes, width, height) ||
            static_cast<long long>(width) * height > kLogoMaxPixels) {
            write_log("logo not loaded: " + path + ": no JPEG or PNG picture of a logo's size",
                      kLogError);
            return false;
        }
        // This header borrows the memory of bytes, which must outlive the decode.
        cv::Mat encoded(1, static_cast<int>(bytes.size()), CV_8U, bytes.data());
        cv::Mat picture = cv::imdecode(encoded, cv::IMREAD_COLOR);
        if (picture.empty()) {
            return false;
        }
        cv::Rect roi = cv::Rect(0, 0, picture.cols, picture.rows) &
                       cv::Rect(0, 0, impl_->buffer.cols, impl_->buffer.rows);
        // A view into the buffer, not a copy. Its size and type already match the resize output,
        // so OpenCV writes straight into the buffer. A 300 x 50 picture in a 200 x 100 buffer
        // gives a 200 x 50 region: the width shrinks, the height stays.
        cv::Mat target = impl_->buffer(roi);
        cv::resize(picture, target, roi.size(), 0, 0, cv::INTER_LINEAR);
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
    // Reached when no load has succeeded yet.
    if (!impl_->bitmap.IsOk()) {
        impl_->make_bitmap();
    }
    return impl_->bitmap;
}
