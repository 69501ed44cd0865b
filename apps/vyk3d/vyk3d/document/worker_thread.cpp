#include "worker_thread.h"

VWorkerThread::VWorkerThread(VDocument* document)
    : document_(document)
{
}

VWorkerThread::~VWorkerThread() = default;

void VWorkerThread::setTarget(int step)
{
    target_ = step;
    targetLog_.push_back(step);
}

int VWorkerThread::target() const
{
    return target_;
}

void VWorkerThread::setChangeBits(unsigned bits)
{
    changeBits_ = bits;
    changeBitsLog_.push_back(bits);
}

unsigned VWorkerThread::changeBits() const
{
    return changeBits_;
}

void VWorkerThread::setSettings(const VProcessingSettings& settings)
{
    settings_ = settings;
}

const VProcessingSettings& VWorkerThread::settings() const
{
    return settings_;
}

void VWorkerThread::quit()
{
    quit_ = true;
}

bool VWorkerThread::isCancelled() const
{
    return quit_ || target_ < 1;
}

const std::vector<unsigned>& VWorkerThread::changeBitsLog() const
{
    return changeBitsLog_;
}

const std::vector<int>& VWorkerThread::targetLog() const
{
    return targetLog_;
}
