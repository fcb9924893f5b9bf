// Runs in the live benchmark's guest: how long a tmux pane takes to show a
// change. The pane is watched through one control-mode client (tmux -C), so
// that a look at it is a command on a pipe rather than a tmux process of its
// own, which costs the emulated machine a tenth of a second to start.
//
//   pane-timer TMUX SOCKET START [--shows TEXT]... [--lacks TEXT]... [--changes]
//              [--ready FILE] [--screen FILE]
//
// START is when the time starts: `now`, `appears:PATH` or `goes:PATH` (the
// path looked at every 2 ms), or `keys:KEY` (sent to the pane through the
// client). From then the pane is captured every 20 ms until it shows every
// --shows text, none of the --lacks texts and, with --changes, differs from
// the capture taken before START. --ready FILE is made once that first
// capture is taken, for the caller to make the change only then; --screen
// FILE gets the capture that passed. Prints the microseconds from START to
// the moment before that capture, the captures taken since START and the
// microseconds from the first of them to the last. Exit status 1, with the
// reason, when the start or the screen does not come within 30 s or tmux
// fails; 3 when tmux gave no first capture, before anything was timed or
// sent (the caller may try again); 2 for a wrong command line.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t giveUpUs = 30'000'000;
constexpr useconds_t capturePauseUs = 20'000;
constexpr useconds_t pathPauseUs = 2'000;
constexpr int answerTimeoutMs = 10'000;

std::int64_t nowUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

struct Options {
    std::string tmux;
    std::string socket;
    std::string start;
    std::vector<std::string> shows;
    std::vector<std::string> lacks;
    bool changes = false;
    std::string ready;
    std::string screen;
};

std::optional<Options> parseOptions(int argc, char** argv) {
    if (argc < 4) return std::nullopt;
    Options options{argv[1], argv[2], argv[3], {}, {}, false, {}, {}};
    for (int i = 4; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--changes") {
            options.changes = true;
            continue;
        }
        if (i + 1 >= argc) return std::nullopt;
        const std::string value = argv[++i];
        if (word == "--shows")
            options.shows.push_back(value);
        else if (word == "--lacks")
            options.lacks.push_back(value);
        else if (word == "--ready")
            options.ready = value;
        else if (word == "--screen")
            options.screen = value;
        else
            return std::nullopt;
    }
    return options;
}

// One tmux client in control mode: commands go in a line each, and each
// answer comes back between "%begin TIME NUMBER FLAGS" and "%end" with the
// same three words, among notifications outside such blocks.
class ControlClient {
public:
    ControlClient() = default;
    ControlClient(const ControlClient&) = delete;
    ControlClient& operator=(const ControlClient&) = delete;
    ~ControlClient() { stop(); }

