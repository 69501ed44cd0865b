#include "image_load_queue.h"

#include <algorithm>

void VImageLoadQueue::append(const QStringList& files, const QString& groupName)
{
    for (const QString& file : files)
        entries_.append(QStringList{file, groupName});
    if (done_ == total_ && settled_ == done_)
        done_ = total_ = settled_ = 0;
    total_ += static_cast<int>(files.size());
}

bool VImageLoadQueue::isEmpty() const
{
    return entries_.isEmpty();
}

double VImageLoadQueue::fraction() const
{
    if (total_ <= 0)
        return 0;
    return std::min(1.0, (done_ + 0.5) / total_);
}

QStringList VImageLoadQueue::take()
{
    if (entries_.isEmpty())
        return {};
    ++done_;
    return entries_.takeFirst();
}

void VImageLoadQueue::settle()
{
    if (settled_ < done_)
        ++settled_;
}

void VImageLoadQueue::clear()
{
    entries_.clear();
}

void VImageLoadQueue::reset()
{
    entries_.clear();
    total_ = done_ = settled_ = 0;
}
