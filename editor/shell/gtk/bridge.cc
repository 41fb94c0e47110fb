#include "editor/shell/gtk/bridge.hh"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "editor/backend/platform/unused_pages.hh"
#include "editor/shell/gtk/page_scheme.hh"

namespace uvak::shell {

// A call waiting for its reply. Replies are made on any thread but sent, and released, on the
// event-loop thread only.
struct PendingReply {
    // Both are counted references, taken in pending_reply() and dropped by its deleter.
    WebKitScriptMessageReply* reply;
    JSCContext* context;
};

namespace {

// Takes its own references, because the reply must outlive the signal handler that received it.
// The last copy may be dropped on a worker thread, so the deleter frees nothing itself: it queues
// an idle callback that does so on the main loop.
std::shared_ptr<PendingReply> pending_reply(WebKitScriptMessageReply* reply, JSCValue* value)
{
    auto* pending = new PendingReply{
        webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))};
    return std::shared_ptr<PendingReply>(pending, [](PendingReply* p) {
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* p = static_cast<PendingReply*>(data);
                webkit_script_message_reply_unref(p->reply);
                g_object_unref(p->context);
                delete p;
                return G_SOURCE_REMOVE;
            },
            p, nullptr);
    });
}

// For JSON messages only: c_str() would end the text at a NUL, which JSON writes as an escape.
void send_text(const PendingReply& pending, const std::string& text)
{
    JSCValue* value = jsc_value_new_string(pending.context, text.c_str());
    webkit_script_message_reply_return_value(pending.reply, value);
    g_object_unref(value);
}

// A pulled slice goes out as the reply itself, a plain string; NUL characters included.
void send_bytes(const PendingReply& pending, std::string_view bytes)
{
    JSCValue* value = nullptr;
    // Latin-1 text goes through the page's JSON.parse so that the engine stores one byte a
    // character; everything else takes the raw path below.
    if (auto literal = latin1_json_literal(bytes)) {
        JSCValue* json = jsc_context_get_value(pending.context, "JSON");
        JSCValue* source = jsc_value_new_string(pending.context, literal->c_str());
        value = jsc_value_object_invoke_method(json, "parse", JSC_TYPE_VALUE, source, G_TYPE_NONE);
        g_object_unref(source);
        g_object_unref(json);
        // The literal is only a saving. If parse threw or gave something other than a string, the
        // exception is cleared and the raw bytes are sent instead.
        if (jsc_context_get_exception(pending.context) || !jsc_value_is_string(value)) {
            jsc_context_clear_exception(pending.context);
            g_clear_object(&value);
        }
    }
    if (!value) {
        // g_bytes_new copies, so the slice's memory is not tied to the life of the JavaScript
        // string.
        GBytes* data = g_bytes_new(bytes.data(), bytes.size());
        value = jsc_value_new_string_from_bytes(pending.context, data);
        g_bytes_unref(data);
    }
    webkit_script_message_reply_return_value(pending.reply, value);
    g_object_unref(value);
}

ReplyFn replier(const BridgeLinks& links, Window& window, std::shared_ptr<PendingReply> pending)
{
    return [&links, label = window.label, pending](Reply answer) {
        // Made where the reply is made, so that a large one costs the event loop nothing.
        auto ready = std::make_shared<Outgoing>(outgoing(std::move(answer)));
        if (!ready->large) {
            links.app.host.post([pending, ready] { send_text(*pending, ready->message); });
            return;
        }
        links.app.host.post([&links, label, pending, ready] {
            if (Window* window = links.find(label))
                send_text(*pending, window->slices.message(std::move(*ready)));
        });
    };
}

// A whole number at least 0.
ArgSpec whole_arg(std::string_view key)
{
    return {key, false, [](const Json& v) {
                return v.is_number_unsigned() ? base::Failure::none() : base::Failure("expected a whole number");
            }};
}

// The page takes slice `index` of the text kept under `handle`: the reply is the slice itself.
void pull_slice(const Args& a, Window& window, const PendingReply& pending)
{
    auto slice = window.slices.pull(a.any("handle").get<std::uint64_t>(), a.any("index").get<std::size_t>());
    if (auto* refusal = std::get_if<std::string>(&slice)) {
        webkit_script_message_reply_return_error_message(pending.reply, refusal->c_str());
        return;
    }
    const auto bytes = std::get<Slice>(slice).bytes;
    send_bytes(pending, bytes);
    // Each slice is taken once: what the reply copied is never read here again.
    platform::give_back(bytes.data(), bytes.size());
}

