/*
 * Turns picture bytes into bitmaps and shows them through one off-screen picture. Loading fills
 * either a list of frames or a single still, drawing composes onto the off-screen picture, and the
 * window's paint handler only copies that to the screen. A load has to succeed before draw does
 * anything; draw then renders the current frame and starts the timer, and each tick undoes the
 * frame on show, steps on and renders the next.
 */
#include "dialogs/gif_ctrl.h"

#include "dialogs/skin.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/settings.h>

#include "platform/ui/ui.h"
#include "resources/resources.h"

namespace {

constexpr unsigned kShortestDelayHundredths = 5;
constexpr unsigned kDefaultFrameMs = 100;

wxImage decode(const std::uint8_t* data, std::size_t size, wxBitmapType type) {
    wxLogNull quiet; // a picture that does not decode is an answer, not a message
    wxMemoryInputStream stream(data, size);
    wxImage image;
    if (!image.LoadFile(stream, type)) {
        return wxImage();
    }
    return image;
}

} // namespace

// The control's window: copies the memory picture to the screen.
class CGifCtrl::Window : public wxWindow {
public:
    Window(CGifCtrl& owner, wxWindow* parent, int id, const wxRect& rect)
        : wxWindow(parent, id, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE),
          owner_(owner) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            // The paint DC is made even when there is no picture, because wxWidgets requires every
            // paint handler to create one.
            wxPaintDC dc(this);
            if (owner_.mem_bitmap_.IsOk()) {
                dc.DrawBitmap(owner_.mem_bitmap_, 0, 0, false);
            }
        });
    }
    bool AcceptsFocus() const override { return false; }

private:
    CGifCtrl& owner_;
};

CGifCtrl::CGifCtrl() : timer_([this] { tick(); }) {}

CGifCtrl::~CGifCtrl() {
    unload();
}

wxWindow* CGifCtrl::create_window(wxWindow* parent, const platform::ui::ControlTemplate& control,
                                  const wxRect& rect) {
    window_ = new Window(*this, parent, control.id > 0 ? control.id : wxID_ANY, rect);
    return window_;
}

void CGifCtrl::window_destroyed() {
    // Only the timer and the window pointer go here. The loaded pictures stay until unload, and
    // refresh does nothing while the pointer is null.
    stop();
    window_ = nullptr;
}

