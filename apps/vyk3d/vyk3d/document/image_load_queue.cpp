#include "image_load_queue.h"

#include <algorithm>

void VImageLoadQueue::append(const QStringList& files, const QString& groupName)
{
    for (const QString& file : files)
        entries_.append(QStringList{file, groupName});
    if (done_ == total_ && settled_ == done_)
        done_ = total_ = settled_ = leftOutMark_ = 0;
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
    QStringList entry = entries_.takeFirst();
    taken_.append(entry.value(0));
    return entry;
}

void VImageLoadQueue::settle(const QString& file)
{
    if (settled_ >= done_)
        return;
    ++settled_;
    // A file queued twice is named twice: which of its entries goes leaves the same names.
    const qsizetype at = taken_.indexOf(file);
    taken_.removeAt(at >= 0 ? at : 0);
}

void VImageLoadQueue::leaveOut(const QString& file)
{
    settle(file);
    leftTaken_.append(file);
}

QStringList VImageLoadQueue::files() const
{
    // A list of its own, never one that shares the queue's: the caller reads it once the lock is
    // let go, while the load step may change the queue's lists, and the change of a list that is
    // no longer shared moves its strings in place without a lock or barrier that orders it after
    // the caller's reads.
    QStringList files;
    files.reserve(taken_.size() + entries_.size() + leftTaken_.size() + leftQueued_.size());
    files.append(taken_);
    for (const QStringList& entry : entries_)
        files.append(entry.value(0));
    files.append(leftTaken_);
    files.append(leftQueued_);
    return files;
}

void VImageLoadQueue::clear()
{
    for (const QStringList& entry : entries_)
        leftQueued_.append(entry.value(0));
    entries_.clear();
    // The next batch starts over once the taken entries have settled.
    total_ = done_;
    leftOutMark_ = done_;
}

QStringList VImageLoadQueue::takeLeftOut()
{
    if (settled_ < leftOutMark_)
        return {};
    QStringList files = leftTaken_ + leftQueued_;
    leftTaken_.clear();
    leftQueued_.clear();
    return files;
}

void VImageLoadQueue::reset()
{
    entries_.clear();
    taken_.clear();
    leftTaken_.clear();
    leftQueued_.clear();
    total_ = done_ = settled_ = leftOutMark_ = 0;
}
