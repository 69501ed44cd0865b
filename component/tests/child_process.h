// Runs part of a test in a forked child process and collects what it writes to standard
// output, including what exit actions write after that part returns.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

struct ChildRun {
    std::string output;
    int exitCode = -1;
};

// body runs in the child, which then leaves through exit(0) so that the exit actions run.
// Objects the child leaves alive on purpose are not reported as leaks.
template <class Body> ChildRun runInChild(Body body)
{
    ChildRun run;
    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0)
        return run;
    pid_t pid = fork();
    if (pid < 0)
        return run;
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
        body();
        std::fflush(stdout);
        std::exit(0);
    }
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
