// App::AdjustTarget: the part the RGB and brightness-contrast dialogs share: the adjustment
// target they hold (one reference) and the two dialog signals. set cancels and drops the previous
// target before it begins on the new one; commit and cancel end the adjustment and drop the
// target; the destructor cancels a pending adjustment. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/libapp/dialog_ifce.h"

#include <utility>

namespace App {

class AdjustTarget
{
public:
    AdjustTarget() = default;
    AdjustTarget(const AdjustTarget&) = delete;
    AdjustTarget& operator=(const AdjustTarget&) = delete;
    ~AdjustTarget() { cancel(); }

    // Returns whether the new component offers the adjust interface (then adjusting has begun).
    bool set(Vcom::IUnknown* component)
    {
        auto next = Vcom::query<Vyk3dApp::IImageAdjust>(component, Vyk3dApp::IID_IImageAdjust);
        cancel();
        target_ = std::move(next);
        if (target_)
            target_->beginAdjust();
        return bool(target_);
    }
    void commit() { end(&Vyk3dApp::IImageAdjust::endAdjust); }
    void cancel() { end(&Vyk3dApp::IImageAdjust::cancelAdjust); }
    Vyk3dApp::IImageAdjust* get() const { return target_.get(); }

    Vcom::Signal<Vcom::IDialog*> first;
    Vcom::Signal<Vcom::IDialog*> second;

private:
    void end(void (Vyk3dApp::IImageAdjust::*finish)())
    {
        if (!target_)
            return;
        // Emptied first: what finishing does can never reach the target through this holder.
        Vcom::Ref<Vyk3dApp::IImageAdjust> target = std::move(target_);
        (target.get()->*finish)();
    }

    Vcom::Ref<Vyk3dApp::IImageAdjust> target_;
};

} // namespace App
