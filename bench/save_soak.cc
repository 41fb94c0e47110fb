// The crash campaign of text saves, run by `./uvak soak [KILLS]`: uvaktext-headless saves a file
// through write_text over and over, a new version each time, and is killed with SIGKILL at random
// moments, KILLS times (1000 by default) on each road of a save: a rename over the file, and an
// in-place rewrite of a file with a second hard link. Both are saved through a symbolic link. After
// every kill the file holds a whole version (on the in-place road, or its leftover copy does, and the
// next save goes on from there as it is), the links, owner, group and mode are those it had, and the
// only temporaries are those of killed backends that no later save could remove yet. Prints the
// counts and how many versions were seen whole on disk; the exit status is 1 at the first fault.
#include "base/fd_io.hh"
#include "base/unique_fd.hh"
#include "editor/backend/textio/atomic_write.hh"
#include "editor/backend/textio/in_place.hh"
#include "editor/backend/textio/save_files.hh"
#include "tests/support/child.hh"
#include "tests/support/crash_campaign.hh"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using namespace uvak::textio;
using uvak::test_support::CrashCounts;
using uvak::test_support::CrashPlan;
using uvak::test_support::run_crash_campaign;
using Clock = std::chrono::steady_clock;

constexpr uid_t other_user = 65534;
constexpr gid_t other_group = 65534;

std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool send_all(int fd, const std::string& bytes)
{
    return uvak::base::write_all(fd, bytes) == 0;
}

// The texts saved: version n holds its number on its first line, 1 MiB of one letter, and its number
// again on its last, so that a whole version is told from a torn one, and versions from each other.
std::string version(unsigned n)
{
    std::string out = "version " + std::to_string(n) + "\n";
    out.append(std::size_t(1) << 20, char('a' + n % 26));
    return out + "\nfin " + std::to_string(n) + "\n";
}

// The number of the version `content` holds whole, if it does.
std::optional<unsigned> whole_version(const std::string& content)
{
    constexpr std::string_view head = "version ";
    if (!content.starts_with(head))
        return std::nullopt;
    const unsigned n = unsigned(std::strtoul(content.c_str() + head.size(), nullptr, 10));
    if (content != version(n))
        return std::nullopt;
    return n;
}

// One uvaktext-headless. Once it has answered a first request, a thread sends it saves of `target`,
// versions `first` + 1, + 2, …, each after the reply to the one before, until it is killed or, with
// `limit`, has made that many.
class Backend {
public:
    Backend(const fs::path& target, unsigned first, unsigned limit = 0)
    {
        const auto child = uvak::test_support::spawn_piped(
            UVAK_HEADLESS_PATH, {}, uvak::test_support::environment_with(std::vector<uvak::test_support::EnvChange>{}));
        pid_ = child.pid;
        input_.reset(child.input);
        output_.reset(child.output);
        to_ = input_.get();
        from_ = output_.get();
        if (!send_all(to_,
                R"({"id":0,"cmd":"app_info"})"
                "\n") ||
            !read_line())
            return;
        saver_ = std::thread([this, target, first, limit] {
            for (unsigned n = 0; limit == 0 || n < limit; ++n) {
                const nlohmann::json request{{"id", n + 1}, {"cmd", "write_text"},
                    {"args",
                        {{"path", target.string()}, {"text", version(first + n + 1)}, {"encoding", "UTF-8"},
                            {"bom", false}, {"eol", "lf"}}}};
                if (!send_all(to_, request.dump() + "\n"))
                    return;
                std::optional<nlohmann::json> reply = read_line();
                if (!reply)
                    return;
                if (!reply->contains("ok")) {
                    refused_ = reply->dump();
                    return;
                }
                ++saves_;
            }
        });
    }

    ~Backend() { join(); }

