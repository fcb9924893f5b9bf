// Runs in the live benchmark's guest (as root): times commands in
// interleaved rounds and writes one line per run.
//
//   bench-runner ROUNDS COMMANDS OUTPUT
//
// COMMANDS has one command a line, "name<TAB>root|user<TAB>shell text". Every
// run is `/bin/sh -c TEXT` with standard output and error on /dev/null, so
// a command named ":" measures what starting the shell costs. Each round
// runs every command once, starting one further along the list than the
// round before, so no command always follows the same one. OUTPUT gets
// "name<TAB>round<TAB>microseconds<TAB>exit status" per run; a run that
// takes more than two minutes is ended by SIGALRM (status 142), so the
// rounds end.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The ordinary user of the guest's /etc/passwd.
constexpr uid_t userId = 1000;
constexpr gid_t groupId = 1000;

constexpr unsigned longestRunSeconds = 120;

struct Command {
    std::string name;
    bool asUser = false;
    std::string text;
};

std::vector<Command> readCommands(const char* path) {
    std::vector<Command> commands;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t first = line.find('\t');
        const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos) continue;
        commands.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1) == "user",
                            line.substr(second + 1)});
    }
    return commands;
}

std::int64_t nowMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

[[noreturn]] void runChild(const Command& command) {
    const int quiet = open("/dev/null", O_RDWR);
    dup2(quiet, 0);  // nothing may wait for an answer from the console
    dup2(quiet, 1);
    dup2(quiet, 2);
    if (command.asUser && (setgroups(0, nullptr) != 0 || setgid(groupId) != 0 || setuid(userId) != 0)) _exit(126);
    execl("/bin/sh", "sh", "-c", command.text.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

// Microseconds from fork to the end of the wait; *status the exit status.
std::int64_t timedRun(const Command& command, int* status) {
    const std::int64_t start = nowMicroseconds();
    const pid_t child = fork();
    if (child == 0) {
        alarm(longestRunSeconds);  // kept across exec: SIGALRM ends the run
        runChild(command);
    }
    int waitStatus = 0;
    if (child < 0 || waitpid(child, &waitStatus, 0) != child) {
        *status = -1;
        return 0;
    }
    const std::int64_t elapsed = nowMicroseconds() - start;
    *status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench-runner ROUNDS COMMANDS OUTPUT\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const std::vector<Command> commands = readCommands(argv[2]);
    std::FILE* output = std::fopen(argv[3], "w");
    if (rounds <= 0 || commands.empty() || output == nullptr) {
        std::fprintf(stderr, "bench-runner: nothing to run, or %s cannot be written\n", argv[3]);
        return 1;
    }
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t step = 0; step < commands.size(); ++step) {
            const Command& command = commands[(static_cast<std::size_t>(round) + step) % commands.size()];
            int status = 0;
            const std::int64_t elapsed = timedRun(command, &status);
            std::fprintf(output, "%s\t%d\t%lld\t%d\n", command.name.c_str(), round, static_cast<long long>(elapsed),
                         status);
        }
        std::fflush(output);
    }
    std::fclose(output);
    return 0;
}
