// A client for uvaktext-headless: starts the harness with a home directory of its own, sends one
// request per line and waits for the reply with the same id, and keeps the events it prints.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.hh"
#include <nlohmann/json.hpp>

namespace uvak::headless {

using Json = nlohmann::ordered_json;

struct Reply {
    bool ok = false;
    Json value; // the result, or the error value
};

struct Event {
    std::string name;
    std::string window;
    Json payload;
};

class Harness {
public:
    // Starts the harness with HOME = `home` and XDG_CONFIG_HOME = `home`/.config, plus `env`
    // (a value of nullopt unsets the variable).
    explicit Harness(
        std::filesystem::path home, std::vector<std::pair<std::string, std::optional<std::string>>> env = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Sends a request and waits for its reply. An unanswered request fails the calling test and
    // answers an error reply "no reply". `edit`, when given, changes the request's line before it is
    // sent, for lines no JSON library writes.
    Reply call(const std::string& cmd, Json args = Json::object(), const std::string& window = "main",
        std::chrono::milliseconds limit = std::chrono::seconds(10), const std::function<void(std::string&)>& edit = {});

    // Events printed so far, taken out of the client.
    std::vector<Event> take_events();
    // Waits until an event of that name has arrived and takes it.
    std::optional<Event> wait_event(const std::string& name, std::chrono::milliseconds limit = std::chrono::seconds(5));

    // Closes the harness's input and waits for its end; answers its exit status (-1 when it had to be killed).
    int finish(std::chrono::milliseconds limit = std::chrono::seconds(10));

    const std::filesystem::path& home() const { return home_; }
    // The editor's per-user directory under this home.
    std::filesystem::path user_dir() const;

private:
    void read_output();

    std::filesystem::path home_;
    pid_t pid_ = -1;
    int to_harness_ = -1;
    int from_harness_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<long, Reply> replies_;
    std::vector<Event> events_;
    bool ended_ = false;
    long next_id_ = 1;
};

// The harness program's path, for tests that run it on their own.
std::string harness_program();

// A temporary home directory, removed afterwards.
struct TempHome : test_support::TempDir {
    TempHome() : TempDir("uvak-home") {}
};

} // namespace uvak::headless
