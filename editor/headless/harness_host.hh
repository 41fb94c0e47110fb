// The harness's windows: labels in creation order, whose events go to the output.
#pragma once

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "editor/backend/app.hh"
#include "editor/headless/output.hh"

namespace uvak::headless {

// Two locks with separate tasks: mutex_ guards the window lists for the length of one method,
// while loop_ is held for a whole command or posted job. mutex_ is not recursive, so a method
// holding it must not call another that takes it.
class HarnessHost : public WindowHost {
public:
    explicit HarnessHost(Output& out) : out_(out) {}

    std::vector<std::string> windows() override
    {
        std::lock_guard lock(mutex_);
        return open_;
    }

    void emit(const std::string& label, std::string_view event, const Json& payload) override
    {
        // is_open takes mutex_ itself, so emit must not hold it here. Events for closed or unknown
        // windows are dropped.
        if (!is_open(label))
            return;
        Json line;
        line["event"] = event;
        line["window"] = label;
        line["payload"] = payload;
        out_.line(line);
    }

    base::Failure build_window(const std::string& label, bool dark) override
    {
        std::lock_guard lock(mutex_);
        open_.push_back(label);
        dark_[label] = dark;
        return base::Failure::none();
    }

    void present(const std::string&) override {}
    base::Failure print(const std::string&) override { return base::Failure("impression impossible sans fenêtre"); }

    void post(std::function<void()> job) override
    {
        // The job runs on the caller's thread before post returns. The lock is recursive because
        // main holds it around router.call, and a command run inside that call may post.
        std::lock_guard lock(loop_);
        job();
    }

    bool close(const std::string& label)
    {
        std::lock_guard lock(mutex_);
        auto found = std::find(open_.begin(), open_.end(), label);
        if (found == open_.end())
            return false;
        // Only the label goes; its dark_ entry stays until a window with the same label is built.
        open_.erase(found);
        return true;
    }

    bool is_open(const std::string& label)
    {
        std::lock_guard lock(mutex_);
        return std::find(open_.begin(), open_.end(), label) != open_.end();
    }

    bool dark(const std::string& label)
    {
        std::lock_guard lock(mutex_);
        // Indexing inserts false for an unknown label, so even this lookup needs the lock.
        return dark_[label];
    }

    // The harness's own loop: inline commands and posted jobs never run at the same time.
    std::recursive_mutex loop_;

private:
    Output& out_;
    std::mutex mutex_;
    std::vector<std::string> open_;
    std::map<std::string, bool> dark_;
};

} // namespace uvak::headless
