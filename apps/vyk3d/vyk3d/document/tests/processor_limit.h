// ProcessorLimit: while it lives, the calling thread and the threads it starts may run on the
// first n of its processors only (n 0: all), so a document made meanwhile has a worker whose pool
// has n threads. Used by the worker-pool tests and the pipeline benchmark.
#pragma once

#include <sched.h>

class ProcessorLimit
{
public:
    explicit ProcessorLimit(int n)
    {
        CPU_ZERO(&saved_);
        sched_getaffinity(0, sizeof saved_, &saved_);
        if (n <= 0)
            return;
        cpu_set_t limited;
        CPU_ZERO(&limited);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < n; ++cpu)
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &limited);
                ++kept;
            }
        sched_setaffinity(0, sizeof limited, &limited);
    }
    ~ProcessorLimit() { sched_setaffinity(0, sizeof saved_, &saved_); }
    ProcessorLimit(const ProcessorLimit&) = delete;
    ProcessorLimit& operator=(const ProcessorLimit&) = delete;

private:
    cpu_set_t saved_;
};
