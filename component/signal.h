// Component signals and their receivers.
//
// A Vcom::Signal<T> calls, in connection order, member functions of receivers that derive from
// Vcom::Slots<>. Both sides know each other: a receiver remembers every signal it is connected to
// and disconnects itself from all of them when it is destroyed; a signal that is destroyed empties
// its receivers' sender sets. The signal owns its connections; nobody owns a receiver through a
// connection.
//
// Threads: every signal and every receiver carries its own recursive lock. A signal holds its lock
// for the whole of each operation, also while its receivers run, so connects, disconnects and
// emissions of other threads wait until an emission ends. A signal's lock is always taken before a
// receiver's. Inside an emission, in the emitting thread, a receiver may emit the same signal
// again, connect further receivers, disconnect any connection or be destroyed: connections removed
// during an emission are never called again, connections made during an emission are first called
// by the next one.
//
// Destruction: deleting a receiver (a delete expression through any of its bases, also `delete
// this`) disconnects it from every signal before its destructors run, while the whole object still
// stands: an emission that another thread is making to it completes first, and none reaches it
// afterwards, so the derived parts are never called half destroyed. Receivers that are not
// deleted with delete (locals, members) disconnect in their own destructor (disconnectAll) when
// another thread may emit to them; disconnecting again is harmless.
//
// The member that emits is called emitSignal rather than emit, so that this header and the
// toolkit's `emit` keyword macro can be used in the same source file.
#pragma once

#include <cstddef>
#include <iterator>
#include <list>
#include <mutex>
#include <new>
#include <set>

// Without optimisation GCC takes the call of the destroying delete of Slots, made by the deleting
// destructor of a receiver whose Slots part does not lie at its start, for a free of an interior
// pointer; that delete frees the whole object, found by dynamic_cast<void*>.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
#endif

namespace Vcom {

// Lock policy owning one recursive critical section. A copy gets a new, separate section.
class SectionLock
{
public:
    SectionLock();
    SectionLock(const SectionLock&);
    SectionLock& operator=(const SectionLock&) { return *this; }
    virtual ~SectionLock();
    virtual void lock();
    virtual void unlock();

private:
    std::recursive_mutex* section_;
};

// Lock policy whose instances all share one process-wide recursive section, made by the first
// instance and never destroyed.
class GlobalSectionLock
{
public:
    GlobalSectionLock();
    virtual ~GlobalSectionLock() = default;
    virtual void lock();
    virtual void unlock();
};

template <class Lock = SectionLock> class Slots;

// What a receiver needs of any signal, whatever its argument type.
template <class Lock = SectionLock> class SignalBase : public Lock
{
public:
    // Removes every connection of the receiver; leaves the receiver's sender set alone.
    virtual void removeReceiver(Slots<Lock>* receiver) = 0;
    // Gives newReceiver a copy of every connection of oldReceiver.
    virtual void duplicateReceiver(Slots<Lock>* oldReceiver, Slots<Lock>* newReceiver) = 0;
};

namespace detail {
template <class Lockable> class ScopedLock
{
public:
    explicit ScopedLock(Lockable& lockable)
        : lockable_(lockable)
    {
        lockable_.lock();
    }
    ~ScopedLock() { lockable_.unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Lockable& lockable_;
};
} // namespace detail

// Receiver base: the set of signals this receiver has at least one connection in.
template <class Lock> class Slots : public Lock
{
public:
    Slots()
        : senders_(new std::set<SignalBase<Lock>*>)
    {
    }
    // A copy starts without connections; connections belong to the object that made them.
    Slots(const Slots& other)
        : Lock(other)
        , senders_(new std::set<SignalBase<Lock>*>)
    {
    }
    Slots& operator=(const Slots&) { return *this; }
    ~Slots() override
    {
        disconnectAll();
        delete senders_;
    }

    // A delete expression for any receiver comes here instead of to the destructors, so the
    // receiver is disconnected before its derived parts are destroyed. disconnectAll takes each
    // signal's lock, which waits out an emission running in another thread; the emitting thread
    // itself may delete the receiver from inside its call, as the lock is recursive.
    static void operator delete(Slots* receiver, std::destroying_delete_t)
    {
        receiver->disconnectAll();
        void* whole = dynamic_cast<void*>(receiver);
        receiver->~Slots();
        ::operator delete(whole);
    }
    // The allocation that the delete above pairs with, and the one that a new-expression whose
    // constructor throws gives its memory back to.
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept
    {
        return ::operator new(size, tag);
    }
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* block) { ::operator delete(block); }
    static void operator delete(void* block, const std::nothrow_t& tag) noexcept
    {
        ::operator delete(block, tag);
    }

    void addSender(SignalBase<Lock>* signal)
    {
        detail::ScopedLock<Lock> guard(*this);
        senders_->insert(signal);
    }

    void removeSender(SignalBase<Lock>* signal)
    {
        detail::ScopedLock<Lock> guard(*this);
        senders_->erase(signal);
    }