    bool start(const std::string& tmux, const std::string& socket) {
        int commands[2];
        int answers[2];
        if (pipe(commands) != 0 || pipe(answers) != 0) return false;
        child = fork();
        if (child < 0) return false;
        if (child == 0) {
            dup2(commands[0], 0);
            dup2(answers[1], 1);
            for (const int fd : {commands[0], commands[1], answers[0], answers[1]}) close(fd);
            execl(tmux.c_str(), tmux.c_str(), "-S", socket.c_str(), "-C", "attach-session",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(commands[0]);
        close(answers[1]);
        toTmux = commands[1];
        fromTmux = answers[0];
        return true;
    }

    // The answer's lines, each ending in a newline; nothing when tmux
    // answered with an error, ended or said nothing for ten seconds.
    std::optional<std::string> command(const std::string& text) {
        const std::string line = text + "\n";
        if (write(toTmux, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return std::nullopt;
        std::string received;
        // The attach's own answer (flags 0) comes first; this client's have flags 1.
        do {
            if (!readLine(&received)) return std::nullopt;
        } while (received.rfind("%begin ", 0) != 0 || received.substr(received.rfind(' ')) != " 1");
        const std::string words = received.substr(std::string("%begin").size());
        std::string answer;
        for (;;) {
            if (!readLine(&received)) return std::nullopt;
            if (received == "%end" + words) return answer;
            if (received == "%error" + words) return std::nullopt;
            answer += received + "\n";
        }
    }

private:
    bool readLine(std::string* line) {
        for (;;) {
            const std::size_t end = buffered.find('\n');
            if (end != std::string::npos) {
                *line = buffered.substr(0, end);
                buffered.erase(0, end + 1);
                return true;
            }
            pollfd waiting{fromTmux, POLLIN, 0};
            if (poll(&waiting, 1, answerTimeoutMs) <= 0) return false;
            char bytes[65536];
            const ssize_t got = read(fromTmux, bytes, sizeof bytes);
            if (got <= 0) return false;
            buffered.append(bytes, static_cast<std::size_t>(got));
        }
    }

    // Closing its input detaches the client; the session goes on. A client
    // that does not end within a second is ended, so that the caller's wait
    // for this program always ends.
    void stop() {
        if (toTmux >= 0) close(toTmux);
        if (fromTmux >= 0) close(fromTmux);
        for (int tries = 0; child > 0 && waitpid(child, nullptr, WNOHANG) == 0; ++tries) {
            if (tries == 100) kill(child, SIGKILL);
            usleep(10'000);
        }
        toTmux = fromTmux = -1;
        child = -1;
    }

    pid_t child = -1;
    int toTmux = -1;
    int fromTmux = -1;
    std::string buffered;
};

bool pathExists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

// When the change started, or nothing when it did not come in time.
std::optional<std::int64_t> waitForStart(const std::string& start, ControlClient& client) {
    if (start == "now") return nowUs();
    if (start.rfind("keys:", 0) == 0) {
        const std::int64_t pressed = nowUs();
        if (!client.command("send-keys " + start.substr(5))) return std::nullopt;
        return pressed;
    }
    const bool appears = start.rfind("appears:", 0) == 0;
    const std::string path = start.substr(start.find(':') + 1);
    const std::int64_t giveUp = nowUs() + giveUpUs;
    while (nowUs() < giveUp) {
        const std::int64_t looked = nowUs();
        if (pathExists(path) == appears) return looked;
        usleep(pathPauseUs);
    }
    return std::nullopt;
}

bool screenPasses(const std::string& screen, const Options& options, const std::string& before) {
    for (const std::string& text : options.shows)
        if (screen.find(text) == std::string::npos) return false;
    for (const std::string& text : options.lacks)
        if (screen.find(text) != std::string::npos) return false;
    return !options.changes || screen != before;
}

bool validStart(const std::string& start) {
    return start == "now" || start.rfind("keys:", 0) == 0 || start.rfind("appears:", 0) == 0 ||
           start.rfind("goes:", 0) == 0;
}

int fail(const char* reason, int status = 1) {
    std::fprintf(stderr, "pane-timer: %s\n", reason);
    return status;
}

constexpr int noFirstLook = 3;

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options || !validStart(options->start)) {
        std::fprintf(stderr,
                     "usage: pane-timer TMUX SOCKET now|appears:PATH|goes:PATH|keys:KEY [--shows TEXT]... "
                     "[--lacks TEXT]... [--changes] [--ready FILE] [--screen FILE]\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);  // a tmux that ended is an answer that never comes
    ControlClient client;
    if (!client.start(options->tmux, options->socket)) return fail("tmux could not be started", noFirstLook);
    // Without the pane's output as notifications there is less to read past.
    client.command("refresh-client -f no-output");
    const std::optional<std::string> before = client.command("capture-pane -p");
    if (!before) return fail("tmux gave no first capture of the pane", noFirstLook);
    if (!options->ready.empty()) std::ofstream(options->ready).put('\n');
    const std::optional<std::int64_t> started = waitForStart(options->start, client);
    if (!started) return fail("the change did not start within 30 s");
    std::int64_t firstLook = 0;
    for (long captures = 1; nowUs() - *started < giveUpUs; ++captures) {
        const std::int64_t looked = nowUs();
        if (captures == 1) firstLook = looked;
        const std::optional<std::string> screen = client.command("capture-pane -p");
        if (!screen) return fail("tmux gave no capture of the pane (has the program ended?)");
        if (screenPasses(*screen, *options, *before)) {
            if (!options->screen.empty()) std::ofstream(options->screen) << *screen;
            std::printf("%lld %ld %lld\n", static_cast<long long>(looked - *started), captures,
                        static_cast<long long>(looked - firstLook));
            return 0;
        }
        usleep(capturePauseUs);
    }
    return fail("the pane did not show the change within 30 s");
}
