// 16-byte identifiers of component classes and interfaces.
//
// A GUID is a plain value; nothing here allocates or owns anything. All functions are reentrant.
#pragma once

#include <cstdint>

// Integer fields are in the machine's byte order; Data4 is a byte sequence.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

namespace Vcom {

bool guidEquals(const GUID& a, const GUID& b);
// Strict order: Data1, Data2, Data3, then the bytes of Data4 first to last, all unsigned. It is
// the key order of every map keyed by GUID.
bool guidLess(const GUID& a, const GUID& b);

// Comparator for ordered containers keyed by GUID.
struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const { return guidLess(a, b); }
};

// Writes the lower-case form without braces and without a line end through vyk_debug_print,
// e.g. 75c7cef1-d0c3-41e6-bdcf-56dd08712a2e.
void printGuid(const GUID& guid);

} // namespace Vcom
