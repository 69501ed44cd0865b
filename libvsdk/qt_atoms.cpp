#include "libvsdk/qt_atoms.h"

#include <cstring>

void VsdkAtoms::u16(uint32_t value)
{
    out_.push_back(static_cast<uint8_t>(value >> 8));
    out_.push_back(static_cast<uint8_t>(value));
}

void VsdkAtoms::u32(uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out_.push_back(static_cast<uint8_t>(value >> shift));
}

void VsdkAtoms::f32(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    u32(bits);
}

void VsdkAtoms::pascal(const char* text, size_t field)
{
    size_t n = std::strlen(text);
    if (field > 0 && n > field - 1)
        n = field - 1;
    if (n > 255)
        n = 255;
    u8(static_cast<uint32_t>(n));
    bytes(reinterpret_cast<const uint8_t*>(text), n);
    if (field > 0)
        zeros(field - 1 - n);
}

void VsdkAtoms::begin(uint32_t type)
{
    open_.push_back(out_.size());
    u32(0);
    u32(type);
}

void VsdkAtoms::begin_full(uint32_t type, uint32_t version_and_flags)
{
    begin(type);
    u32(version_and_flags);
}

void VsdkAtoms::end()
{
    const size_t start = open_.back();
    open_.pop_back();
    patch_u32(start, static_cast<uint32_t>(out_.size() - start));
}

void VsdkAtoms::begin_container(uint16_t children)
{
    zeros(12);
    begin_qt(vsdk_fourcc("sean"), 1, children);
}

void VsdkAtoms::begin_qt(uint32_t type, uint32_t id, uint16_t children)
{
    begin(type);
    u32(id);
    u16(0);
    u16(children);
    u32(0);
}

void VsdkAtoms::patch_u32(size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out_[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}
