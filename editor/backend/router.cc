/*
 * Routes a named command to its table entry, checks the JSON arguments against the entry's ArgSpec
 * list, runs the handler and hands its Reply to a callback. Router::call runs inline commands on
 * the caller's thread and queues the others through start on one of two thread pools. In both
 * cases run calls decode_args, which moves the values into an Args that the handler reads by key.
 * start counts unfinished jobs in busy_, and the destructor waits for that count to reach zero
 * before it joins the pools.
 */
#include "editor/backend/router.hh"

#include "base/utf8.hh"
#include "editor/backend/textio/records.hh"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

namespace uvak {

namespace {

base::Failure expect(const Json& value, bool ok, std::string_view expected)
{
    if (ok)
        return base::Failure::none();
    return base::Failure("invalid type: " + textio::json_kind(value) + ", expected " + std::string(expected));
}

} // namespace

ArgSpec string_arg(std::string_view key)
{
    return {key, false, [](const Json& v) { return expect(v, v.is_string(), "a string"); }};
}

ArgSpec path_arg(std::string_view key)
{
    return string_arg(key);
}

ArgSpec paths_arg(std::string_view key)
{
    return strings_arg(key);
}

// Only a missing or null value is let through as null by decode_args; another value still has to
// pass the string check.
ArgSpec opt_string_arg(std::string_view key)
{
    auto spec = string_arg(key);
    spec.optional = true;
    return spec;
}

// The check also rewrites the value: {"channel": "c1"} becomes the plain string "c1", which is
// what the handler then reads.
ArgSpec progress_arg(std::string_view key)
{
    return {key, true, [](Json& v) {
                const auto channel = v.is_object() ? v.find("channel") : v.end();
                if (!v.is_object() || channel == v.end() || !channel->is_string() || channel->empty())
                    return base::Failure("expected {\"channel\": ID}");
                // The copy is complete before the assignment frees the object that holds the
                // channel.
                v = Json(*channel);
                return base::Failure::none();
            }};
}

ArgSpec bool_arg(std::string_view key)
{
    return {key, false, [](const Json& v) { return expect(v, v.is_boolean(), "a boolean"); }};
}

ArgSpec opt_bool_arg(std::string_view key)
{
    auto spec = bool_arg(key);
    spec.optional = true;
    return spec;
}

ArgSpec strings_arg(std::string_view key)
{
    return {key, false, [](const Json& v) -> base::Failure {
                if (!v.is_array())
                    return expect(v, false, "a sequence");
                for (const auto& item : v)
                    if (!item.is_string())
                        return expect(item, false, "a string");
                return base::Failure::none();
            }};
}

ArgSpec opt_strings_arg(std::string_view key)
{
    auto spec = strings_arg(key);
    spec.optional = true;
    return spec;
}

ArgSpec sequence_arg(std::string_view key)
{
    return {key, false, [](const Json& v) { return expect(v, v.is_array(), "a sequence"); }};
}

// Takes null too, but the key itself has to be present, as the argument is not optional.
ArgSpec any_arg(std::string_view key)
{
    return {key, false, [](const Json&) { return base::Failure::none(); }};
}

const Json& Args::any(std::string_view key) const
{
    for (const auto& [name, value] : values_)
        if (name == key)
            return value;
    // An optional argument that was left out is still listed, as null, so this is reached only for
    // a key outside the command's specs.
    throw std::out_of_range("no argument `" + std::string(key) + "` in this command's list");
}

// Joins the slices on the first call and keeps the result, so later calls return the same string.
// Needs a whole text or a stream to be there; opt_string asks given() first. The exception thrown
// when the slices cannot be joined becomes a failure reply in Router::call.
const std::string& Args::whole_text() const
{
    if (!text_.whole) {
        text_.whole = text_.stream->join();
        if (!text_.whole) {
            const base::Failure failure = text_.stream->failure();
            throw std::runtime_error(failure ? failure.text() : "the text stopped coming");
        }
        text_.stream.reset();
    }
    return *text_.whole;
}

std::any& Args::decoded(std::string_view key) const
{
    for (auto& [name, value] : decoded_)
        if (name == key)
            return value;
    throw std::out_of_range("no decoded argument `" + std::string(key) + "` in this command's list");
}

std::optional<std::string> Args::opt_string(std::string_view key) const
{
    // Has to come before the lookup: decode_args lists a separate text as null, which would read
    // as no value.
    if (key == text_key && text_.given())
        return whole_text();
    const auto& v = any(key);
    if (v.is_null())
        return std::nullopt;
    return v.get<std::string>();
}

// A null list has no elements to iterate, so an optional list that was left out gives an empty
// result.
std::vector<textio::FilePath> Args::paths(std::string_view key) const
{
    std::vector<textio::FilePath> out;
    for (const auto& text : any(key))
        out.push_back(textio::FilePath::from_text(text.get<std::string>()));
    return out;
}

std::optional<bool> Args::opt_boolean(std::string_view key) const
{
    const auto& v = any(key);
    if (v.is_null())
        return std::nullopt;
    return v.get<bool>();
}

struct Router::Pools {
    // Tasks are short and never block; workers read files and wait on other programs.
    asio::thread_pool tasks{2};
    asio::thread_pool workers;
    explicit Pools(std::size_t n) : workers(n) {}
};

// A count of 0 is raised to 1, so that queued worker jobs have a thread to run on.
Router::Router(std::vector<Entry> table, std::size_t workers)
    : table_(std::move(table)), pools_(std::make_unique<Pools>(std::max<std::size_t>(workers, 1)))
{
}

Router::~Router()
{
    wait_idle();
    pools_->tasks.join();
    pools_->workers.join();
}

// Callable only on an expiring reply, since it moves out of both members. The text goes in under
// text_key, so a value that comes with a text has to be an object or null.
Json Reply::whole() &&
{
    if (text)
        value[text_key] = std::move(*text);
    return std::move(value);
}

void Router::call(std::string_view name, Json args, Context context, ReplyFn reply, CallText text)
{
    auto entry = std::find_if(table_.begin(), table_.end(), [&](const Entry& e) { return e.name == name; });
    if (entry == table_.end()) {
        reply(Reply::error("Command " + std::string(name) + " not found"));
        return;
    }
    // Waiting for slices would hold the thread that receives them, or a task thread that must not wait.
    if (text.stream && entry->mode != RunMode::Worker) {
        reply(Reply::error("the command `" + std::string(name) + "` takes no text in slices"));
        return;
    }
    if (entry->mode == RunMode::Inline) {
        // Nothing may be thrown back across the bridge.
        try {
            run(*entry, args, text, context, reply);
        } catch (const std::exception& failure) {
            reply(Reply::error(failure.what()));
        }
        return;
    }
    // The job keeps this pointer after call returns, so table_ must stay unchanged while jobs run.
    const Entry* e = &*entry;
    start(
        [this, e, args = std::move(args), text = std::move(text), context = std::move(context),
            reply = std::move(reply)]() mutable {
            // An exception that left the job would skip the decrement in start, so failures are
            // turned into replies here.
            try {
                run(*e, args, text, context, reply);
            } catch (const std::exception& failure) {
                reply(e->on_failure ? e->on_failure(failure.what()) : Reply::error(failure.what()));
            } catch (...) {
                reply(e->on_failure ? e->on_failure("unknown failure") : Reply::error("unknown failure"));
            }
        },
        entry->mode == RunMode::Worker);
}

std::variant<Args, std::string> decode_args(
    std::string_view command, const std::vector<ArgSpec>& specs, Json& args, CallText text)
{
    // Arguments such as null count as an empty object, so a command with only optional arguments
    // accepts them.
    if (!args.is_object())
        args = Json::object();
    std::vector<std::pair<std::string, Json>> values;
    values.reserve(specs.size());
    std::vector<std::pair<std::string, std::any>> decoded;
    bool takes_text = false;
    for (const auto& spec : specs) {
        // A text handed over separately takes precedence over a value of the same key in the JSON.
        if (text.given() && spec.key == text_key) {
            // A text that came as bytes was never checked by a JSON parser; slices are, as they come.
            if (text.whole && base::valid_utf8_prefix(*text.whole) != text.whole->size())
                return "invalid args `" + std::string(spec.key) + "` for command `" + std::string(command) +
                    "`: the text is not valid UTF-8";
            takes_text = true;
            values.emplace_back(spec.key, nullptr);
            continue;
        }
        auto found = args.find(spec.key);
        const bool absent = found == args.end();
        if (spec.optional && (absent || found->is_null())) {
            values.emplace_back(spec.key, nullptr);
            continue;
        }
        std::string prefix =
            "invalid args `" + std::string(spec.key) + "` for command `" + std::string(command) + "`: ";
        if (absent)
            return prefix + "command " + std::string(command) + " missing required key " + std::string(spec.key);
        if (spec.decode) {
            std::any value;
            if (auto mismatch = spec.decode(*found, value))
                return prefix + mismatch.text();
            decoded.emplace_back(spec.key, std::move(value));
        } else if (auto mismatch = spec.check(*found)) {
            return prefix + mismatch.text();
        }
        // A value decoded out of JSON is held once, in its decoded form.
        values.emplace_back(spec.key, spec.decode ? Json(nullptr) : std::move(*found));
    }
    if (text.given() && !takes_text)
        return "invalid args `" + std::string(text_key) + "` for command `" + std::string(command) +
            "`: the command takes no text";
    return Args(std::move(values), std::move(text), std::move(decoded));
}

// Moves out of args and text, so one call uses them up.
void Router::run(const Entry& entry, Json& args, CallText& text, const Context& context, const ReplyFn& reply) const
{
    auto decoded = decode_args(entry.name, entry.args, args, std::move(text));
    if (auto* refusal = std::get_if<std::string>(&decoded)) {
        reply(Reply::error(*refusal));
        return;
    }
    reply(entry.handler(std::get<Args>(decoded), context));
}

void Router::start(std::function<void()> job, bool blocking)
{
    {
        std::lock_guard lock(busy_mutex_);
        // Counted before the job is queued, so wait_idle cannot see zero while a job still waits
        // in a pool.
        ++busy_;
    }
    auto wrapped = [this, job = std::move(job)] {
        job();
        std::lock_guard lock(busy_mutex_);
        if (--busy_ == 0)
            idle_.notify_all();
    };
    if (blocking)
        asio::post(pools_->workers, std::move(wrapped));
    else
        asio::post(pools_->tasks, std::move(wrapped));
}

// Must not be called from a job: the caller's own count would not drop and the wait would not end.
void Router::wait_idle()
{
    std::unique_lock lock(busy_mutex_);
    idle_.wait(lock, [this] { return busy_ == 0; });
}

} // namespace uvak
