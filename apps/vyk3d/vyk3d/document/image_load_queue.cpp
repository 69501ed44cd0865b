#include "image_load_queue.h"

#include <algorithm>

void VImageLoadQueue::append(const QStringList& files, const QString& groupName)
{
    for (const QString& file : files)
        entries_.append(QStringList{file, groupName});
    if (done_ == total_)
        done_ = total_ = 0;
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

void VImageLoadQueue::clear()
{
    entries_.clear();
}
