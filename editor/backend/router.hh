// The command router: the one handler of calls from the page. A table of entries (name, argument
// decoders in order, handler, run mode); replies and events go to sinks the window shell and the
// headless harness implement.
#pragma once

#include <any>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/failure.hh"
#include "editor/backend/text_stream.hh"
#include "editor/backend/textio/path_text.hh"

namespace uvak {

// Replies keep the field order of their records.
using Json = nlohmann::ordered_json;

struct App;

enum class RunMode { Inline, Task, Worker };

// A decoder checks one argument's value; its failure describes the mismatch. It may also
// put the value in the form its handler reads, so that the handler never decodes it again: in the JSON
// value itself, or, for a form that is not JSON, as `decoded` (read with Args::take).
struct ArgSpec {
    std::string_view key;
    bool optional; // absent or null is allowed and decodes as null
    std::function<base::Failure(Json&)> check;
    std::function<base::Failure(Json&, std::any& decoded)> decode = {}; // instead of `check` when set
};

ArgSpec string_arg(std::string_view key);
// A file system path in the page's text form (see path_text.hh); read with Args::path.
ArgSpec path_arg(std::string_view key);
ArgSpec paths_arg(std::string_view key);
ArgSpec opt_string_arg(std::string_view key);
ArgSpec bool_arg(std::string_view key);
ArgSpec opt_bool_arg(std::string_view key);
ArgSpec strings_arg(std::string_view key);
ArgSpec opt_strings_arg(std::string_view key);
ArgSpec sequence_arg(std::string_view key);
ArgSpec any_arg(std::string_view key);
// Where a long command tells its progress: {"channel": ID}, an id the page chose for this one call, or
// absent. Decodes as the id; the handler reports through `progress_channel` (app.hh).
ArgSpec progress_arg(std::string_view key);

// The member of a call's arguments or of a reply's record that may hold a whole document. It can travel
// beside the JSON as plain bytes: making or parsing a JSON string of tens of megabytes costs more than
// reading the file.
inline constexpr std::string_view text_key = "text";

// A call's `text_key` member carried beside its JSON: whole, or in slices that come while the command
// runs. Only a worker's command can wait for slices.
struct CallText {
    std::optional<std::string> whole;
    std::shared_ptr<TextStream> stream;

    CallText() = default;
    CallText(std::optional<std::string> text) : whole(std::move(text)) {}
    CallText(std::shared_ptr<TextStream> slices) : stream(std::move(slices)) {}
    bool given() const { return whole || stream; }
};

// Decoded arguments, looked up by the key their spec names. Optional ones that were absent hold null; a
// text that came beside the JSON is held as it came. A key the entry's list does not name is a fault of
// the handler: it throws std::out_of_range.
class Args {
public:
    Args(std::vector<std::pair<std::string, Json>> values, CallText text = {},
        std::vector<std::pair<std::string, std::any>> decoded = {})
        : values_(std::move(values)), text_(std::move(text)), decoded_(std::move(decoded))
    {
    }
    // A text coming in slices is read whole here, waiting for its last slice; one that stops coming
    // throws std::runtime_error.
    const std::string& string(std::string_view key) const
    {
        return key == text_key && text_.given() ? whole_text() : any(key).get_ref<const std::string&>();
    }
    // The text's slices as they come, when it comes so; the command then reads it there only.
    TextStream* stream(std::string_view key) const { return key == text_key ? text_.stream.get() : nullptr; }
    std::optional<std::string> opt_string(std::string_view key) const;
    bool boolean(std::string_view key) const { return any(key).get<bool>(); }
    std::optional<bool> opt_boolean(std::string_view key) const;
    std::vector<std::string> strings(std::string_view key) const { return any(key).get<std::vector<std::string>>(); }
    // The path a `path_arg` names: its bytes for the system, the text as given for messages.
    textio::FilePath path(std::string_view key) const { return textio::FilePath::from_text(string(key)); }
    std::vector<textio::FilePath> paths(std::string_view key) const;
    const Json& any(std::string_view key) const;
    // The value of a spec's `decode`, moved out to the handler, which reads it once.
    template <class T> T take(std::string_view key) const { return std::any_cast<T>(std::move(decoded(key))); }

private:
    const std::string& whole_text() const;
    std::any& decoded(std::string_view key) const;

    std::vector<std::pair<std::string, Json>> values_;
    mutable CallText text_;
    mutable std::vector<std::pair<std::string, std::any>> decoded_;
};

// Decodes `args` by `specs` as the router decodes every entry's: the values in order, or the refusal's
// text for `command`. Arguments that are not an object decode as an empty one; values are taken over.
// `text`, when given, is the value of the `text_key` member, which `args` then lacks; it must be UTF-8.
std::variant<Args, std::string> decode_args(
    std::string_view command, const std::vector<ArgSpec>& specs, Json& args, CallText text = {});

// Exactly one of: a success value, or an error value (a French message string, or a TextError object).
struct Reply {
    bool ok;
    Json value;
    // The `text_key` member of `value`, kept out of it: `value` then holds null in its place, so that
    // the member keeps its position when the reply is written out.
    std::optional<std::string> text = {};

    static Reply success(Json v = nullptr) { return {true, std::move(v)}; }
    static Reply error(Json v) { return {false, std::move(v)}; }
    // A success record whose `text_key` member is `text`.
    static Reply with_text(Json record, std::string text)
    {
        record[text_key] = nullptr;
        return {true, std::move(record), std::move(text)};
    }
    // The whole value, the text put back into it.
    Json whole() &&;
};

using ReplyFn = std::function<void(Reply)>;

// What the shell supplies with each call, never the page.
struct Context {
    std::string window; // label of the calling window
    App* app = nullptr;
};

struct Entry {
    std::string_view name;
    std::vector<ArgSpec> args;
    std::function<Reply(const Args&, const Context&)> handler;
    RunMode mode = RunMode::Inline;
    // The reply when a task or worker job ends without a result (an exception escaped the handler);
    // receives the failure's text. Absent: the text as an error string.
    std::function<Reply(const std::string&)> on_failure = {};
};

class Router {
public:
    explicit Router(std::vector<Entry> table, std::size_t workers = 8);
    ~Router();
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    // Routes one call. Inline entries reply before this returns; task and worker entries reply later,
    // from a pool thread, in completion order. The arguments are taken over, not copied; `text`, when
    // given, is the arguments' `text_key` member, carried beside them.
    void call(std::string_view name, Json args, Context context, ReplyFn reply, CallText text = {});

    // Blocks until no task or worker job is running.
    void wait_idle();

private:
    void run(const Entry& entry, Json& args, CallText& text, const Context& context, const ReplyFn& reply) const;
    void start(std::function<void()> job, bool blocking);

    std::vector<Entry> table_;
    struct Pools;
    std::unique_ptr<Pools> pools_;
    std::mutex busy_mutex_;
    std::condition_variable idle_;
    std::size_t busy_ = 0;
};

// Every command of the editor's backend.
std::vector<Entry> command_table();

} // namespace uvak
