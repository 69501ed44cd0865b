// App::AdjustTarget: the part the RGB and brightness-contrast dialogs share: the adjustment
// target they hold (one reference) and the two dialog signals. set cancels and drops the previous
// target before it begins on the new one; commit and cancel end the adjustment and drop the
// target; the destructor cancels a pending adjustment. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/libapp/dialog_ifce.h"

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
        Vyk3dApp::IImageAdjust* next
            = Vcom::detail::query<Vyk3dApp::IImageAdjust>(component, Vyk3dApp::IID_IImageAdjust);
        cancel();
        target_ = next;
        if (target_)
            target_->beginAdjust();
        return target_ != nullptr;
    }
    void commit() { end(&Vyk3dApp::IImageAdjust::endAdjust); }
    void cancel() { end(&Vyk3dApp::IImageAdjust::cancelAdjust); }
    Vyk3dApp::IImageAdjust* get() const { return target_; }

    Vcom::Signal<Vcom::IDialog*> first;
    Vcom::Signal<Vcom::IDialog*> second;

private:
    void end(void (Vyk3dApp::IImageAdjust::*finish)())
    {
        if (!target_)
            return;
        Vyk3dApp::IImageAdjust* target = target_;
        target_ = nullptr;
        (target->*finish)();
        target->Release();
    }

    Vyk3dApp::IImageAdjust* target_ = nullptr;
};

} // namespace App
