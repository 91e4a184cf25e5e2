// velbench-launch [--first-paint] [--cwd DIR] -- PROGRAM ARGS...
// Starts the program and prints "ELAPSED seconds": from just before the
// process is created until it exits, or, with --first-paint, until the
// time it reports on its "FIRSTPAINT <monotonic ns>" line.

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Runs one program under a timer and passes on its failure. main parses the options, changes
// folder if asked, and spawns the program with its standard output on a pipe. readFirstPaint then
// drains that pipe to its end before the exit status is collected. Every time is taken from
// CLOCK_MONOTONIC, so the program's own stamp can be subtracted from the start taken here.
extern char **environ;

namespace {
long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The first "FIRSTPAINT" time on the stream; -1 when none comes.
long long readFirstPaint(int fd)
{
    FILE *stream = fdopen(fd, "r");
    if (!stream)
        return -1;
    char line[256];
    long long at = -1;
    // Reading goes on after the time is found, so that a program that keeps printing neither
    // blocks on a full pipe nor meets a closed one.
    while (std::fgets(line, sizeof line, stream)) {
        if (at < 0 && std::strncmp(line, "FIRSTPAINT ", 11) == 0)
            at = std::atoll(line + 11);
    }
    std::fclose(stream);
    return at;
}
} // namespace

int main(int argc, char *argv[])
{
    bool firstPaint = false;
    const char *cwd = nullptr;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--first-paint") == 0)
            firstPaint = true;
        else if (std::strcmp(argv[i], "--cwd") == 0 && i + 1 < argc)
            cwd = argv[++i];
    }
    // Catches both a missing "--" (i == argc) and a "--" with nothing after it (i == argc - 1).
    if (i + 1 >= argc) {
        std::fprintf(stderr,
                     "usage: velbench-launch [--first-paint] [--cwd DIR] -- PROGRAM ARGS...\n");
        return 2;
    }
    if (cwd && chdir(cwd) != 0) {
        std::perror("chdir");
        return 2;
    }
    int out[2];
    if (pipe(out) != 0)
        return 2;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char *> childArgs(argv + i + 1, argv + argc);
    childArgs.push_back(nullptr);

    pid_t child = 0;
    const long long start = monotonicNs();
    if (posix_spawn(&child, childArgs[0], &actions, nullptr, childArgs.data(), environ) != 0) {
        std::perror("posix_spawn");
        return 2;
    }
    // While this copy of the write end stays open, the read below never sees the end of the
    // stream.
    close(out[1]);
    const long long painted = readFirstPaint(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    const long long end = firstPaint ? painted : monotonicNs();
    if (end < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "velbench-launch: %s did not %s\n", childArgs[0],
                     firstPaint ? "report its first frame" : "end well");
        return 1;
    }
    // For example, 5000000000 to 5250000000 ns prints 0.250000.
    std::printf("ELAPSED %.6f\n", (end - start) / 1e9);
    return 0;
}
