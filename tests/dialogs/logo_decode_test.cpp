// The logos decode and fit as OpenCV's own picture codecs made them: the toolkit's JPEG and
// PNG decoders (which the library uses, so that OpenCV's codecs never load) give the very
// pixels OpenCV's imdecode gave, for every kind of picture a gateway may send, at both slot
// sizes; and what is no logo picture is refused with a reason.

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dialogs/logo_picture.h"

namespace {

// A picture with smooth gradients and sharp edges, so every interpolation step shows.
cv::Mat test_picture(int width, int height, int channels, int depth = CV_8U) {
    cv::Mat picture(height, width, CV_MAKETYPE(depth, channels));
    const double top = depth == CV_16U ? 65535.0 : 255.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                double v = ((x * (c + 1) * 37 + y * (3 - c % 3) * 23) % 256) / 255.0;
                if ((x / 7 + y / 5) % 3 == 0) {
                    v = 1.0 - v;
                }
                if (c == 3) {
                    v = (x + y) % 4 == 0 ? 0.0 : v; // fully transparent pixels too
                }
                if (depth == CV_16U) {
                    picture.ptr<unsigned short>(y)[x * channels + c] =
                        static_cast<unsigned short>(v * top);
                } else {
                    picture.ptr<unsigned char>(y)[x * channels + c] =
                        static_cast<unsigned char>(v * top);
                }
            }
        }
    }
    return picture;
}

std::string encode(const cv::Mat& picture, const std::string& extension,
                   const std::vector<int>& parameters = {}) {
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(cv::imencode(extension, picture, bytes, parameters));
    return std::string(bytes.begin(), bytes.end());
}

// OpenCV's way, as the library fitted logos before: imdecode to three channels, the region
// (0, 0, picture size) clipped to the white buffer, a linear resize into it.
std::vector<unsigned char> fitted_by_opencv(const std::string& bytes, int width, int height) {
    cv::Mat buffer(height, width, CV_8UC3, cv::Scalar(255, 255, 255));
    cv::Mat encoded(1, static_cast<int>(bytes.size()), CV_8U,
                    const_cast<char*>(bytes.data()));
    cv::Mat picture = cv::imdecode(encoded, cv::IMREAD_COLOR);
    EXPECT_FALSE(picture.empty());
    cv::Rect roi = cv::Rect(0, 0, picture.cols, picture.rows) & cv::Rect(0, 0, width, height);
    cv::Mat target = buffer(roi);
    cv::resize(picture, target, roi.size(), 0, 0, cv::INTER_LINEAR);
    cv::cvtColor(buffer, buffer, cv::COLOR_BGR2RGB);
    return std::vector<unsigned char>(buffer.data, buffer.data + buffer.total() * 3);
}

std::vector<unsigned char> fitted_by_the_library(const std::string& bytes, int width,
                                                 int height) {
    std::vector<unsigned char> buffer(static_cast<size_t>(width) * height * 3, 255);
    wxImage picture;
    std::string why;
    EXPECT_TRUE(decode_logo_picture(bytes, picture, why)) << why;
    if (picture.IsOk()) {
        fit_logo_picture(picture, buffer.data(), width, height);
    }
    return buffer;
}

struct PictureRow {
    const char* name;
    std::string bytes;
};

TEST(LogoDecode, EveryKindOfLogoFitsAsOpenCvFittedIt) {
    std::vector<PictureRow> rows;
    for (const cv::Size& size : {cv::Size(200, 200), cv::Size(40, 40), cv::Size(56, 64),
                                 cv::Size(100, 30), cv::Size(30, 100), cv::Size(57, 13)}) {
        const cv::Mat colour = test_picture(size.width, size.height, 3);
        rows.push_back({"baseline JPEG", encode(colour, ".jpg", {cv::IMWRITE_JPEG_QUALITY, 90})});
        rows.push_back({"progressive JPEG",
                        encode(colour, ".jpg", {cv::IMWRITE_JPEG_PROGRESSIVE, 1})});
        rows.push_back({"4:2:0 JPEG of low quality",
                        encode(colour, ".jpg", {cv::IMWRITE_JPEG_QUALITY, 30})});
        rows.push_back({"grey JPEG", encode(test_picture(size.width, size.height, 1), ".jpg")});
        rows.push_back({"colour PNG", encode(colour, ".png")});
        rows.push_back({"PNG with alpha", encode(test_picture(size.width, size.height, 4), ".png")});
        rows.push_back({"grey PNG", encode(test_picture(size.width, size.height, 1), ".png")});
        rows.push_back({"16-bit PNG",
                        encode(test_picture(size.width, size.height, 3, CV_16U), ".png")});
        rows.push_back({"PNG with a bit depth of 1",
                        encode(test_picture(size.width, size.height, 1) > 128, ".png",
                               {cv::IMWRITE_PNG_BILEVEL, 1})});
    }
    for (const PictureRow& row : rows) {
        SCOPED_TRACE(row.name);
        for (const cv::Size& slot : {cv::Size(56, 64), cv::Size(32, 40)}) {
            EXPECT_EQ(fitted_by_the_library(row.bytes, slot.width, slot.height),
                      fitted_by_opencv(row.bytes, slot.width, slot.height))
                << slot.width << " x " << slot.height;
        }
    }
}

