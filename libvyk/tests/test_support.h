// Helpers every test folder shares: owning pointers for the C records of the libraries, and
// scratch folders for tests that need real files. Needs no test framework, so the fuzz drivers
// use it too.
//
// Scratch files go under $TEST_TMPDIR when it is set (test.sh points it into its build folder),
// else under the system's temporary folder, each in a folder of its own with a unique name, so
// parallel runs on one machine never meet.
#pragma once

#include "libvyk/image.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>

namespace vyk_test {

// Frees through the library's own function: Owned<VykImage, vyk_image_free>.
template <auto Free> struct FreeWith {
    template <class T> void operator()(T* p) const { Free(p); }
};
template <class T, auto Free> using Owned = std::unique_ptr<T, FreeWith<Free>>;

using ImagePtr = Owned<VykImage, vyk_image_free>;

// Where scratch folders are made; created when missing.
inline std::filesystem::path scratch_base()
{
    const char* env = std::getenv("TEST_TMPDIR");
    std::error_code error;
    std::filesystem::path base
        = env && *env ? std::filesystem::path(env) : std::filesystem::temp_directory_path(error);
    if (base.empty())
        base = "/tmp";
    std::filesystem::create_directories(base, error);
    return base;
}

// A fresh folder that lives as long as the object; empty path when it could not be made.
class ScratchDir
{
public:
    explicit ScratchDir(const std::string& prefix = "vyk")
    {
        std::string name = (scratch_base() / (prefix + "_XXXXXX")).string();
        if (mkdtemp(name.data()))
            path_ = name;
    }
    ~ScratchDir()
    {
        std::error_code error;
        if (!path_.empty())
            std::filesystem::remove_all(path_, error);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace vyk_test