    pid_t pid() const { return pid_; }
    // Saves answered before the kill.
    int saves() const { return saves_; }
    // A save the backend refused, in its reply's words.
    const std::string& refused() const { return refused_; }
    // After the kill: the saving thread sees the end of the pipe and stops.
    void join()
    {
        if (saver_.joinable())
            saver_.join();
    }
    // With a limit: waits for the last save, then lets the backend end as it would.
    void finish()
    {
        join();
        input_.reset();
        ::waitpid(pid_, nullptr, 0);
    }

private:
    std::optional<nlohmann::json> read_line()
    {
        char buffer[1 << 14];
        for (;;) {
            if (auto end = pending_.find('\n'); end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return nlohmann::json::parse(line, nullptr, false);
            }
            const ssize_t n = ::read(from_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return std::nullopt;
            pending_.append(buffer, std::size_t(n));
        }
    }

    pid_t pid_ = -1;
    uvak::base::UniqueFd input_, output_; // its error stream is ours: it says little
    int to_ = -1;
    int from_ = -1;
    std::string pending_;
    std::thread saver_;
    std::atomic<int> saves_{0};
    std::string refused_;
};

struct Road {
    const char* name;
    bool hard_link;
};

struct Counts {
    int kills = 0;
    int saves = 0;  // answered by the backends before their kill
    int whole = 0;  // the file held a whole version, without a copy beside it
    int torn = 0;   // torn file, whole leftover copy beside it
    int copies = 0; // a whole leftover copy beside a whole file
    std::size_t most_temporaries = 0;
    std::set<unsigned> versions; // seen whole in the file or its copy after a kill
    std::string fault;
};

class Campaign {
public:
    Campaign(const Road& road, const fs::path& dir) : road_(road), dir_(dir)
    {
        std::ofstream(file_, std::ios::binary) << version(0);
        fs::create_symlink("big.txt", link_);
        if (road_.hard_link)
            fs::create_hard_link(file_, dir_ / "other.txt");
        // The rename road can keep another group only; the in-place road keeps another owner too.
        if (::geteuid() == 0 && ::chown(file_.c_str(), road_.hard_link ? other_user : 0, other_group) != 0)
            std::abort();
        ::chmod(file_.c_str(), 0640);
        ::stat(file_.c_str(), &expected_);
    }

    Counts run(int kills, std::chrono::microseconds longest_delay)
    {
        std::unique_ptr<Backend> backend;
        std::set<long> may_leave; // killed backends whose temporaries no later save has removed yet
        const CrashCounts done = run_crash_campaign(
            CrashPlan{kills, std::chrono::hours(24), longest_delay},
            [&] {
                // Numbers no other backend's saves reach.
                backend = std::make_unique<Backend>(link_, unsigned(counts_.kills + 1) * 100000);
                return backend->pid();
            },
            [&](pid_t pid) {
                backend->join();
                if (!backend->refused().empty())
                    return fail("a save was refused: " + backend->refused());
                counts_.saves += backend->saves();
                if (backend->saves() > 0)
                    may_leave.clear();
                may_leave.insert(long(pid));
                ++counts_.kills;
                return check(may_leave);
            });
        if (done.ended > 0 && counts_.fault.empty())
            fail("uvaktext-headless stopped on its own");
        backend.reset();
        if (counts_.fault.empty())
            final_save();
        return counts_;
    }

private:
    bool fail(const std::string& why)
    {
        counts_.fault = why;
        return false;
    }

