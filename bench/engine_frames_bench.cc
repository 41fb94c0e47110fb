// A frame with a 64 MiB payload written by write_frame and read by read_frame through a pipe,
// against `cat` moving the same bytes from one pipe to another, in the same run.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "base/fd_io.hh"
#include "engine/protocol.hh"
#include "tests/support/child.hh"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using uvak::engine::Bytes;
constexpr std::size_t payload_size = 64u << 20;

double best_ms(int runs, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

// One frame through one pipe: the engine's writer on one side, its reader on the other.
void frame_through_pipe(const Bytes& payload)
{
    int p[2];
    if (pipe(p) != 0)
        return;
    std::thread writer([&] {
        uvak::engine::FdWriter w(p[1]);
        (void)uvak::engine::write_frame(
            w, uvak::engine::Json{{"id", 1}, {"ok", true}, {"px_w", 4096}, {"px_h", 4096}}, payload);
        ::close(p[1]);
    });
    uvak::engine::FdReader r(p[0]);
    auto frame = uvak::engine::read_frame(r);
    writer.join();
    ::close(p[0]);
    if (!std::holds_alternative<uvak::engine::Frame>(frame) ||
        std::get<uvak::engine::Frame>(frame).payload.size() != payload.size()) {
        std::fprintf(stderr, "engine_frames: frame lost\n");
    }
}

// The same bytes into `cat` and back out of it, read in cat's own buffer size.
void bytes_through_cat(const Bytes& payload, std::vector<std::uint8_t>& sink)
{
    const auto cat = uvak::test_support::spawn_piped(
        "/bin/cat", {}, uvak::test_support::environment_with(std::vector<uvak::test_support::EnvChange>{}));
    std::thread writer([&] {
        (void)uvak::base::write_all(cat.input, {reinterpret_cast<const char*>(payload.data()), payload.size()});
        ::close(cat.input);
    });
    std::size_t total = 0;
    for (;;) {
        ssize_t n = ::read(cat.output, sink.data(), sink.size());
        if (n <= 0)
            break;
        total += std::size_t(n);
    }
    writer.join();
    ::close(cat.output);
    int status;
    waitpid(cat.pid, &status, 0);
    if (total != payload.size())
        std::fprintf(stderr, "engine_frames: cat lost bytes\n");
}

} // namespace

int main()
{
    Bytes payload(payload_size);
    for (std::size_t i = 0; i < payload.size(); i += 4096)
        payload[i] = std::uint8_t(i >> 12);
    std::vector<std::uint8_t> sink(128 * 1024);

    // Alternated, so that a busy moment of the machine weighs on both sides alike.
    double cat_ms = 1e300, frame_ms = 1e300;
    for (int i = 0; i < 7; ++i) {
        cat_ms = std::min(cat_ms, best_ms(1, [&] { bytes_through_cat(payload, sink); }));
        frame_ms = std::min(frame_ms, best_ms(1, [&] { frame_through_pipe(payload); }));
    }
    std::printf("engine_frame_64mib_through_pipe: %.1f ms (cat %.1f ms) (ratio %.2f, goal ≤ 1.2)\n", frame_ms, cat_ms,
        frame_ms / cat_ms);
}