// The page stopped sending a text's slices: its command stops waiting for them.
void cut_text(const Args& a, Window& window, const PendingReply& pending)
{
    window.slices.cut(a.string("id"));
    send_text(pending, "{\"ok\":null}");
}

// The page stopped reading a kept text: the slices it did not take are forgotten.
void release_text(const Args& a, Window& window, const PendingReply& pending)
{
    window.slices.release(a.any("handle").get<std::uint64_t>());
    send_text(pending, "{\"ok\":null}");
}

// The bridge's own operations, on the slices of the window's texts, one row each like the shell's
// operations; their replies and refusals go straight back to the page's promise.
struct SliceOperation {
    std::string_view name;
    std::vector<ArgSpec> args;
    void (*run)(const Args&, Window&, const PendingReply&);
};

const std::vector<SliceOperation> slice_operations = {
    {"bridge.pull", {whole_arg("handle"), whole_arg("index")}, pull_slice},
    {"bridge.cut", {string_arg("id")}, cut_text},
    {"bridge.release", {whole_arg("handle")}, release_text},
};

// The number a message's property holds, when it holds a whole number.
std::optional<double> number_property(JSCValue* object, const char* name)
{
    // A missing property comes back as undefined, which fails the type check and gives nothing.
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::optional<double> number;
    if (jsc_value_is_number(value))
        number = jsc_value_to_double(value);
    g_object_unref(value);
    return number;
}

std::optional<std::string> string_property(JSCValue* object, const char* name)
{
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::optional<std::string> text;
    if (jsc_value_is_string(value)) {
        gchar* chars = jsc_value_to_string(value);
        text = chars;
        g_free(chars);
    }
    g_object_unref(value);
    return text;
}

} // namespace

Bridge::Bridge(BridgeLinks links)
    : links_(std::move(links)), report_first_paint_(g_getenv("UVAK_REPORT_FIRST_PAINT") != nullptr)
{
}

