#include "dialogs/logo_picture.h"

#include <filesystem>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <system_error>
#include <wx/image.h>

#include "gateway/gateway.h"

class LogoPicture::Impl {
public:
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
LogoPicture::LogoPicture(LogoPicture&&) noexcept = default;
LogoPicture& LogoPicture::operator=(LogoPicture&&) noexcept = default;

bool LogoPicture::load(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return false; // not logged by the image library either: a missing logo is common
    }
    try {
        cv::Mat picture = cv::imread(path, cv::IMREAD_COLOR);
        if (picture.empty()) {
            return false;
        }
        cv::Rect roi = cv::Rect(0, 0, picture.cols, picture.rows) &
                       cv::Rect(0, 0, impl_->buffer.cols, impl_->buffer.rows);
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
    if (!impl_->bitmap.IsOk()) {
        impl_->make_bitmap();
    }
    return impl_->bitmap;
}
