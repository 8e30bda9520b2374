#include "platform/ui/ui_timer.h"

#include "platform/ui/dialog_probe.h"

#include <algorithm>
#include <wx/app.h>
#include <wx/timer.h>

namespace platform::ui {

class UiTimer::Impl : public wxTimer {
public:
    explicit Impl(std::function<void()> on_tick) : on_tick_(std::move(on_tick)) {}
    void Notify() override {
        if (on_tick_) {
            on_tick_();
        }
    }

private:
    std::function<void()> on_tick_;
};

// The wx timer is made at the first start: a control (and its timer) may be made before the
// framework runs, when a wx timer would be left without its implementation.
UiTimer::UiTimer(std::function<void()> on_tick) : on_tick_(std::move(on_tick)) {}

UiTimer::~UiTimer() {
    stop();
}

bool UiTimer::start(unsigned milliseconds, bool one_shot) {
    if (!wxTheApp) {
        return false;
    }
    if (!impl_) {
        impl_ = std::make_unique<Impl>(on_tick_);
    }
    return impl_->Start(static_cast<int>(std::max(1u, milliseconds)),
                        one_shot ? wxTIMER_ONE_SHOT : wxTIMER_CONTINUOUS);
}

void UiTimer::stop() {
    if (impl_) {
        impl_->Stop();
    }
}

bool UiTimer::running() const {
    return impl_ && impl_->IsRunning();
}

unsigned UiTimer::interval() const {
    return running() ? static_cast<unsigned>(impl_->GetInterval()) : 0;
}

bool DialogProbe::tick(UiTimer& timer) {
    if (!timer.running()) {
        return false;
    }
    timer.impl_->Notify();
    return true;
}

} // namespace platform::ui
