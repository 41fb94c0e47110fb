// read_text and write_text of a 50 MiB UTF-8 file through uvaktext-headless, reply included, against
// what cannot be avoided, measured in the same run:
// - reading: reading the file into memory and validating it as UTF-8 once; and the harness's peak
//   resident memory against the file size;
// - writing: `dd conv=fsync` of the same bytes; and, to read that ratio by, what any server of JSON
//   lines pays before it can write a text: a plain child that takes each request line whole from the
//   same pipe and writes its bytes as they are, synchronised and renamed over the file, as a save is.
#include "base/fd_io.hh"
#include "base/utf8.hh"
#include "bench/bench_support.hh"

#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

using namespace uvak::bench;

class Harness {
public:
    explicit Harness(const Piped& piped)
    {
        pid_ = piped.pid;
        to_ = piped.to;
        from_ = piped.from;
    }

    ~Harness()
    {
        ::close(to_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ::close(from_);
    }

    // Sends one request line and reads one reply line, which stays valid until the next exchange. The
    // receiving buffer is kept from one exchange to the next, so that only the harness's own memory is
    // fresh in each run.
    std::string_view exchange(const std::string& request)
    {
        pending_.erase(0, consumed_);
        consumed_ = 0;
        if (uvak::base::write_all(to_, request) != 0)
            std::abort();
        // The reply's end is looked for only in what arrived since the last look: a 50 MiB line would
        // otherwise be scanned again for every block.
        std::size_t scanned = 0;
        for (;;) {
            if (auto end = pending_.find('\n', scanned); end != std::string::npos) {
                consumed_ = end + 1;
                return std::string_view(pending_).substr(0, end);
            }
            scanned = pending_.size();
            if (pending_.capacity() - pending_.size() < block)
                pending_.reserve(std::max(pending_.capacity() * 2, pending_.size() + block));
            const std::size_t old = pending_.size();
            pending_.resize(old + block);
            const ssize_t n = ::read(from_, pending_.data() + old, block);
            if (n <= 0)
                std::abort();
            pending_.resize(old + std::size_t(n));
        }
    }

    // Peak resident memory so far, from /proc.
    std::uint64_t peak_rss() const
    {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string word;
        while (status >> word)
            if (word == "VmHWM:") {
                std::uint64_t kib = 0;
                status >> kib;
                return kib * 1024;
            }
        return 0;
    }

private:
    static constexpr std::size_t block = std::size_t(1) << 20;
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string pending_;
    std::size_t consumed_ = 0;
};

// The least a line server does to save: the whole request line received into a buffer kept from one
// request to the next, its bytes written to a new file, synchronised, renamed over `target`, and the
// folder synchronised. It answers "ok".
int write_lines_as_they_are(const std::string& target)
{
    ::fcntl(0, F_SETPIPE_SZ, 1 << 20);
    const std::string directory = std::filesystem::path(target).parent_path();
    const std::string temporary = target + ".tmp";
    std::string buffer;
    std::size_t used = 0;
    for (;;) {
        if (used == buffer.size())
            buffer.resize(std::max<std::size_t>(buffer.size() * 2, std::size_t(1) << 20));
        const ssize_t n = ::read(0, buffer.data() + used, buffer.size() - used);
        if (n <= 0)
            return 0;
        const auto* end = static_cast<const char*>(std::memchr(buffer.data() + used, '\n', std::size_t(n)));
        used += std::size_t(n);
        if (end == nullptr)
            continue;
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (uvak::base::write_all(fd, {buffer.data(), std::size_t(end - buffer.data())}) != 0)
            return 1;
        if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0)
            return 1;
        const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
        ::fsync(dir);
        ::close(dir);
        used = 0;
        if (::write(1, "\"ok\"\n", 5) != 5)
            return 1;
    }
}

} // namespace

int main()
{
    const std::size_t size = 50u << 20;
    const std::string dir = temp_dir("uvak-headless-bench");
    const std::string source = dir + "/source.txt";
    const std::string target = dir + "/target.txt";
    make_text_file(source, size);

    const double limit = best_of(3, [&] {
        auto bytes = read_whole(source);
        if (!uvak::base::is_valid_utf8(bytes))
            std::abort();
    });

    std::string text;
    double read = 1e300;
    std::uint64_t peak = 0;
    {
        Harness harness(start_piped(UVAK_HEADLESS_PATH));
        const std::string request =
            nlohmann::json{{"id", 1}, {"cmd", "read_text"}, {"args", {{"path", source}}}}.dump() + "\n";
        std::string_view reply;
        for (int i = 0; i < 3; ++i)
            read = std::min(read, millis([&] { reply = harness.exchange(request); }));
        peak = harness.peak_rss();
        text = reply;
    }
    if (text.find("\"ok\"") == std::string::npos)
        std::abort();
    print("read_text 50 MiB through the harness", read, "ms", read / limit, 2);
    print("read_text harness peak memory", double(peak) / (1 << 20), "MiB", double(peak) / double(size), 3);

    auto opened = nlohmann::json::parse(text);
    const std::string request = nlohmann::json{{"id", 2}, {"cmd", "write_text"},
                                    {"args",
                                        {{"path", target}, {"text", opened["ok"]["text"]}, {"encoding", "UTF-8"},
                                            {"bom", false}, {"eol", "lf"}}}}
                                    .dump() +
        "\n";
    opened = nullptr;
    text.clear();
    const std::string dd = "dd if=" + source + " of=" + dir + "/dd.txt bs=4M conv=fsync status=none";
    // Writing is the noisier figure on a shared machine: each side has five tries.
    const double floor = best_of(5, [&] {
        if (std::system(dd.c_str()) != 0)
            std::abort();
    });
    const auto best_exchange = [&request](const Piped& piped) {
        Harness harness(piped);
        double best = 1e300;
        for (int i = 0; i < 5; ++i)
            best = std::min(best, millis([&] {
                if (harness.exchange(request).find("\"ok\"") == std::string::npos)
                    std::abort();
            }));
        return best;
    };
    const double write = best_exchange(start_piped(UVAK_HEADLESS_PATH));
    const double plain = best_exchange(start_child([&] { return write_lines_as_they_are(dir + "/plain.txt"); }));
    print("write_text 50 MiB through the harness", write, "ms", write / floor, 1.5);
    print("write_text 50 MiB through a plain line server (no decoding, no checks)", plain, "ms", plain / floor, 0);

    std::filesystem::remove_all(dir);
    return 0;
}
