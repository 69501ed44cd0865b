// Queries of the machine and the operating system: processor count and features, a description of
// the operating system, the memory status.
//
// The feature probe runs once per process (the core's initialiser runs it at start-up, after which
// the tests only read); everything else keeps no shared state. All functions are safe from any
// thread once the probe has run.
#pragma once

#include <cstdint>

// Processors this process may run on (at least 1).
int vyk_cpu_count(void);
// Runs CPUID once: -1 when the processor has no usable CPUID, else a positive value.
int vyk_cpu_probe(void);
// 1 when the feature is present: 0 MMX, 1 SSE or extended MMX, 2 3DNow!, 3 extended 3DNow!, 4 SSE,
// 5 extended MMX, 6 SSE usable by the operating system; any other number gives 0.
int vyk_cpu_has_feature(int feature);

struct VykOsInfo {
    int major;
    int minor;
    int build;
    char text[128]; // zero-terminated; a longer description is cut at a UTF-8 character boundary
};

// 1 when filled from the kernel release and /etc/os-release; 0 for null or when the kernel
// version cannot be read.
int vyk_os_describe(VykOsInfo* info);

// Byte counts.
struct VykMemStatus {
    uint64_t total_physical;
    uint64_t available_physical;
    uint64_t total_page_file; // swap
    uint64_t available_page_file;
    uint64_t total_virtual; // address space of the process
    uint64_t available_virtual;
};

// 1 when filled; 0 for null or when the system does not report its memory.
int vyk_memory_status(VykMemStatus* status);