    void disconnectAll()
    {
        // The set is emptied under our own lock and the signals are asked afterwards, so this
        // receiver never holds its lock while it waits for a signal's.
        std::set<SignalBase<Lock>*> taken;
        {
            detail::ScopedLock<Lock> guard(*this);
            taken.swap(*senders_);
        }
        for (SignalBase<Lock>* signal : taken)
            signal->removeReceiver(this);
    }

private:
    std::set<SignalBase<Lock>*>* senders_;
};

// One (receiver, member function) pair of a signal.
template <class T, class Lock = SectionLock> class Connection
{
public:
    virtual ~Connection() = default;
    virtual Slots<Lock>* receiver() const = 0;
    virtual void invoke(const T& argument) = 0;
    virtual Connection* clone() const = 0;
    // Null when the given receiver is not of this connection's receiver class.
    virtual Connection* cloneFor(Slots<Lock>* receiver) const = 0;
};

template <class T, class Lock, class R, class Result, class Arg>
class MemberConnection final : public Connection<T, Lock>
{
public:
    using Member = Result (R::*)(Arg);
    MemberConnection(R* object, Member member)
        : object_(object)
        , member_(member)
    {
    }

    Slots<Lock>* receiver() const override { return object_; }
    void invoke(const T& argument) override { (object_->*member_)(argument); }
    Connection<T, Lock>* clone() const override { return new MemberConnection(object_, member_); }
    Connection<T, Lock>* cloneFor(Slots<Lock>* receiver) const override
    {
        R* object = dynamic_cast<R*>(receiver);
        return object ? new MemberConnection(object, member_) : nullptr;
    }

private:
    R* object_;
    Member member_;
};

// The connection list in connection order.
template <class T, class Lock = SectionLock> class SignalList : public SignalBase<Lock>
{
    using Guard = detail::ScopedLock<Lock>;

public:
    SignalList() = default;
    // Connections are not copied: a copied object starts with a signal of its own.
    SignalList(const SignalList& other)
        : SignalBase<Lock>(other)
    {
    }
    SignalList& operator=(const SignalList&) { return *this; }
    ~SignalList() override { disconnectAll(); }

    // The same receiver and member may be connected several times and are then called once per
    // connection. The member's result, if any, is ignored.
    template <class R, class Result, class Arg> void connect(R* receiver, Result (R::*member)(Arg))
    {
        // Receivers are given back to the heap by the plain ::operator delete (see Slots).
        static_assert(alignof(R) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned receiver");
        Guard guard(*this);
        connections_.push_back(new MemberConnection<T, Lock, R, Result, Arg>(receiver, member));
        static_cast<Slots<Lock>*>(receiver)->addSender(this);
    }

    // Removes the oldest connection of the receiver.
    void disconnect(Slots<Lock>* receiver)
    {
        Guard guard(*this);
        auto it = connections_.begin();
        while (it != connections_.end() && !(*it && (*it)->receiver() == receiver))
            ++it;
        if (it == connections_.end())
            return;
        drop(it);
        for (Connection<T, Lock>* c : connections_) {
            if (c && c->receiver() == receiver)
                return;
        }
        receiver->removeSender(this);
    }

    void disconnectAll()
    {
        Guard guard(*this);
        for (auto it = connections_.begin(); it != connections_.end();) {
            auto following = std::next(it);
            if (*it) {
                (*it)->receiver()->removeSender(this);
                drop(it);
            }
            it = following;
        }
    }

    void emitSignal(const T& argument)
    {
        Guard guard(*this);
        if (connections_.empty())
            return;
        // While an emission runs, removed connections leave an empty node behind instead of
        // unlinking it, so no walk of this thread ever stands on a freed node.
        struct Depth {
            SignalList& list;
            explicit Depth(SignalList& l)
                : list(l)
            {
                ++list.emitting_;
            }
            ~Depth()
            {
                if (--list.emitting_ == 0)
                    list.connections_.remove(nullptr);
            }
        } depth(*this);
        const auto last = std::prev(connections_.end());
        for (auto it = connections_.begin();; ++it) {
            if (*it)
                (*it)->invoke(argument);
            if (it == last)
                break;
        }
    }

    void removeReceiver(Slots<Lock>* receiver) override
    {
        Guard guard(*this);
        for (auto it = connections_.begin(); it != connections_.end();) {
            auto following = std::next(it);
            if (*it && (*it)->receiver() == receiver)
                drop(it);
            it = following;
        }
    }

    void duplicateReceiver(Slots<Lock>* oldReceiver, Slots<Lock>* newReceiver) override
    {
        Guard guard(*this);
        if (connections_.empty())
            return;
        bool added = false;
        const auto last = std::prev(connections_.end());
        for (auto it = connections_.begin();; ++it) {
            if (*it && (*it)->receiver() == oldReceiver) {
                if (Connection<T, Lock>* copy = (*it)->cloneFor(newReceiver)) {
                    connections_.push_back(copy);
                    added = true;
                }
            }
            if (it == last)
                break;
        }
        if (added)
            newReceiver->addSender(this);
    }

private:
    void drop(typename std::list<Connection<T, Lock>*>::iterator it)
    {
        delete *it;
        if (emitting_ > 0)
            *it = nullptr;
        else
            connections_.erase(it);
    }

    std::list<Connection<T, Lock>*> connections_;
    int emitting_ = 0;
};

// The signal that components expose.
template <class T, class Lock = SectionLock> class Signal : public SignalList<T, Lock>
{
};

} // namespace Vcom
