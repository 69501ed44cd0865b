#include "component/plugin.h"

#include "child_process.h"
#include "component/name.h"
#include "component/registry.h"

#include "libvyk/tests/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr GUID kSampleClass = { 0x3C1D2E4F, 0x1111, 0x2222, { 9, 8, 7, 6, 5, 4, 3, 2 } };

std::string lines(const std::string& path, std::initializer_list<const char*> events)
{
    std::string text;
    for (const char* event : events)
        text += event[0] == '#' ? std::string(event + 1) + "\n" : "VcomPlugin " + path + " " + event + "\n";
    return text;
}

TEST(Plugin, LoadsRegistersAndUnloadsAtExit)
{
    ChildRun run = runInChild([] {
        std::printf("first %d\n", Vcom::loadPlugin(VCOM_SAMPLE_FULL));
        std::printf("again %d\n", Vcom::loadPlugin(VCOM_SAMPLE_FULL));
        void* out = nullptr;
        if (Vcom::createInstance(kSampleClass, Vcom::IID_IName, &out, __FILE__, __LINE__)) {
            auto* name = static_cast<Vcom::IName*>(out);
            std::printf("made %s\n", name->className());
            name->Release();
        }
        std::printf("main ends\n");
    });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output,
        lines(VCOM_SAMPLE_FULL,
            { "loaded", "initialized", "#first 1", "#again 0", "#made CSample", "#main ends", "#sample exit",
                "unloaded" }));
}

struct RefusalCase {
    const char* what;
    std::string path;
    std::string output; // written by the loader
    bool loaded;
};

TEST(Plugin, ReportsEachOutcomeAsDocumented)
{
    const RefusalCase cases[] = {
        { "no exit entry", VCOM_SAMPLE_NOEXIT,
            lines(VCOM_SAMPLE_NOEXIT, { "loaded", "initialized", "#result 1", "unloaded" }), true },
        { "init refuses", VCOM_SAMPLE_FAILING,
            lines(VCOM_SAMPLE_FAILING, { "loaded", "failed to initialize", "#result 0" }), false },
        { "entries missing", VCOM_SAMPLE_NOENTRIES, "result 0\n", false },
        { "no such file", std::string(VCOM_SAMPLE_FULL) + ".missing", "result 0\n", false },
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        ChildRun run = runInChild([&c] { std::printf("result %d\n", Vcom::loadPlugin(c.path.c_str())); });
        EXPECT_EQ(run.output, c.output);
    }
}

// Paths that do not lead into the program's folder are never opened, even when they name a
// perfectly good plug-in.
TEST(Plugin, AcceptsOnlyLibrariesInstalledWithTheProgram)
{
    const std::string full = VCOM_SAMPLE_FULL;
    const std::string folder = full.substr(0, full.rfind('/'));
    const std::string file = full.substr(full.rfind('/') + 1);

    const vyk_test::ScratchDir outside("vcom_plugin");
    ASSERT_FALSE(outside.path().empty());
    const std::string copy = outside.file(file);
    {
        std::ifstream in(full, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
    }
    const std::string linkInside = folder + "/vcom_link_out_" + std::to_string(getpid()) + ".so";
    ASSERT_EQ(symlink(copy.c_str(), linkInside.c_str()), 0);

    const std::vector<std::string> refused = {
        file, // bare name: the search path decides
        "./" + file, // relative: the working folder decides
        copy, // a copy outside the program's folder
        linkInside, // inside by name, outside in fact
        folder, // a folder
        "",
    };
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        // From inside the program's folder, so that relative names would reach the plug-in.
        ChildRun run = runInChild([&path, &folder] {
            if (chdir(folder.c_str()) == 0)
                std::printf("result %d\n", Vcom::loadPlugin(path.c_str()));
        });
        EXPECT_EQ(run.output, "result 0\n");
    }
    unlink(linkInside.c_str());
}

} // namespace