base::Failure Bridge::install(WebKitUserContentManager* content, Window& window)
{
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, "uvak", nullptr))
        return base::Failure("le pont de la page n'a pas pu être installé");
    // The signal's data slot carries the window, so the bridge travels on the content manager.
    // Both are raw pointers: the bridge must outlive the handler, and remove() must run before the
    // window goes.
    g_object_set_data(G_OBJECT(content), "uvak-bridge", this);
    g_signal_connect(
        content, "script-message-with-reply-received::uvak", G_CALLBACK(&Bridge::on_script_message), &window);
    if (report_first_paint_) {
        // For the start-up benchmark: the page's first frame, two animation frames after it loaded.
        WebKitUserScript* script = webkit_user_script_new(
            "addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() =>"
            " webkit.messageHandlers.uvak.postMessage('{\"cmd\": \"bridge.painted\", \"args\": {}}'))));",
            WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
    return base::Failure::none();
}

void Bridge::remove(Window& window)
{
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(window.view);
    // Matches the handler by the window pointer install() gave as its data, so it must be the same
    // object.
    g_signal_handlers_disconnect_by_data(content, &window);
}

gboolean Bridge::on_script_message(
    WebKitUserContentManager* content, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data)
{
    auto* window = static_cast<Window*>(data);
    auto* bridge = static_cast<Bridge*>(g_object_get_data(G_OBJECT(content), "uvak-bridge"));
    // Nothing may be thrown back through WebKit.
    try {
        bridge->on_message(*window, value, reply);
    } catch (const std::exception& failure) {
        webkit_script_message_reply_return_error_message(reply, failure.what());
    }
    // TRUE tells WebKit the message is handled, even if its reply is sent later from the event
    // loop.
    return TRUE;
}

void Bridge::on_message(Window& window, JSCValue* value, WebKitScriptMessageReply* reply)
{
    auto pending = pending_reply(reply, value);
    ReplyFn answer = replier(links_, window, pending);
    // Only our own page may call: anything else the view shows gets no access to the backend.
    if (!is_page_uri(webkit_web_view_get_uri(window.view))) {
        answer(Reply::error("the bridge answers only the editor's page"));
        return;
    }
    if (jsc_value_is_object(value) && !jsc_value_is_string(value)) {
        push(window, value, pending);
        return;
    }
    if (!jsc_value_is_string(value)) {
        answer(Reply::error("malformed message: expected a JSON string"));
        return;
    }
    gchar* text = jsc_value_to_string(value);
    Json message = Json::parse(text, text + std::strlen(text), nullptr, false);
    g_free(text);
    auto cmd = message.is_object() ? message.find("cmd") : message.end();
    if (!message.is_object() || cmd == message.end() || !cmd->is_string()) {
        answer(Reply::error("malformed message: expected {\"cmd\": NAME, \"args\": OBJECT}"));
        return;
    }
    const std::string name = cmd->get<std::string>();
    if (name == "bridge.painted" && report_first_paint_) {
        report_first_paint_ = false;
        std::fprintf(stderr, "first-paint\n");
        answer(Reply::success());
        return;
    }
    if (auto row = std::find_if(
            slice_operations.begin(), slice_operations.end(), [&](const SliceOperation& o) { return o.name == name; });
        row != slice_operations.end()) {
        Json args = message.value("args", Json::object());
        auto decoded = decode_args(row->name, row->args, args);
        if (auto* refusal = std::get_if<std::string>(&decoded))
            webkit_script_message_reply_return_error_message(pending->reply, refusal->c_str());
        else
            row->run(std::get<Args>(decoded), window, *pending);
        return;
    }
    CallText streamed;
    if (auto named = message.find("text"); named != message.end()) {
        const Json& id = named->is_object() ? named->value("stream", Json()) : Json();
        const Json& count = named->is_object() ? named->value("count", Json()) : Json();
        if (!id.is_string() || !count.is_number_unsigned()) {
            answer(Reply::error("malformed message: expected \"text\": {\"stream\": ID, \"count\": N}"));
            return;
        }
        streamed = window.slices.stream(id.get<std::string>(), count.get<std::size_t>());
    }
    auto args = message.find("args");
    route(window, name, args == message.end() ? Json::object() : std::move(*args), std::move(answer),
        std::move(streamed));
}

void Bridge::push(Window& window, JSCValue* message, std::shared_ptr<PendingReply> pending)
{
    auto id = string_property(message, "push");
    auto index = number_property(message, "index");
    JSCValue* data = jsc_value_object_get_property(message, "data");
    if (!id || !index || *index < 0 || !jsc_value_is_string(data)) {
        webkit_script_message_reply_return_error_message(
            pending->reply, "malformed push: expected {push: ID, index: I, data: STRING}");
    } else {
        GBytes* bytes = jsc_value_to_string_as_bytes(data);
        gsize size = 0;
        const auto* chars = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        std::string slice(chars, size);
        g_bytes_unref(bytes);
        // Answered once the command took the slice: the page sends the next ones only then, so that no
        // more than the few it sends ahead are ever held here.
        window.slices.push(*id, static_cast<std::size_t>(*index), std::move(slice),
            [&host = links_.app.host, pending](std::optional<std::string> refusal) {
                host.post([pending, refusal = std::move(refusal)] {
                    if (refusal)
                        webkit_script_message_reply_return_error_message(pending->reply, refusal->c_str());
                    else
                        send_text(*pending, "{\"ok\":null}");
                });
            });
    }
    g_object_unref(data);
}

void Bridge::route(Window& window, const std::string& cmd, Json args, ReplyFn reply, CallText text)
{
    // These prefixes belong to the shell and never reach the router. The bridge commands that
    // on_message() answers itself do not get this far.
    if (cmd.starts_with("shell.") || cmd.starts_with("bridge.")) {
        // Operations have no parameter for a streamed text, so a call that brings one is refused
        // rather than run without it.
        if (text.given()) {
            reply(Reply::error("the command `" + cmd + "` takes no text"));
            return;
        }
        if (!args.is_object()) {
            reply(Reply::error("invalid args for command `" + cmd + "`: expected a map"));
            return;
        }
        run_operation(links_.operations, cmd, std::move(args), window, std::move(reply));
        return;
    }
    // The label tells the command which window called; `app` is passed by address and must outlive
    // the command.
    links_.router.call(cmd, std::move(args), Context{window.label, &links_.app}, std::move(reply), std::move(text));
}

} // namespace uvak::shell
