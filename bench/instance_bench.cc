// Handing a launch to a running editor: `offer` against a real listener on loopback, until "ok".
// The plain exchange (connect, one line each way, no record, no JSON, no token check) is measured
// in the same run for comparison.
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "editor/backend/instance_listener.hh"

namespace {

using Clock = std::chrono::steady_clock;

// Takes its own copy because sorting reorders the samples. The list must not be empty, as index 0
// would then be read. With an even count the upper of the two middle values is returned: 300
// samples give index 150, the 151st smallest.
double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// A bare loopback server answering "ok" to each connection's first line.
std::uint16_t start_plain_server()
{
    int server = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero-initialised, so the port is 0 and the kernel picks a free one at bind; getsockname then
    // writes the chosen port back into this struct.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(server, reinterpret_cast<sockaddr*>(&address), size);
    ::listen(server, 16);
    ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &size);
    // Captures the descriptor by value, since the function returns while the detached thread goes
    // on serving, one connection at a time, until the process ends.
    std::thread([server] {
        for (;;) {
            int client = ::accept(server, nullptr, nullptr);
            char buffer[4096];
            std::size_t lines = 0;
            // Counts newlines across reads because TCP may split or join the two request lines.
            // End of stream or an error also ends the wait, and the reply is still attempted.
            while (lines < 2) {
                ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                lines += std::count(buffer, buffer + n, '\n');
            }
            ::send(client, "ok\n", 3, MSG_NOSIGNAL);
            ::close(client);
        }
    }).detach();
    return ntohs(address.sin_port);
}

bool plain_exchange(std::uint16_t port, const std::string& request)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Short-circuits, so nothing is sent unless the connection succeeded, and a partial send
    // counts as failure.
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
    char answer[8];
    ok = ok && ::recv(fd, answer, sizeof answer, 0) > 0;
    ::close(fd);
    return ok;
}

} // namespace

int main()
{
    // mkdtemp replaces the X's in place, so this must be a writable array, and the path is built
    // from it only afterwards.
    char pattern[] = "/tmp/uvak-bench-instance-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    const std::filesystem::path dir = pattern;
    auto listening = uvak::instance::listen(dir, [](const uvak::instance::Launch&) {});
    if (!listening.port) {
        std::fprintf(stderr, "listen: %s\n", listening.error.c_str());
        return 1;
    }
    const uvak::instance::Launch launch{{"/home/user/Documents/notes.txt", "/home/user/src/main.cpp"}, false};
    const std::uint16_t plain_port = start_plain_server();
    const std::string plain_request = std::string(64, 'a') + "\n" + uvak::instance::launch_json(launch) + "\n";

    constexpr int rounds = 300;
    std::vector<double> offers, plain;
    // Runs 320 rounds and keeps those from i = 20 to 319, which leaves 300 samples per side.
    for (int i = 0; i < rounds + 20; ++i) {
        auto start = Clock::now();
        if (!uvak::instance::offer(dir, launch)) {
            std::fprintf(stderr, "offer refused\n");
            return 1;
        }
        // Ends the offer's interval and starts the plain one, so both sides of a round are timed
        // back to back.
        auto middle = Clock::now();
        plain_exchange(plain_port, plain_request);
        auto end = Clock::now();
        if (i >= 20) { // the first rounds warm the caches
            offers.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
            plain.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
        }
    }
    const double offer_ms = median(offers);
    const double plain_ms = median(plain);
    constexpr double budget_ms = 5.0;
    std::printf(
        "# plain loopback exchange, median: %.3f ms; offer costs %.1f times that\n", plain_ms, offer_ms / plain_ms);
    // An offer median of 2 ms would print a ratio of 0.40. Exceeding the budget changes only this
    // figure, not the exit status.
    std::printf("instance_offer_median: %.3f ms (ratio %.2f, goal ≤ 1) [ratio to the 5 ms budget]\n", offer_ms,
        offer_ms / budget_ms);
    // The error_code overload keeps a failed clean-up from throwing after the results are printed.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
