// The single-instance listener under abuse, while the editor runs: uvaktext-headless listens, and
// local clients open CONNECTIONS connections (10,000 by default), eight at a time: wrong tokens, half
// lines, silent clients, lines of 4 KiB and more, bad requests, and valid hand-offs mixed in.
// Checks that every valid hand-off is answered "ok" and queued exactly once, that nothing else is
// answered or queued, that the editor keeps answering app_info meanwhile (timed against app_info
// before the storm), and that the harness has as many descriptors and threads after the storm as
// before. Prints the figures; exits 1 when a check fails.
#include "bench/bench_support.hh"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using namespace uvak::bench;
using Json = nlohmann::json;

// uvaktext-headless with a home of its own; a reader thread sorts its output into replies and events.
class Editor {
public:
    explicit Editor(const std::string& home)
    {
        const Piped piped = start_piped(UVAK_HEADLESS_PATH, home);
        pid_ = piped.pid;
        to_ = piped.to;
        from_ = piped.from;
        reader_ = std::thread([this] { read_output(); });
    }

    ~Editor()
    {
        ::close(to_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reader_.join();
        ::close(from_);
    }

    Json call(const std::string& cmd, const Json& args = Json::object())
    {
        std::unique_lock lock(mutex_);
        const int id = ++last_id_;
        std::string line = Json{{"id", id}, {"cmd", cmd}, {"args", args}}.dump() + "\n";
        if (::write(to_, line.data(), line.size()) != ssize_t(line.size()))
            std::abort();
        if (!changed_.wait_for(lock, std::chrono::seconds(30), [&] { return replies_.count(id) != 0; })) {
            std::fprintf(stderr, "instance_soak: no reply to %s\n", cmd.c_str());
            std::abort();
        }
        Json reply = std::move(replies_[id]);
        replies_.erase(id);
        return reply;
    }

    int launch_events()
    {
        std::lock_guard lock(mutex_);
        return launch_events_;
    }

    pid_t pid() const { return pid_; }

private:
    void read_output()
    {
        std::string pending;
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(from_, buffer, sizeof buffer);
            if (n <= 0)
                return;
            pending.append(buffer, std::size_t(n));
            std::size_t start = 0;
            for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
                auto value = Json::parse(pending.substr(start, end - start), nullptr, false);
                std::lock_guard lock(mutex_);
                if (value.contains("event"))
                    launch_events_ += value["event"] == "launch";
                else if (value.contains("id") && value["id"].is_number()) {
                    const int id = value["id"].get<int>();
                    replies_[id] = std::move(value);
                }
                changed_.notify_all();
            }
            pending.erase(0, start);
        }
    }

    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, Json> replies_;
    int last_id_ = 0;
    int launch_events_ = 0;
};

std::size_t count_entries(const std::string& folder)
{
    std::size_t count = 0;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir))
            count += entry->d_name[0] != '.';
        ::closedir(dir);
    }
    return count;
}

enum class Kind {
    valid,        // token and request, LF
    valid_crlf,   // token and request, CRLF, new_window false written out
    valid_long,   // a request line of 8 KiB
    wrong_token,  // a token of the right length with one digit changed, then a request
    short_token,  // half the token, then the end of the stream
    half_request, // token, then half a request and the end of the stream
    long_line,    // a first line of 5,000 bytes
    no_files,     // token and a request without files
    gone,         // connects, sends nothing, leaves after 20 ms
    silent,       // connects and sends nothing until the editor hangs up (3 s)
};

Kind kind_of(int i)
{
    // One silent client in a thousand: each holds the listener for its whole read time limit.
    if (i % 1000 == 999)
        return Kind::silent;
    static const Kind mix[] = {Kind::valid, Kind::wrong_token, Kind::valid_crlf, Kind::short_token, Kind::valid,
        Kind::half_request, Kind::valid_long, Kind::long_line, Kind::valid, Kind::no_files, Kind::gone,
        Kind::wrong_token};
    return mix[i % std::size(mix)];
}

bool is_valid(Kind kind)
{
    return kind == Kind::valid || kind == Kind::valid_crlf || kind == Kind::valid_long;
}

std::string path_of(int i)
{
    return "/soak/" + std::to_string(i) + ".txt";
}

std::string request_of(int i, const std::string& token)
{
    const std::string path = path_of(i);
    switch (kind_of(i)) {
    case Kind::valid: return token + "\n" + Json{{"files", {path}}}.dump() + "\n";
    case Kind::valid_crlf: return token + "\r\n" + Json{{"files", {path}}, {"new_window", false}}.dump() + "\r\n";
    case Kind::valid_long:
        return token + "\n" + Json{{"files", {path}}, {"padding", std::string(8192, 'x')}}.dump() + "\n";
    case Kind::wrong_token: {
        std::string wrong = token;
        wrong[std::size_t(i) % wrong.size()] = wrong[std::size_t(i) % wrong.size()] == '0' ? '1' : '0';
        return wrong + "\n" + Json{{"files", {path}}}.dump() + "\n";
    }
    case Kind::short_token: return token.substr(0, token.size() / 2);
    case Kind::half_request: {
        std::string line = Json{{"files", {path}}}.dump();
        return token + "\n" + line.substr(0, line.size() / 2);
    }
    case Kind::long_line: return std::string(5000, 'a') + "\n" + Json{{"files", {path}}}.dump() + "\n";
    case Kind::no_files: return token + "\n" + Json{{"paths", {path}}}.dump() + "\n";
    case Kind::gone:
    case Kind::silent: return {};
    }
    return {};
}