int CGifCtrl::load_resource(int id, const char* type) {
    (void)library_resources_added(); // the library's pictures are among the resources
    std::string kind(type ? type : "");
    // The unsigned char parameter keeps bytes above 0x7F from reaching tolower as negative values,
    // which would be undefined.
    std::transform(kind.begin(), kind.end(), kind.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::vector<const EmbeddedResource*> found = platform::ui::find_resources(kind, id);
    if (found.empty() || !found.front()->data) {
        return 0;
    }
    return load(found.front()->data, found.front()->size);
}

int CGifCtrl::load(const std::uint8_t* data, std::size_t size) {
    unload();
    const int loaded = load_picture(data, size);
    if (!loaded) {
        unload(); // nothing half-loaded stays
    }
    return loaded;
}

// Can return 0 with members already set, such as is_gif_ and the size of a GIF without frames.
// load clears them again, so call this through load only.
int CGifCtrl::load_picture(const std::uint8_t* data, std::size_t size) {
    GifBlocks blocks(data, size);
    if (!blocks.is_gif()) {
        wxImage image = decode(data, size, wxBITMAP_TYPE_ANY);
        if (!image.IsOk()) {
            return 0;
        }
        still_ = wxBitmap(image);
        width_ = image.GetWidth();
        height_ = image.GetHeight();
        return prepare_memory_picture() ? 1 : 0;
    }
    is_gif_ = true;
    width_ = blocks.width();
    height_ = blocks.height();
    const int count = blocks.count_frames();
    if (count == 0) {
        return 0;
    }
    if (count == 1) {
        wxImage image = decode(data, size, wxBITMAP_TYPE_GIF);
        if (!image.IsOk()) {
            return 0;
        }
        still_ = wxBitmap(image);
        return prepare_memory_picture() ? 1 : 0;
    }
    // Each split frame decodes as a GIF of its own; its offset, delay and disposal are kept beside
    // the bitmap because drawing and timing need them later.
    for (const GifFrame& split : blocks.extract_frames()) {
        wxImage image = decode(split.data.data(), split.data.size(), wxBITMAP_TYPE_GIF);
        if (!image.IsOk()) {
            continue; // a frame the loader refuses is dropped
        }
        frames_.push_back(Frame{wxBitmap(image), split.left, split.top, split.delay,
                                split.disposal});
    }
    if (frames_.empty()) {
        return 0;
    }
    return prepare_memory_picture() ? 1 : 0;
}

// initialised_ is set last, so draw stays idle unless the size, the bitmap and the background all
// worked out. The background starts as the system's button face on each load, so a colour of the
// caller's own has to be set after loading.
bool CGifCtrl::prepare_memory_picture() {
    if (width_ <= 0 || height_ <= 0) {
        return false;
    }
    mem_bitmap_ = wxBitmap(width_, height_, 24);
    if (!mem_bitmap_.IsOk()) {
        return false;
    }
    if (window_) {
        window_->SetSize(width_, height_); // keeps its place
    }
    bk_color_ = platform::ui::colorref_from_colour(
        wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    fill(wxRect(0, 0, width_, height_));
    initialised_ = true;
    return true;
}

void CGifCtrl::fill(const wxRect& rect) {
    if (!mem_bitmap_.IsOk()) {
        return;
    }
    wxMemoryDC dc(mem_bitmap_);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(platform::ui::colour_from_colorref(bk_color_)));
    dc.DrawRectangle(rect);
}

void CGifCtrl::set_bk_color(COLORREF colour) {
    if (!mem_bitmap_.IsOk()) {
        return;
    }
    bk_color_ = colour;
    fill(wxRect(0, 0, width_, height_));
    refresh();
}

int CGifCtrl::draw() {
    if (!initialised_) {
        return 0;
    }
    if (is_gif_ && frames_.size() > 1) {
        // Undoing the current frame first lets draw be called again in mid-animation: with
        // disposal 3, render_frame would otherwise save pixels that already contain the frame.
        dispose_frame();
        render_frame();
        timer_.start(frame_interval());
        return 0;
    }
    if (!still_.IsOk()) {
        return 0;
    }
    {
        // The inner block ends the memory DC, which releases the bitmap before the window is asked
        // to repaint from it.
        wxMemoryDC dc(mem_bitmap_);
        dc.DrawBitmap(still_, 0, 0, true);
    }
    refresh();
    return 1;
}

unsigned CGifCtrl::frame_interval() const {
    if (frames_.empty()) {
        return kDefaultFrameMs;
    }
    // The delay is in hundredths of a second: 5 gives 50 ms and 12 gives 120 ms, while 4, 0 and
    // the -1 of a frame without a delay all give 100 ms.
    const int delay = frames_[static_cast<size_t>(current_frame_)].delay;
    if (delay < 0 || static_cast<unsigned>(delay) < kShortestDelayHundredths) {
        return kDefaultFrameMs;
    }
    return static_cast<unsigned>(delay) * 10;
}

void CGifCtrl::render_frame() {
    const Frame& frame = frames_[static_cast<size_t>(current_frame_)];
    wxMemoryDC dc(mem_bitmap_);
    // The pixels under the frame must be saved before it is drawn. The rectangle is clipped
    // because GetSubBitmap needs one inside the bitmap: a frame 50 wide at left 80 of a picture
    // 100 wide saves 20 columns.
    if (frame.disposal == 3) {
        saved_rect_ = wxRect(frame.left, frame.top, frame.picture.GetWidth(),
                             frame.picture.GetHeight())
                          .Intersect(wxRect(0, 0, width_, height_));
        saved_ = saved_rect_.IsEmpty() ? wxBitmap() : mem_bitmap_.GetSubBitmap(saved_rect_);
    }
    dc.DrawBitmap(frame.picture, frame.left, frame.top, true);
    dc.SelectObject(wxNullBitmap);
    refresh();
}

void CGifCtrl::dispose_frame() {
    const Frame& frame = frames_[static_cast<size_t>(current_frame_)];
    // With other disposal values the frame stays, and the next one is drawn over it. The saved
    // pixels are dropped once put back, so they cannot be restored a second time.
    if (frame.disposal == 2) {
        fill(wxRect(frame.left, frame.top, frame.picture.GetWidth(), frame.picture.GetHeight()));
    } else if (frame.disposal == 3 && saved_.IsOk()) {
        wxMemoryDC dc(mem_bitmap_);
        dc.DrawBitmap(saved_, saved_rect_.GetPosition(), false);
        saved_ = wxBitmap();
    }
}

void CGifCtrl::tick() {
    if (frames_.size() < 2) {
        stop();
        return;
    }
    // Disposal concerns the frame still on show, so it has to run before the index moves.
    dispose_frame();
    ++current_frame_;
    // With three frames, the third tick after draw takes the index from 2 back to 0. Without the
    // full clear, pixels left by the last round would show through the new one.
    if (current_frame_ >= static_cast<int>(frames_.size())) {
        current_frame_ = 0;
        fill(wxRect(0, 0, width_, height_));
    }
    render_frame();
    // The timer is restarted only when the new frame needs another interval, say 50 ms after 100;
    // frames of equal length leave it running.
    if (timer_.interval() != frame_interval()) {
        timer_.start(frame_interval());
    }
}

void CGifCtrl::stop() {
    timer_.stop();
}

void CGifCtrl::unload() {
    stop();
    frames_.clear();
    still_ = wxBitmap();
    mem_bitmap_ = wxBitmap();
    saved_ = wxBitmap();
    width_ = height_ = 0;
    current_frame_ = 0;
    bk_color_ = 0xFFFFFF;
    is_gif_ = false;
    initialised_ = false;
}

void CGifCtrl::refresh() {
    if (window_) {
        window_->Refresh(false);
    }
}
