// The document's callback handler and the two lists it shares with the commands: UNO commands
// the request loop waits for, and in-place saves whose reply is sent when LibreOffice reports them.
// The handler runs on any thread, LibreOffice's own or the request loop's during a call. It takes
// one lock at a time and never holds one while it writes a frame or wakes a waiter.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/lok_boundary.hh"
#include "engine/protocol.hh"

namespace uvak::engine {

// A one-shot wake-up, carrying LibreOffice's completion report when there is one.
class Signal {
public:
    void notify(Json report = nullptr);
    // True when notified before `timeout` ran out.
    bool wait_for(std::chrono::milliseconds timeout);
    // The report given to `notify` (null before it, or when there was none).
    Json report();

private:
    std::mutex lock_;
    std::condition_variable cv_;
    bool set_ = false;
    Json report_;
};

struct Waiter {
    std::string command;
    std::shared_ptr<Signal> signal;
};

struct Waiters {
    std::mutex lock;
    std::vector<Waiter> list;
};

struct PendingSave {
    Json id;
    std::string command;
};

struct PendingSaves {
    std::mutex lock;
    std::deque<PendingSave> list;
    // Held by a command report from taking its save to writing its event: reports arriving at once on
    // several LibreOffice threads answer the saves in the order they were asked, each reply before its event.
    std::mutex answering;
};

// Answers the pending save and wakes the waiters of each completed UNO command, then forwards
// every callback as a "callback" event.
Callback document_callback(
    std::shared_ptr<Output> out, std::shared_ptr<Waiters> waiters, std::shared_ptr<PendingSaves> pending_saves);

} // namespace uvak::engine