    bool check(const std::set<long>& may_leave)
    {
        const std::optional<unsigned> in_file = whole_version(slurp(file_));
        if (in_file)
            counts_.versions.insert(*in_file);
        const fs::path copy = dir_ / leftover_name("big.txt");
        if (fs::exists(fs::symlink_status(copy))) {
            const std::optional<unsigned> in_copy = whole_version(slurp(copy));
            if (!in_copy)
                return fail("a torn leftover copy");
            counts_.versions.insert(*in_copy);
            ++(in_file ? counts_.copies : counts_.torn);
        } else if (!in_file) {
            return fail("torn file of " + std::to_string(fs::file_size(file_)) + " bytes without a leftover copy");
        } else {
            ++counts_.whole;
        }

        struct stat st;
        if (::lstat(link_.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || fs::read_symlink(link_) != "big.txt")
            return fail("the symbolic link was replaced");
        if (::stat(file_.c_str(), &st) != 0)
            return fail("the file is gone");
        if (st.st_uid != expected_.st_uid || st.st_gid != expected_.st_gid)
            return fail("owner or group changed");
        if ((st.st_mode & 07777) != (expected_.st_mode & 07777))
            return fail("mode changed");
        if (st.st_nlink != expected_.st_nlink || (road_.hard_link && st.st_ino != expected_.st_ino))
            return fail("hard links changed");

        std::size_t temporaries = 0;
        for (const std::string& name : leftovers()) {
            if (name == leftover_name("big.txt"))
                continue;
            const bool of_a_killed_save = std::any_of(may_leave.begin(), may_leave.end(), [&](long pid) {
                const std::string first = temporary_name("big.txt", pid, 0);
                return name.starts_with(first.substr(0, first.size() - std::string_view("0.tmp").size())) &&
                    name.ends_with(".tmp");
            });
            if (!of_a_killed_save)
                return fail("unexpected leftover " + name);
            ++temporaries;
        }
        counts_.most_temporaries = std::max(counts_.most_temporaries, temporaries);
        return true;
    }

    // Names in the folder besides the file and its links.
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (name != "big.txt" && name != "link.txt" && name != "other.txt")
                out.push_back(name);
        }
        return out;
    }

    // A save that runs to its end removes every temporary the killed ones left.
    void final_save()
    {
        Backend last(link_, 0, 1);
        last.finish();
        if (last.saves() != 1)
            fail("the last save did not finish");
        else if (auto left = leftovers(); !left.empty())
            fail("after a finished save, " + left.front() + " is still there");
    }

    Road road_;
    fs::path dir_;
    fs::path file_ = dir_ / "big.txt";
    fs::path link_ = dir_ / "link.txt";
    struct stat expected_ {};
    Counts counts_;
};

// One whole save through a fresh backend, as the longest kill delay is a few of these.
std::chrono::microseconds one_save(const fs::path& dir)
{
    fs::create_directories(dir);
    std::ofstream(dir / "big.txt", std::ios::binary) << version(0);
    Backend backend(dir / "big.txt", 0, 3);
    const auto started = Clock::now();
    backend.finish();
    const auto spent = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started) / 3;
    if (backend.saves() != 3)
        std::abort();
    fs::remove_all(dir);
    return spent;
}

} // namespace

int main(int argc, char** argv)
{
    const int kills = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (kills <= 0) {
        std::fprintf(stderr, "usage: save_soak [KILLS]\n");
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    const char* tmp = std::getenv("TMPDIR");
    std::string root = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/uvak-save-soak-XXXXXX";
    if (::mkdtemp(root.data()) == nullptr)
        return 2;
    ::chmod(root.c_str(), 0755);
    // The backends' per-user folder: never the user's own.
    ::setenv("HOME", (root + "/home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/home/.config").c_str(), 1);

    const std::chrono::microseconds save = one_save(fs::path(root) / "measure");
    std::printf("one save of 1 MiB through uvaktext-headless: %.1f ms; kills within %.1f ms of its start\n",
        double(save.count()) / 1000, 3.0 * double(save.count()) / 1000);
    std::printf("owner and group: %s\n",
        ::geteuid() == 0 ? "the file belongs to another group (rename) or user and group (in place)"
                         : "not changed (not running as root)");

    int status = 0;
    for (const Road& road : {Road{"rename", false}, Road{"in place", true}}) {
        const fs::path dir = fs::path(root) / (road.hard_link ? "in-place" : "rename");
        fs::create_directories(dir);
        Campaign campaign(road, dir);
        const Counts c = campaign.run(kills, save * 3);
        std::printf("%s: %d kills, %d saves finished before them; file whole %d, torn beside its whole leftover copy "
                    "%d, whole leftover copy beside a whole file %d; %zu versions seen whole; at most one copy and "
                    "%zu temporaries at once, none after a finished save: %s\n",
            road.name, c.kills, c.saves, c.whole, c.torn, c.copies, c.versions.size(), c.most_temporaries,
            c.fault.empty() ? "ok" : ("FAULT: " + c.fault).c_str());
        std::fflush(stdout);
        if (!c.fault.empty())
            status = 1;
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return status;
}
