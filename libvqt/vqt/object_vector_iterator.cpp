#include "libvqt/vqt/object_vector_iterator.h"

VqtObjectVectorIterator::VqtObjectVectorIterator(const std::vector<Vcom::IUnknown*>& objects)
    : position_(objects.size())
{
    objects_.reserve(objects.size());
    for (Vcom::IUnknown* object : objects)
        objects_.push_back(Vcom::Ref<Vcom::IUnknown>::share(object));
}

// The current object goes before the list (members end in reverse order).
VqtObjectVectorIterator::~VqtObjectVectorIterator() = default;

void VqtObjectVectorIterator::reset()
{
    position_ = 0;
    current_ = objects_.empty() ? nullptr : objects_.front();
}

bool VqtObjectVectorIterator::atEnd()
{
    return position_ >= objects_.size();
}

void VqtObjectVectorIterator::next()
{
    if (position_ < objects_.size())
        ++position_;
    current_ = position_ < objects_.size() ? objects_[position_] : nullptr;
}

Vcom::IUnknown* VqtObjectVectorIterator::current()
{
    return current_.get();
}
