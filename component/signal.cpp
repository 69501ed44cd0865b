#include "component/signal.h"

namespace Vcom {

SectionLock::SectionLock()
    : section_(new std::recursive_mutex)
{
}

SectionLock::SectionLock(const SectionLock&)
    : section_(new std::recursive_mutex)
{
}

SectionLock::~SectionLock()
{
    delete section_;
}

void SectionLock::lock()
{
    section_->lock();
}

void SectionLock::unlock()
{
    section_->unlock();
}

namespace {
std::recursive_mutex& globalSection()
{
    // Never destroyed, so signals that live until after static destruction can still lock.
    static std::recursive_mutex* section = new std::recursive_mutex;
    return *section;
}
} // namespace

GlobalSectionLock::GlobalSectionLock()
{
    globalSection();
}

void GlobalSectionLock::lock()
{
    globalSection().lock();
}

void GlobalSectionLock::unlock()
{
    globalSection().unlock();
}

} // namespace Vcom
