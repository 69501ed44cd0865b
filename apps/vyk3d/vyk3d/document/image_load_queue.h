// VImageLoadQueue: the image files waiting for the load step, each with the name of the group it
// is to join, the counters of the batch being loaded, and the files a cancel left out until the
// document has told the user of them.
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
    // The load step has handed the image of the taken entry of that file to the document, or
    // dropped it. After a cancel, entries settle in any order: a read that has finished is handed
    // on past one that has not.
    void settle(const QString& file);
    // A taken entry whose read a cancel left unfinished (or never began): settled, and counted
    // among the files the cancel left out.
    void leaveOut(const QString& file);
    // Taken entries whose images have not been handed on or dropped yet.
    int inFlight() const { return done_ - settled_; }
    // The files of the taken entries not settled yet, then those of the entries, in queue order;
    // then the files cancels left out that takeLeftOut has not handed over yet: until then nobody
    // has been told that they will not arrive.
    QStringList files() const;
    // A cancel: drops the entries, which leave the batch and count among the files left out; what
    // was taken stays counted.
    void clear();
    // The files cancels left out (taken entries left unfinished, then entries dropped), once the
    // load step has let go of every entry taken before the last clear; they are forgotten here
    // then. Empty while the step still holds one, or when nothing was left out.
    QStringList takeLeftOut();
    // Drops the entries and the batch, and forgets the files left out: the files belong to a
    // project that is left.
    void reset();
    int total() const { return total_; }
    int done() const { return done_; }

private:
    // A standard mutex rather than QRecursiveMutex, whose locking the thread checker cannot see.
    std::recursive_mutex mutex_;
    QList<QStringList> entries_;
    // The files of the taken entries not settled yet, oldest first.
    QStringList taken_;
    // The files left out and not told of yet: taken entries, and entries dropped.
    QStringList leftTaken_;
    QStringList leftQueued_;
    int total_ = 0;
    int done_ = 0;
    int settled_ = 0;
    // The entries taken before the last clear: the left-out files are complete once as many have
    // settled (a load step takes no entry after a cancel has reached it, and the next one begins
    // only after it has settled all its own).
    int leftOutMark_ = 0;
};
