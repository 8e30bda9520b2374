#pragma once
// A timer whose callback runs on the UI thread, for controls that change by themselves.
// GTK allows drawing only on the thread that runs the framework, so an animated picture
// steps its frames from such a timer instead of from a drawing thread of its own.

#include <functional>
#include <memory>

namespace platform::ui {

class UiTimer {
public:
    explicit UiTimer(std::function<void()> on_tick);
    ~UiTimer();
    UiTimer(const UiTimer&) = delete;
    UiTimer& operator=(const UiTimer&) = delete;

    // (Re)starts with the given period; one_shot fires once. False before the framework runs.
    bool start(unsigned milliseconds, bool one_shot = false);
    void stop();
    bool running() const;
    unsigned interval() const;

private:
    friend class DialogProbe;
    class Impl;
    std::function<void()> on_tick_;
    std::unique_ptr<Impl> impl_; // made at the first start

};

} // namespace platform::ui
