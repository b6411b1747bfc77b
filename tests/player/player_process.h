// Runs vdraprint as a child process of the test with what a user's shell
// would give it: arguments, environment additions, umask, a file size limit,
// another user; its standard output and error are collected, its peak
// memory taken from the kernel. A child that does not end within the bound
// is killed, and the run says so, so no test can hang on it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace playertest {

struct PlayerOptions {
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
    mode_t umask = 022;
    std::optional<rlim_t> fileSizeLimit;
    std::optional<uid_t> user;
    std::string workingFolder;
    // Far beyond any job of the tests; a run past it is killed.
    int boundSeconds = 120;
};

struct PlayerRun {
    int status = -1;      // exit status, -1 when it did not exit
    int signal = 0;       // the signal that ended it, if one did
    bool killed = false;  // it ran past the bound
    std::string out;
    std::string err;
    long peakKilobytes = 0;

    bool OneLine() const { return !err.empty() && err.find('\n') == err.size() - 1; }
};

inline double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

inline std::string PlayerPath() { return std::string(VDRA_BIN_DIR) + "/vdraprint"; }

// The child side after fork: never returns.
[[noreturn]] inline void ExecPlayer(const PlayerOptions& options, int outFd, int errFd) {
    dup2(outFd, STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) {
        dup2(devNull, STDIN_FILENO);
    }
    umask(options.umask);
    for (const auto& [name, value] : options.environment) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    if (options.fileSizeLimit) {
        rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (!options.workingFolder.empty() && chdir(options.workingFolder.c_str()) != 0) {
        _exit(126);
    }
    if (options.user && (setgid(*options.user) != 0 || setuid(*options.user) != 0)) {
        _exit(126);
    }
    const std::string program = PlayerPath();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : options.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

// Waits for the child, reading both pipes to their end; kills it past the
// bound. onErr sees the error output as it comes.
template <typename OnErr>
PlayerRun Collect(pid_t pid, int outRead, int errRead, int boundSeconds, OnErr onErr) {
    PlayerRun run;
    const double deadline = Now() + boundSeconds;
    bool outOpen = true;
    bool errOpen = true;
    while (outOpen || errOpen) {
        pollfd fds[2] = {{outOpen ? outRead : -1, POLLIN, 0}, {errOpen ? errRead : -1, POLLIN, 0}};
        const int left = static_cast<int>((deadline - Now()) * 1000);
        if (left <= 0) {
            kill(pid, SIGKILL);
            run.killed = true;
            break;
        }
        if (poll(fds, 2, left) < 0 && errno != EINTR) {
            break;
        }
        char buffer[65536];
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            const ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
            if (n <= 0) {
                (i == 0 ? outOpen : errOpen) = false;
                continue;
            }
            if (i == 0) {
                run.out.append(buffer, static_cast<std::size_t>(n));
            } else {
                run.err.append(buffer, static_cast<std::size_t>(n));
                onErr(run.err);
            }
        }
    }
    close(outRead);
    close(errRead);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.peakKilobytes = usage.ru_maxrss;
    return run;
}

template <typename OnErr>
PlayerRun RunPlayer(const PlayerOptions& options, OnErr onErr) {
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        return PlayerRun{};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        ExecPlayer(options, outPipe[1], errPipe[1]);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return PlayerRun{};
    }
    return Collect(pid, outPipe[0], errPipe[0], options.boundSeconds, onErr);
}

inline PlayerRun RunPlayer(const PlayerOptions& options) {
    return RunPlayer(options, [](const std::string&) {});
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The names in a folder, sorted, so a test sees what was left behind.
inline std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace playertest
