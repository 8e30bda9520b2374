#include "dialogs/logo_picture.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>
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
// 16,777,216 pixels, which take 48 MiB once decoded at three bytes each.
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
    Impl(int width, int height)
        : width(width), height(height),
          buffer(static_cast<size_t>(width) * height * 3, static_cast<unsigned char>(255)) {}

    void make_bitmap() {
        wxImage image(width, height, false);
        std::memcpy(image.GetData(), buffer.data(), buffer.size());
        bitmap = wxBitmap(image);
    }

    int width;
    int height;
    // red, green, blue in this order, as wxImage holds them; rows without gaps
    std::vector<unsigned char> buffer;
    wxBitmap bitmap;
};

namespace {

// The fitting reproduces, to the byte, the linear resize of 8-bit pictures that the logos
// were fitted with before (OpenCV's): 11-bit fixed-point weights, a horizontal pass into
// 32-bit sums, a vertical pass with the rounding of its 16-bit arithmetic, and a 2 x 2
// average where the picture is exactly twice the target's size. Only shrinking (or keeping)
// occurs: the target is the picture's size clipped to the slot.
constexpr int kWeightBits = 11;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr int kChannels = 3;

short fixed_weight(float weight) {
    return static_cast<short>(std::lrintf(weight * kWeightOne)); // rounding half to even
}

// The source index and weight pair of every target index along one axis. At the far edge
// of the horizontal axis the weight goes wholly to the last pixel; the vertical axis keeps
// its weights and repeats the last row instead.
void axis_weights(int source, int target, bool horizontal, std::vector<int>& index,
                  std::vector<short>& weights) {
    const double scale = 1.0 / (static_cast<double>(target) / source);
    index.resize(target);
    weights.resize(2 * static_cast<size_t>(target));
    for (int d = 0; d < target; ++d) {
        float f = static_cast<float>((d + 0.5) * scale - 0.5);
        int s = static_cast<int>(std::floor(f));
        f -= static_cast<float>(s);
        if (s < 0) {
            s = 0;
            f = 0.f;
        }
        if (horizontal && s >= source - 1) {
            s = source - 1;
            f = 0.f;
        }
        index[d] = s;
        weights[2 * d] = fixed_weight(1.f - f);
        weights[2 * d + 1] = fixed_weight(f);
    }
}

bool exactly_half(int source, int target) {
    const double scale = 1.0 / (static_cast<double>(target) / source);
    return std::lrint(scale) == 2 && std::abs(scale - 2.0) < DBL_EPSILON;
}

void fit_by_averaging(const unsigned char* source, int source_stride, unsigned char* target,
                      int target_stride, int width, int height) {
    for (int y = 0; y < height; ++y) {
        const unsigned char* top = source + static_cast<size_t>(2 * y) * source_stride;
        const unsigned char* bottom = top + source_stride;
        unsigned char* out = target + static_cast<size_t>(y) * target_stride;
        for (int x = 0; x < width * kChannels; ++x) {
            const int i = (x / kChannels) * 2 * kChannels + x % kChannels;
            out[x] = static_cast<unsigned char>(
                (top[i] + top[i + kChannels] + bottom[i] + bottom[i + kChannels] + 2) >> 2);
        }
    }
}

// One row of horizontal sums (weights times pixels, 2^11 times the value).
void horizontal_row(const unsigned char* row, int source_width, const std::vector<int>& index,
                    const std::vector<short>& weights, int* sums) {
    const int width = static_cast<int>(index.size());
    for (int d = 0; d < width; ++d) {
        const int s = index[d];
        const int next = std::min(s + 1, source_width - 1);
        for (int c = 0; c < kChannels; ++c) {
            sums[d * kChannels + c] = row[s * kChannels + c] * weights[2 * d] +
                                      row[next * kChannels + c] * weights[2 * d + 1];
        }
    }
}

// Blends two rows of sums as the old code did, in its vector lanes and its scalar tail alike:
// sums cut to 16 bits (shifted by 4), the high halves of the 16-bit products, a rounding
// shift by 2. (Not the exact rounding of the sum: a pixel may differ by one from it.)
void vertical_row(const int* upper, const int* lower, short w0, short w1, int count,
                  unsigned char* out) {
    for (int x = 0; x < count; ++x) {
        const int sum = ((w0 * (upper[x] >> 4)) >> 16) + ((w1 * (lower[x] >> 4)) >> 16);
        out[x] = static_cast<unsigned char>(std::clamp((sum + 2) >> 2, 0, 255));
    }
}

} // namespace

void fit_logo_picture(const wxImage& picture, unsigned char* buffer, int width, int height) {
    const int source_width = picture.GetWidth();
    const int source_height = picture.GetHeight();
    const unsigned char* source = picture.GetData();
    const int source_stride = source_width * kChannels;
    const int stride = width * kChannels;
    // the region (0, 0, picture size) clipped to the buffer
    const int target_width = std::min(source_width, width);
    const int target_height = std::min(source_height, height);
    if (target_width <= 0 || target_height <= 0 || source == nullptr) {
        return;
    }
    if (target_width == source_width && target_height == source_height) {
        for (int y = 0; y < target_height; ++y) {
            std::memcpy(buffer + static_cast<size_t>(y) * stride,
                        source + static_cast<size_t>(y) * source_stride,
                        static_cast<size_t>(source_stride));
        }
        return;
    }
    if (exactly_half(source_width, target_width) && exactly_half(source_height, target_height)) {
        fit_by_averaging(source, source_stride, buffer, stride, target_width, target_height);
        return;
    }
    std::vector<int> columns;
    std::vector<short> column_weights;
    std::vector<int> rows;
    std::vector<short> row_weights;
    axis_weights(source_width, target_width, true, columns, column_weights);
    axis_weights(source_height, target_height, false, rows, row_weights);
    const int count = target_width * kChannels;
    std::vector<int> upper(count);
    std::vector<int> lower(count);
    for (int y = 0; y < target_height; ++y) {
        const int first = std::min(rows[y], source_height - 1);
        const int second = std::min(rows[y] + 1, source_height - 1);
        horizontal_row(source + static_cast<size_t>(first) * source_stride, source_width,
                       columns, column_weights, upper.data());
        horizontal_row(source + static_cast<size_t>(second) * source_stride, source_width,
                       columns, column_weights, lower.data());
        vertical_row(upper.data(), lower.data(), row_weights[2 * y], row_weights[2 * y + 1],
                     count, buffer + static_cast<size_t>(y) * stride);
    }
}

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
        wxImage picture;
        std::string why;
        if (!decode_logo_picture(bytes, picture, why)) {
            write_log("logo not loaded: " + path + ": " + why, kLogError);
            return false;
        }
        fit_logo_picture(picture, impl_->buffer.data(), impl_->width, impl_->height);
        impl_->make_bitmap();
        return true;
    } catch (const std::exception& e) {
        // a picture the image library refuses (or no memory): the slot stays as it was
        write_log(std::string("logo not loaded: ") + path + ": " + e.what(), kLogError);
        return false;
    }
}

wxSize LogoPicture::size() const {
    return wxSize(impl_->width, impl_->height);
}

const wxBitmap& LogoPicture::bitmap() const {
    // Reached when no load has succeeded yet.
    if (!impl_->bitmap.IsOk()) {
        impl_->make_bitmap();
    }
    return impl_->bitmap;
}
