#include "component/iterator.h"

#include "libvyk/array.h"

using Vcom::IUnknown;

VykPtrArrayIterator::VykPtrArrayIterator() = default;

// The current element goes before the owner (members end in reverse order).
VykPtrArrayIterator::~VykPtrArrayIterator() = default;

bool VykPtrArrayIterator::QueryInterface(const GUID& interfaceId, void** out)
{
    if (Vcom::guidEquals(interfaceId, Vcom::IID_IUnknown))
        return offerInterface(static_cast<IUnknown*>(this), out);
    if (Vcom::guidEquals(interfaceId, Vcom::IID_IIterator))
        return offerInterface(static_cast<Vcom::IIterator*>(this), out);
    return refuseInterface(out);
}

const char* VykPtrArrayIterator::className()
{
    return "VykPtrArrayIterator";
}

const GUID* VykPtrArrayIterator::classId()
{
    return &Vcom::CLSID_VykPtrArrayIterator;
}

void VykPtrArrayIterator::reset()
{
    position_ = -1;
    next();
}

bool VykPtrArrayIterator::atEnd()
{
    return !current_;
}

void VykPtrArrayIterator::next()
{
    current_.reset();
    // At the end the position stays at or beyond the count (so it cannot overflow); later
    // insertions and removals move it and the count alike, so the iterator stays at its end.
    const int count = array_ ? vyk_ptrarray_count(array_) : 0;
    if (position_ < count)
        ++position_;
    if (position_ >= 0 && position_ < count) {
        current_ = Vcom::Ref<IUnknown>::share(static_cast<IUnknown*>(vyk_ptrarray_get(array_, position_)));
    }
}

IUnknown* VykPtrArrayIterator::current()
{
    return current_.get();
}

void VykPtrArrayIterator::setArray(IUnknown* owner, VykPtrArray* array)
{
    array_ = array;
    owner_ = Vcom::Ref<IUnknown>::share(owner);
}

void VykPtrArrayIterator::onInserted(int index)
{
    if (position_ >= index)
        ++position_;
}

void VykPtrArrayIterator::onRemoved(int index)
{
    if (position_ >= index)
        --position_;
}

bool CSTLContainerIteratorBase::QueryInterface(const GUID& interfaceId, void** out)
{
    if (Vcom::guidEquals(interfaceId, Vcom::IID_IUnknown))
        return offerInterface(static_cast<IUnknown*>(this), out);
    if (Vcom::guidEquals(interfaceId, Vcom::IID_IIterator))
        return offerInterface(static_cast<Vcom::IIterator*>(this), out);
    return refuseInterface(out);
}

const char* CSTLContainerIteratorBase::className()
{
    return "CSTLContainerIteratorBase";
}

const GUID* CSTLContainerIteratorBase::classId()
{
    return &Vcom::CLSID_CSTLContainerIteratorBase;
}

void CSTLContainerIteratorBase::reset() { }

bool CSTLContainerIteratorBase::atEnd()
{
    return true;
}

void CSTLContainerIteratorBase::next() { }

IUnknown* CSTLContainerIteratorBase::current()
{
    return nullptr;
}
