/*
 * Routes a document's callbacks to the output and, on the way, settles what was waiting for a
 * finished UNO command. A command report first wakes the matching waiters, then answers at most
 * one matching save, and last is forwarded as an event; other callbacks are forwarded straight
 * away. The handler shares ownership of the output and both lists, so they live at least as long
 * as it does.
 */
#include "engine/callbacks.hh"

#include <utility>

#include <LibreOfficeKit/LibreOfficeKitEnums.h>

namespace uvak::engine {

void Signal::notify(Json report)
{
    {
        std::lock_guard guard(lock_);
        set_ = true;
        report_ = std::move(report);
    }
    cv_.notify_all();
}

bool Signal::wait_for(std::chrono::milliseconds timeout)
{
    std::unique_lock guard(lock_);
    // The flag is never cleared, so a notify that came before the wait gives true at once, while a
    // spurious wake-up goes back to waiting.
    return cv_.wait_for(guard, timeout, [this] { return set_; });
}

Json Signal::report()
{
    std::lock_guard guard(lock_);
    return report_;
}

namespace {

void command_completed(const Json& report, Output& out, Waiters& waiters, PendingSaves& pending_saves)
{
    auto name = report.find("commandName");
    if (name == report.end() || !name->is_string())
        return;
    const auto& command = name->get_ref<const std::string&>();

    std::vector<std::shared_ptr<Signal>> woken;
    {
        std::lock_guard guard(waiters.lock);
        auto& list = waiters.list;
        for (auto it = list.begin(); it != list.end();) {
            if (it->command == command) {
                woken.push_back(std::move(it->signal));
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& signal : woken)
        signal->notify(report);

    std::optional<PendingSave> save;
    {
        std::lock_guard guard(pending_saves.lock);
        auto& list = pending_saves.list;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->command == command) {
                save = std::move(*it);
                list.erase(it);
                // Only the oldest match is taken: one report completes one save, though it wakes
                // all the waiters of that command.
                break;
            }
        }
    }
    if (!save)
        return;
    auto success = report.find("success");
    // Compares with the JSON value true, so a missing key or the string "true" takes the failure
    // branch.
    if (success != report.end() && *success == true) {
        send(out, Json{{"id", save->id}, {"ok", true}});
    } else {
        auto result = report.find("result");
        std::string text = result == report.end() ? "null" : to_json_text(*result);
        send(out, Json{{"error", "échec de l'enregistrement : " + text}, {"id", save->id}, {"ok", false}});
    }
}

} // namespace

Callback document_callback(
    std::shared_ptr<Output> out, std::shared_ptr<Waiters> waiters, std::shared_ptr<PendingSaves> pending_saves)
{
    return [out, waiters, pending_saves](int type, const std::string& payload) {
        if (type == LOK_CALLBACK_UNO_COMMAND_RESULT) {
            std::lock_guard order(pending_saves->answering);
            auto parsed = parse_json(payload);
            if (auto* report = std::get_if<Json>(&parsed); report && report->is_object())
                command_completed(*report, *out, *waiters, *pending_saves);
            send(*out, callback_event(type, payload));
            return;
        }
        send(*out, callback_event(type, payload));
    };
}

} // namespace uvak::engine
