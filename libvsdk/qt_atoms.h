// Building QuickTime movie atoms and QT atom containers in memory, big-endian throughout.
//
// A movie atom is a 32-bit size (header included) and a four-character type; atoms nest by
// begin/end pairs and the size is filled in when the atom ends. A QT atom container (the data of
// QuickTime VR's world, node and object samples) is a 12-byte header (10 reserved bytes and a lock
// count, all 0) followed by one root atom of type 'sean'; each QT atom has a 20-byte header: size,
// type, atom id, 16 reserved bits, the number of children and 32 reserved bits.
//
// Appends to a caller's byte vector (which may throw std::bad_alloc like any vector). Reentrant;
// a VsdkAtoms belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A four-character code as a big-endian 32-bit value.
constexpr uint32_t vsdk_fourcc(const char (&code)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24
        | static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16
        | static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8
        | static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

class VsdkAtoms
{
public:
    explicit VsdkAtoms(std::vector<uint8_t>& out)
        : out_(out)
    {
    }

    void u8(uint32_t value) { out_.push_back(static_cast<uint8_t>(value)); }
    void u16(uint32_t value);
    void u32(uint32_t value);
    // An IEEE single-precision number.
    void f32(float value);
    void zeros(size_t count) { out_.insert(out_.end(), count, 0); }
    void bytes(const uint8_t* data, size_t count) { out_.insert(out_.end(), data, data + count); }
    // A Pascal string in a field of the given size (length byte included), zero-padded; a
    // field size of 0 writes just the length byte and the characters.
    void pascal(const char* text, size_t field);

    // A movie atom; atoms close in the reverse order of their opening.
    void begin(uint32_t type);
    // A movie atom with version and flags (a full atom).
    void begin_full(uint32_t type, uint32_t version_and_flags);
    void end();

    // A QT atom container's 12-byte header and its root atom with the number of children.
    void begin_container(uint16_t children);
    // A QT atom of the type and id with the number of children; closed by end().
    void begin_qt(uint32_t type, uint32_t id, uint16_t children);

    // The current end of the output; a place for a value patched later.
    size_t position() const { return out_.size(); }
    void patch_u32(size_t at, uint32_t value);

private:
    std::vector<uint8_t>& out_;
    std::vector<size_t> open_;
};
