// VqtObjectVectorIterator: an iterator component over a fixed list of objects. It holds one
// reference on each object of the list and one more on the object it stands on; all are released
// with it. Call reset before the first use. Used by one thread at a time.
#pragma once

#include "component/iterator.h"
#include "component/unknown.h"

#include <vector>

class VqtObjectVectorIterator : public CSTLContainerIteratorBase
{
public:
    explicit VqtObjectVectorIterator(const std::vector<Vcom::IUnknown*>& objects);
    ~VqtObjectVectorIterator() override;

    void reset() override;
    bool atEnd() override;
    void next() override;
    Vcom::IUnknown* current() override;

private:
    std::vector<Vcom::Ref<Vcom::IUnknown>> objects_;
    size_t position_;
    Vcom::Ref<Vcom::IUnknown> current_;
};
