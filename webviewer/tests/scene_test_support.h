// Shared by the web-viewer tests: owning pointers, file helpers, writing a document to memory and
// inflating a written file's chunk stream.
#pragma once

#include "libvyk/stream.h"
#include "libvyk/stream_memory.h"
#include "libvyk/ustring.h"
#include "webviewer/document.h"
#include "webviewer/scene_file.h"
#include "webviewer/zstream.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace vfk_test {

struct DocumentDeleter {
    void operator()(VfkDocument* d) const { vfk_document_free(d); }
};
using DocumentPtr = std::unique_ptr<VfkDocument, DocumentDeleter>;

struct StringDeleter {
    void operator()(VykString* s) const { vyk_string_free(s); }
};
using StringPtr = std::unique_ptr<VykString, StringDeleter>;

inline StringPtr text(const char* utf8)
{
    StringPtr s(vyk_string_new());
    vyk_string_set_utf8(s.get(), static_cast<int>(std::string(utf8).size()), utf8);
    return s;
}

inline void set_name(VykString* name, const char* utf8)
{
    vyk_string_set_utf8(name, static_cast<int>(std::string(utf8).size()), utf8);
}

inline std::string utf8(const VykString* s)
{
    std::vector<char> buffer(static_cast<size_t>(vyk_string_length(s)) * 3 + 1);
    vyk_string_to_utf8(s, static_cast<int>(buffer.size()), buffer.data());
    return buffer.data();
}

inline std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string data_path(const std::string& name)
{
    return std::string(VYK_TEST_DATA) + "/" + name;
}

// The whole file as written; empty when the writer failed.
inline std::vector<uint8_t> write_bytes(VfkDocument* doc)
{
    VykStream* s = vyk_memstream_new(nullptr, 0);
    std::vector<uint8_t> out;
    if (vfk_document_write(doc, s)) {
        const uint8_t* data = vyk_memstream_get_data(s);
        out.assign(data, data + vyk_memstream_get_size(s));
    }
    vyk_memstream_free(s);
    return out;
}

// The chunk stream inside a file (after the magic), through the library's block reader.
inline std::vector<uint8_t> inflate_file(std::vector<uint8_t> file)
{
    std::vector<uint8_t> out;
    if (file.size() < 4)
        return out;
    VykStream* s = vyk_memstream_new(file.data() + 4, static_cast<int64_t>(file.size()) - 4);
    vyk_stream_set_byte_order(s, 0);
    VykStream* z = vfk_zstream_open(s, 1);
    if (z) {
        vyk_stream_seek(z, 0, 2);
        out.resize(static_cast<size_t>(vyk_stream_tell(z)));
        vyk_stream_seek(z, 0, 0);
        vyk_stream_read(z, out.data(), static_cast<int64_t>(out.size()));
        vfk_zstream_close(z);
    }
    vyk_memstream_free(s);
    return out;
}

// A new document read from bytes, or null.
inline DocumentPtr read_bytes(std::vector<uint8_t> bytes)
{
    DocumentPtr doc(vfk_document_new());
    VykStream* s = vyk_memstream_new(bytes.empty() ? nullptr : bytes.data(), static_cast<int64_t>(bytes.size()));
    const int ok = vfk_document_read(doc.get(), s);
    vyk_memstream_free(s);
    return ok ? std::move(doc) : DocumentPtr();
}

// A complete file around a chunk stream, compressed by the library's block writer.
inline std::vector<uint8_t> wrap_stream(const std::vector<uint8_t>& stream)
{
    VykStream* s = vyk_memstream_new(nullptr, 0);
    vyk_stream_set_byte_order(s, 0);
    vyk_stream_write_u32(s, VFK_MAGIC);
    VykStream* z = vfk_zstream_open(s, 0);
    vyk_stream_write(z, stream.data(), static_cast<int64_t>(stream.size()));
    vfk_zstream_close(z);
    const uint8_t* data = vyk_memstream_get_data(s);
    std::vector<uint8_t> out(data, data + vyk_memstream_get_size(s));
    vyk_memstream_free(s);
    return out;
}

} // namespace vfk_test
