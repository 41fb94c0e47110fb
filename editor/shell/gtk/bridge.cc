#include "editor/shell/gtk/bridge.hh"

#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "editor/shell/gtk/gtk_shell.hh"
#include "editor/shell/gtk/page_scheme.hh"
#include "editor/shell/gtk/shell_operations.hh"

namespace uvak::shell {

namespace {

// A call waiting for its reply. Replies are made on any thread but sent, and released, on the
// event-loop thread only.
struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
};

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

void send_text(const PendingReply& pending, const std::string& text)
{
    JSCValue* value = jsc_value_new_string(pending.context, text.c_str());
    webkit_script_message_reply_return_value(pending.reply, value);
    g_object_unref(value);
}

ReplyFn replier(GtkShell& shell, Window& window, std::shared_ptr<PendingReply> pending)
{
    return [&shell, label = window.label, pending](Reply answer) {
        // Serialised where the reply is made, so that a large one costs the event loop nothing.
        auto out = std::make_shared<Outgoing>(encode_reply(answer));
        shell.post([&shell, label, pending, out] {
            if (out->slices.empty()) {
                send_text(*pending, out->whole);
                return;
            }
            Window* window = shell.find(label);
            if (!window)
                return;
            auto count = out->slices.size();
            auto id = window->chunks.keep(std::move(out->slices));
            send_text(*pending, chunks_notice(id, count));
        });
    };
}

// The key of a pushed argument: a string or a number, as the page numbers its pushes.
ArgSpec push_id_arg(std::string_view key)
{
    return {key, false, [](const Json& v) -> std::optional<std::string> {
                if (v.is_string() || v.is_number())
                    return std::nullopt;
                return "expected a string or a number";
            }};
}

// One slice of a large argument, kept until the call that names its id.
Operation push_operation()
{
    return {"bridge.push", {string_arg("data"), push_id_arg("id")}, [](const Args& a, Window& window, ReplyFn reply) {
                window.chunks.push(a.any(1).dump(), a.string(0));
                reply(Reply::success());
            }};
}

} // namespace

Bridge::Bridge(GtkShell& shell)
    : shell_(shell),
      operations_(shell_operations(shell)),
      report_first_paint_(g_getenv("UVAK_REPORT_FIRST_PAINT") != nullptr)
{
    operations_.push_back(push_operation());
}

std::optional<std::string> Bridge::install(WebKitUserContentManager* content, Window& window)
{
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, "uvak", nullptr))
        return std::string("le pont de la page n'a pas pu être installé");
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
    return std::nullopt;
}

void Bridge::remove(Window& window)
{
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(window.view);
    g_signal_handlers_disconnect_by_data(content, &window);
}

void Bridge::send_event(Window& window, const std::string& name, const std::string& payload)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&builder, "{sv}", "name", g_variant_new_string(name.c_str()));
    g_variant_builder_add(&builder, "{sv}", "payload", g_variant_new_string(payload.c_str()));
    webkit_web_view_call_async_javascript_function(
        window.view, "window.__uvak_event(name, payload)", -1, g_variant_builder_end(&builder), nullptr, nullptr,
        nullptr,
        [](GObject* view, GAsyncResult* result, gpointer) {
            // A page that is not ready for events misses them; it asks for its state when it starts.
            GError* error = nullptr;
            if (JSCValue* value =
                    webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error))
                g_object_unref(value);
            g_clear_error(&error);
        },
        nullptr);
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
    return TRUE;
}

void Bridge::on_message(Window& window, JSCValue* value, WebKitScriptMessageReply* reply)
{
    auto pending = pending_reply(reply, value);
    ReplyFn answer = replier(shell_, window, pending);
    // Only our own page may call: anything else the view shows gets no access to the backend.
    if (!is_page_uri(webkit_web_view_get_uri(window.view))) {
        answer(Reply::error("the bridge answers only the editor's page"));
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
    if (name == "bridge.pull") {
        // The slice was made a whole reply message when it was kept: it goes out as it is, raw.
        const Json& args = message.value("args", Json::object());
        const Json* id = args.is_object() && args.contains("id") ? &args["id"] : nullptr;
        const Json* index = args.is_object() && args.contains("index") ? &args["index"] : nullptr;
        if (!id || !index || !id->is_number_unsigned() || !index->is_number_unsigned()) {
            answer(Reply::error("invalid args for command `bridge.pull`: expected {\"id\": N, \"index\": I}"));
            return;
        }
        auto slice = window.chunks.pull(id->get<std::uint64_t>(), index->get<std::size_t>());
        if (!slice) {
            answer(Reply::error("no slice " + index->dump() + " of the reply " + id->dump()));
            return;
        }
        send_text(*pending, *slice);
        return;
    }
    if (auto args_id = message.find("args_id"); args_id != message.end()) {
        auto pushed = window.chunks.take_pushed(args_id->dump());
        if (!pushed) {
            answer(Reply::error("no pushed arguments under the id " + args_id->dump()));
            return;
        }
        // A large argument is parsed off the event loop, then routed from it.
        std::thread([this, label = window.label, name, text = std::move(*pushed), answer]() mutable {
            Json args = Json::parse(text, nullptr, false);
            text.clear();
            text.shrink_to_fit();
            shell_.post([this, label, name, args = std::move(args), answer]() mutable {
                Window* window = shell_.find(label);
                if (!window)
                    return;
                if (args.is_discarded())
                    answer(Reply::error("malformed message: the pushed arguments are not JSON"));
                else
                    route(*window, name, std::move(args), answer);
            });
        }).detach();
        return;
    }
    auto args = message.find("args");
    route(window, name, args == message.end() ? Json::object() : std::move(*args), std::move(answer));
}

void Bridge::route(Window& window, const std::string& cmd, Json args, ReplyFn reply)
{
    if (cmd.starts_with("shell.") || cmd.starts_with("bridge.")) {
        if (!args.is_object()) {
            reply(Reply::error("invalid args for command `" + cmd + "`: expected a map"));
            return;
        }
        run_operation(operations_, cmd, std::move(args), window, std::move(reply));
        return;
    }
    shell_.router()->call(cmd, std::move(args), Context{window.label, shell_.app()}, std::move(reply));
}

} // namespace uvak::shell