// The fitting alone, over many picture and slot sizes: every shrink in one or both
// directions, exactly half, integer factors, one pixel wide or high, noise and the gradients.
TEST(LogoDecode, TheFittingIsOpenCvsLinearResizeToTheByteAtAnySize) {
    std::mt19937 random(25);
    std::vector<std::pair<cv::Size, cv::Size>> cases; // picture, slot
    for (const cv::Size& slot : {cv::Size(56, 64), cv::Size(32, 40)}) {
        for (int factor = 1; factor <= 5; ++factor) {
            cases.push_back({cv::Size(slot.width * factor, slot.height * factor), slot});
            cases.push_back({cv::Size(slot.width * factor, slot.height), slot});
            cases.push_back({cv::Size(slot.width, slot.height * factor), slot});
            cases.push_back({cv::Size(slot.width * factor + 1, slot.height * factor - 1), slot});
        }
        cases.push_back({cv::Size(1, 1), slot});
        cases.push_back({cv::Size(1, 300), slot});
        cases.push_back({cv::Size(300, 1), slot});
        cases.push_back({cv::Size(4096, 3), slot});
    }
    for (int i = 0; i < 400; ++i) {
        const cv::Size slot = i % 2 == 0 ? cv::Size(56, 64) : cv::Size(32, 40);
        cases.push_back({cv::Size(1 + static_cast<int>(random() % 400),
                                  1 + static_cast<int>(random() % 400)), slot});
    }
    for (int i = 0; i < 100; ++i) { // other slot sizes, so every vector lane count occurs
        cases.push_back({cv::Size(1 + static_cast<int>(random() % 300),
                                  1 + static_cast<int>(random() % 300)),
                         cv::Size(1 + static_cast<int>(random() % 120),
                                  1 + static_cast<int>(random() % 120))});
    }
    int index = 0;
    for (const auto& [size, slot] : cases) {
        cv::Mat picture = test_picture(size.width, size.height, 3);
        if (index++ % 2 == 1) { // and noise, where rounding differences show most
            cv::randu(picture, 0, 256);
        }
        wxImage image(size.width, size.height, false);
        std::memcpy(image.GetData(), picture.data, picture.total() * 3);
        std::vector<unsigned char> ours(static_cast<size_t>(slot.area()) * 3, 255);
        fit_logo_picture(image, ours.data(), slot.width, slot.height);

        cv::Mat buffer(slot, CV_8UC3, cv::Scalar(255, 255, 255));
        cv::Rect roi = cv::Rect(0, 0, size.width, size.height) & cv::Rect(cv::Point(), slot);
        cv::Mat target = buffer(roi);
        cv::resize(picture, target, roi.size(), 0, 0, cv::INTER_LINEAR);
        ASSERT_EQ(ours, std::vector<unsigned char>(buffer.data, buffer.data + buffer.total() * 3))
            << size.width << " x " << size.height << " into " << slot.width << " x "
            << slot.height;
    }
}

TEST(LogoDecode, WhatIsNoLogoPictureIsRefusedWithAReason) {
    const std::string jpeg = encode(test_picture(40, 40, 3), ".jpg");
    const std::string png = encode(test_picture(40, 40, 3), ".png");
    std::string bomb = png;
    bomb[16] = bomb[20] = 0x7F; // the header announces 2^31 x 2^31 pixels
    std::string resized = png;
    resized[19] = 41; // the header says 41 pixels wide, the data hold rows of 40
    const PictureRow rows[] = {
        {"empty", ""},
        {"text", "these bytes are no picture"},
        {"a GIF", "GIF89a\x01\x00\x01\x00\x00\x00\x00;"},
        {"a BMP", std::string("BM") + std::string(60, '\0')},
        {"a PNG cut after its header", png.substr(0, 40)},
        {"a PNG announcing too many pixels", bomb},
        {"a PNG whose header lies about its width", resized},
    };
    for (const PictureRow& row : rows) {
        SCOPED_TRACE(row.name);
        wxImage picture;
        std::string why;
        EXPECT_FALSE(decode_logo_picture(row.bytes, picture, why));
        EXPECT_FALSE(why.empty());
        EXPECT_FALSE(picture.IsOk());
    }
}

} // namespace
