#include "libvqt/vqt/object_vector_iterator.h"

VqtObjectVectorIterator::VqtObjectVectorIterator(const std::vector<Vcom::IUnknown*>& objects)
    : objects_(objects)
    , position_(objects.size())
{
    for (Vcom::IUnknown* object : objects_)
        object->AddRef();
}

VqtObjectVectorIterator::~VqtObjectVectorIterator()
{
    hold(nullptr);
    for (Vcom::IUnknown* object : objects_)
        object->Release();
}

void VqtObjectVectorIterator::hold(Vcom::IUnknown* object)
{
    if (object)
        object->AddRef();
    if (current_)
        current_->Release();
    current_ = object;
}

void VqtObjectVectorIterator::reset()
{
    position_ = 0;
    hold(objects_.empty() ? nullptr : objects_.front());
}

bool VqtObjectVectorIterator::atEnd()
{
    return position_ >= objects_.size();
}

void VqtObjectVectorIterator::next()
{
    if (position_ < objects_.size())
        ++position_;
    hold(position_ < objects_.size() ? objects_[position_] : nullptr);
}

Vcom::IUnknown* VqtObjectVectorIterator::current()
{
    return current_;
}