struct Tally {
    std::atomic<int> answered{0};    // valid hand-offs answered "ok"
    std::atomic<int> unanswered{0};  // valid hand-offs without "ok"
    std::atomic<int> refused{0};     // abuse closed without a reply
    std::atomic<int> misanswered{0}; // abuse that got a reply
    std::atomic<int> unconnected{0};
};

// One connection of kind_of(i); the reply is whatever the editor writes before it closes.
void client(std::uint16_t port, const std::string& token, int i, Tally& tally)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval limit{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ++tally.unconnected;
        ::close(fd);
        return;
    }
    const Kind kind = kind_of(i);
    if (kind == Kind::gone) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::close(fd);
        ++tally.refused;
        return;
    }
    const std::string request = request_of(i, token);
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    if (kind != Kind::silent)
        ::shutdown(fd, SHUT_WR);
    std::string reply;
    char buffer[64];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, std::size_t(n));
    ::close(fd);
    if (is_valid(kind))
        ++(reply == "ok\n" ? tally.answered : tally.unanswered);
    else
        ++(reply.empty() ? tally.refused : tally.misanswered);
}

double median_of(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

std::string loadavg()
{
    std::ifstream in("/proc/loadavg");
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    const int connections = argc > 1 ? std::atoi(argv[1]) : 10000;
    constexpr int clients = 8;
    ::signal(SIGPIPE, SIG_IGN);
    const std::string home = temp_dir("uvak-instance-soak");
    std::printf("# load before: %s\n", loadavg().c_str());
    bool failed = false;
    {
        Editor editor(home);
        const Json listened = editor.call("harness.listen");
        if (!listened.contains("ok")) {
            std::fprintf(stderr, "instance_soak: %s\n", listened.dump().c_str());
            return 1;
        }
        const auto port = listened["ok"].get<std::uint16_t>();
        std::ifstream record(home + "/.config/ca.evrane.uvaktext/instance.json");
        const std::string token = Json::parse(record)["token"].get<std::string>();

        // Warm up: a few hand-offs and commands, so that every thread and descriptor the editor keeps
        // exists before the first count.
        Tally warm;
        for (int i = 0; i < 12; ++i)
            client(port, token, i, warm);
        editor.call("take_launches");
        std::vector<double> quiet;
        for (int i = 0; i < 50; ++i)
            quiet.push_back(millis([&] { editor.call("app_info"); }));
        const std::string proc = "/proc/" + std::to_string(editor.pid());
        const std::size_t fds_before = count_entries(proc + "/fd");
        const std::size_t tasks_before = count_entries(proc + "/task");
        const int events_before = editor.launch_events();

        Tally tally;
        std::atomic<int> next{0};
        std::atomic<bool> storming{true};
        std::vector<double> busy;
        std::thread probe([&] {
            while (storming) {
                busy.push_back(millis([&] { editor.call("app_info"); }));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const double storm_ms = millis([&] {
            std::vector<std::thread> pool;
            for (int c = 0; c < clients; ++c)
                pool.emplace_back([&] {
                    for (int i; (i = next++) < connections;)
                        client(port, token, i, tally);
                });
            for (auto& thread : pool)
                thread.join();
        });
        storming = false;
        probe.join();

        // Every valid hand-off queued exactly once, and nothing else.
        const Json taken = editor.call("take_launches")["ok"];
        std::map<std::string, int> seen;
        for (const auto& path : taken)
            ++seen[path.get<std::string>()];
        int valid = 0, once = 0, stray = 0;
        for (int i = 0; i < connections; ++i) {
            const auto found = seen.find(path_of(i));
            const int times = found == seen.end() ? 0 : found->second;
            if (is_valid(kind_of(i))) {
                ++valid;
                once += times == 1;
            } else {
                stray += times;
            }
        }
        const int events = editor.launch_events() - events_before;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::size_t fds_after = count_entries(proc + "/fd");
        const std::size_t tasks_after = count_entries(proc + "/task");

        std::printf("# load after: %s\n", loadavg().c_str());
        std::printf("instance_soak: %d connections in %.1f s, %d at a time; %d valid hand-offs, %d silent clients\n",
            connections, storm_ms / 1000, clients, valid, connections / 1000);
        std::printf("instance_soak answered ok: %d of %d valid (%d without ok); abuse refused: %d, answered: %d; "
                    "failed connects: %d\n",
            tally.answered.load(), valid, tally.unanswered.load(), tally.refused.load(), tally.misanswered.load(),
            tally.unconnected.load());
        std::printf(
            "instance_soak queued exactly once: %d of %d; %zu paths taken; stray paths: %d; launch events: %d\n", once,
            valid, std::size_t(taken.size()), stray, events);
        std::printf("instance_soak descriptors: %zu before, %zu after; threads: %zu before, %zu after\n", fds_before,
            fds_after, tasks_before, tasks_after);
        const double quiet_ms = median_of(quiet);
        const double busy_max = busy.empty() ? 0 : *std::max_element(busy.begin(), busy.end());
        std::printf("# app_info when quiet: median %.3f ms; during the storm: %zu calls, median %.3f ms, max %.1f ms\n",
            quiet_ms, busy.size(), median_of(busy), busy_max);
        print("instance_soak app_info median during the storm", median_of(busy), "ms", median_of(busy) / quiet_ms, 10);

        failed = tally.answered != valid || tally.misanswered != 0 || tally.unconnected != 0 || once != valid ||
            stray != 0 || int(taken.size()) != valid || events != valid || fds_after != fds_before ||
            tasks_after != tasks_before;
    }
    std::filesystem::remove_all(home);
    if (failed)
        std::printf("instance_soak: FAILED\n");
    return failed ? 1 : 0;
}
