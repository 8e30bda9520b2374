#pragma once
// CGifCtrl: the picture control that plays an animated GIF (split into single-frame
// pictures, each shown for its delay with its disposal) or shows one still picture. GTK
// draws only on the UI thread, so the frames are stepped by a UI timer rather than a
// drawing thread of their own; the frame rules are those of the drawing thread: a delay
// below 5 hundredths (or none) shows a frame for 100 ms, disposal 2 clears its rectangle to
// the background colour, 3 restores what was under it, and after the last frame the whole
// picture is cleared and the animation starts again.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>
#include <wx/bitmap.h>

#include "dialogs/gif_frames.h"
#include "platform/ui/ui.h"

class CGifCtrl : public platform::ui::BoundControl {
public:
    CGifCtrl();
    ~CGifCtrl() override;

    // The library's resource id of the given type ("GIF"); 0 when it is missing, else load's
    // result.
    int load_resource(int id, const char* type);
    // 1 when a picture is ready to be drawn: a GIF of more than one frame as an animation,
    // a GIF of one frame or any other picture the loader reads as a still; else 0.
    int load(const std::uint8_t* data, std::size_t size);
    // Starts the animation (0) or renders the still picture once (1 when rendered); 0 before
    // a successful load.
    int draw();
    void stop();
    // Stores the colour and clears the whole picture to it, once a picture was loaded.
    void set_bk_color(COLORREF colour);
    // Stops and forgets the picture.
    void unload();

    int width() const { return width_; }
    int height() const { return height_; }
    bool is_gif() const { return is_gif_; }
    COLORREF bk_color() const { return bk_color_; }
    int frame_count() const { return static_cast<int>(frames_.size()); }
    int current_frame() const { return current_frame_; }
    bool animating() const { return timer_.running(); }
    // How long the current frame is shown, in milliseconds.
    unsigned frame_interval() const;
    // The memory picture that painting copies to the screen.
    const wxBitmap& picture() const { return mem_bitmap_; }
    // The animation's timer, for tests that step it.
    platform::ui::UiTimer& timer() { return timer_; }

    wxWindow* create_window(wxWindow* parent, const platform::ui::ControlTemplate& control,
                            const wxRect& rect) override;
    void window_destroyed() override;

private:
    class Window;
    struct Frame {
        wxBitmap picture;
        int left = 0;
        int top = 0;
        int delay = -1;
        int disposal = 0;
    };

    int load_picture(const std::uint8_t* data, std::size_t size);
    bool prepare_memory_picture();
    void fill(const wxRect& rect);
    void render_frame();
    void dispose_frame();
    void tick();
    void refresh();

    Window* window_ = nullptr;
    std::vector<Frame> frames_;
    wxBitmap still_;
    wxBitmap mem_bitmap_;
    wxBitmap saved_;
    wxRect saved_rect_;
    platform::ui::UiTimer timer_;
    int width_ = 0;
    int height_ = 0;
    int current_frame_ = 0;
    COLORREF bk_color_ = 0xFFFFFF;
    bool is_gif_ = false;
    bool initialised_ = false;
};
