// VImageLoadQueue: the image files waiting for the load step, each with the name of the group it
// is to join, and the counters of the batch being loaded.
//
// Owned by the document. Every operation expects the caller to hold the queue's lock (through
// VDocument::lockLoadQueue(), or lock() here); the GUI thread appends, the worker takes.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>

class VImageLoadQueue
{
public:
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

    // Appends (file, groupName) per file. A batch that was complete starts over; files added
    // while a batch loads extend it.
    void append(const QStringList& files, const QString& groupName);
    bool isEmpty() const;
    // (done + 0.5) / total, at most 1; 0 without a batch.
    double fraction() const;
    // The first entry (file, group name), counted as done; an empty list when none is left.
    QStringList take();
    // The load step has handed the image of a taken entry to the document, or dropped it; entries
    // settle in the order they were taken.
    void settle();
    // Taken entries whose images have not been handed on or dropped yet.
    int inFlight() const { return done_ - settled_; }
    // The files of the taken entries not settled yet, then those of the entries, in queue order.
    QStringList files() const;
    // Drops the entries, which leave the batch; what was taken stays counted.
    void clear();
    // Drops the entries and the batch: the files belong to a project that is left.
    void reset();
    int total() const { return total_; }
    int done() const { return done_; }

private:
    // A standard mutex rather than QRecursiveMutex, whose locking the thread checker cannot see.
    std::recursive_mutex mutex_;
    QList<QStringList> entries_;
    // The files of the taken entries not settled yet, oldest first.
    QStringList taken_;
    int total_ = 0;
    int done_ = 0;
    int settled_ = 0;
};
