// The baselines of the window benchmarks (bench/window.sh), the least a WebKitGTK window can do:
//   --window                 an empty page from a custom scheme, reporting its first frame as the editor does;
//   --large PAGE_DIR FILE    the page of PAGE_DIR; on the line "open" on standard input the page asks for
//                            FILE, read here with read(2) and handed over as raw string replies of 4 MiB,
//                            and on its Ctrl+S pushes the text back in slices, written here with fsync.
// The large page names its state in its title, which the window takes, so that the benchmark watches
// both programs the same way; it reports its measures on standard error through the "report" message.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fd_io.hh"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

const char empty_page[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>x</title></head><body></body></html>";

// A slice never ends inside a UTF-8 character.
constexpr std::size_t slice_bytes = std::size_t(4) << 20;

// State shared by the whole `--large` run. The handlers and the worker thread hold plain pointers
// to it, so it has to outlive the main loop; main keeps it on its own stack around run_large.
struct Large {
    std::string page_dir;
    std::string file;
    // Null until run_large has built the window; on_command evaluates script in it, which is why
    // standard input is watched only after that.
    WebKitWebView* view = nullptr;
    std::string text;
    // Views into `text`, not copies: whatever changes `text` has to cut the slices again before
    // the next "pull".
    std::vector<std::string_view> slices;
    // Grows by one "push" message after another, in the order they arrive, until a "save" writes
    // it out and empties it.
    std::string pushed;
};

// Borrows `body`: the stream takes its own reference, so each caller still releases the one it
// holds. The length announced to WebKit is that of `body`.
void respond(WebKitURISchemeRequest* request, GBytes* body, const char* type)
{
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gssize(g_bytes_get_size(body)));
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type);
    // With sniffing off, `type` alone decides how the body is treated, so a script served under a
    // type that is not JavaScript would not run.
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    // The response takes over the headers, hence no release for them below, unlike the response
    // and the stream.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void serve_empty(WebKitURISchemeRequest* request, gpointer)
{
    // The array lives as long as the program, so it is wrapped without a copy; the 1 taken off
    // leaves out the closing NUL.
    GBytes* body = g_bytes_new_static(empty_page, sizeof empty_page - 1);
    respond(request, body, "text/html; charset=utf-8");
    g_bytes_unref(body);
}

// Only the two files of the page folder are served.
void serve_folder(WebKitURISchemeRequest* request, gpointer data)
{
    auto* large = static_cast<Large*>(data);
    const std::string_view path = webkit_uri_scheme_request_get_path(request);
    // The request path is only compared, never joined to the folder: one of two fixed names, or
    // null for a not-found error.
    const char* name = path == "/index.html" ? "index.html" : path == "/main.js" ? "main.js" : nullptr;
    gchar* contents = nullptr;
    gsize size = 0;
    if (!name) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    gchar* file = g_build_filename(large->page_dir.c_str(), name, nullptr);
    GError* error = nullptr;
    if (!g_file_get_contents(file, &contents, &size, &error)) {
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        g_free(file);
        return;
    }
    g_free(file);
    // Takes over the buffer that g_file_get_contents allocated, so `contents` is not freed here.
    GBytes* body = g_bytes_new_take(contents, size);
    // The first letter is enough to tell index.html from main.js; another served file would need
    // its own case here as well as above.
    respond(request, body, name[0] == 'i' ? "text/html; charset=utf-8" : "text/javascript; charset=utf-8");
    g_bytes_unref(body);
}

// Ends the process at the first message, so gtk_main in run_first_paint is never left by way of
// this handler.
gboolean on_painted(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer)
{
    std::fprintf(stderr, "first-paint\n");
    // _Exit runs no destructors or exit handlers and need not flush streams, so the line has to be
    // out before it.
    std::fflush(stderr);
    std::_Exit(0);
}

// `error` is written only on failure, so the caller passes it empty and tests it afterwards. An
// empty file gives an empty text and no error.
std::string read_file(const std::string& path, std::string& error)
{
    std::string text;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        error = std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return text;
    }
    // The size is taken once: bytes added to the file later are not read, and a file that got
    // shorter makes read return 0 before the buffer is full, which is reported as an error.
    text.resize(std::size_t(info.st_size));
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = read(fd, text.data() + done, text.size() - done);
        // A signal that interrupts the read before any byte arrives is no failure; the loop asks
        // again from the same offset.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? std::strerror(errno) : "the file shrank while read";
            break;
        }
        done += std::size_t(n);
    }
    close(fd);
    return text;
}

// Overwrites the file in place and returns an empty string on success, otherwise the reason. The
// file is truncated on opening, so a failure after that leaves it without its old contents.
std::string write_file(const std::string& path, std::string_view bytes)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::strerror(errno);
    // write_all gives 0 for success, the marker wrote_nothing, or an errno value; the marker is
    // tested first because strerror has no text for it.
    if (int written = uvak::base::write_all(fd, bytes); written != 0) {
        close(fd);
        return written == uvak::base::wrote_nothing ? "nothing written" : std::strerror(written);
    }
    // The sync is part of the time a save takes, as the reply waits for it. Its error is kept over
    // a later one from close.
    std::string error = fsync(fd) == 0 ? "" : std::strerror(errno);
    if (close(fd) != 0 && error.empty())
        error = std::strerror(errno);
    return error;
}

// Cuts greedily: 10 MiB of ASCII gives slices of 4, 4 and 2 MiB, and an empty text gives none. The
// views are valid only as long as the memory behind `text`.
std::vector<std::string_view> utf8_slices(std::string_view text)
{
    std::vector<std::string_view> out;
    while (!text.empty()) {
        std::size_t end = std::min(slice_bytes, text.size());
        // text[end] is the first byte left out. While it is a continuation byte (10xxxxxx) the cut
        // moves back: if the limit falls between the two bytes of "é", the slice ends one byte
        // earlier and "é" opens the next. Stopping at 1 keeps the outer loop advancing even on
        // bytes that are not UTF-8.
        while (end < text.size() && end > 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        out.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return out;
}

void return_string(WebKitScriptMessageReply* reply, JSCContext* context, std::string_view bytes)
{
    // Wraps the bytes without copying them, which spares a 4 MiB copy for each slice; they must
    // stay in place while the wrapper is in use.
    GBytes* data = g_bytes_new_static(bytes.data(), bytes.size());
    JSCValue* value = jsc_value_new_string_from_bytes(context, data);
    g_bytes_unref(data);
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

// A missing property or one that is not a string gives "", so a message without a usable `cmd`
// ends in the "unknown message" reply.
std::string string_property(JSCValue* object, const char* name)
{
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::string text;
    if (jsc_value_is_string(value)) {
        gchar* chars = jsc_value_to_string(value);
        text = chars;
        g_free(chars);
    }
    g_object_unref(value);
    return text;
}

// Reading and writing the file run on a thread of their own, as the editor's do, so that the window's
// thread stays free meanwhile; the reply is returned from the main loop.
struct Job {
    Large* large;
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    bool write;
    std::string error;
};

// Runs once on the main loop after the worker is done, answers the page, then drops the two
// references start_job took and frees the job. A failed job answers with its error even if part of
// the file was read.
gboolean finish_job(gpointer data)
{
    auto* job = static_cast<Job*>(data);
    if (!job->error.empty()) {
        webkit_script_message_reply_return_error_message(job->reply, job->error.c_str());
    } else if (job->write) {
        return_string(job->reply, job->context, "");
    } else {
        JSCValue* count = jsc_value_new_number(job->context, double(job->large->slices.size()));
        webkit_script_message_reply_return_value(job->reply, count);
        g_object_unref(count);
    }
    webkit_script_message_reply_unref(job->reply);
    g_object_unref(job->context);
    delete job;
    return G_SOURCE_REMOVE;
}

// The page waits for this reply before its next message: nothing else touches the text meanwhile.
void start_job(Large* large, WebKitScriptMessageReply* reply, JSCContext* context, bool write)
{
    // The handler returns before the work is done, so the job holds its own references to the
    // reply and the context until finish_job.
    auto* job = new Job{large, webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context)), write, {}};
    std::thread([job] {
        Large& large = *job->large;
        if (job->write) {
            job->error = write_file(large.file, large.pushed);
            // Emptied after a failed write too, so the next save needs the whole text pushed
            // again.
            large.pushed.clear();
        } else {
            large.text = read_file(large.file, job->error);
            large.slices = utf8_slices(large.text);
        }
        // Hands the job to the main loop, which may free it at once: the worker must not touch it
        // after this call. The default priority puts the reply ahead of ordinary idle work.
        g_idle_add_full(G_PRIORITY_DEFAULT, finish_job, job, nullptr);
    }).detach();
}

// {cmd: "read"} answers the number of slices; {cmd: "pull", index} a slice; {cmd: "push", data} appends;
// {cmd: "save"} writes what was pushed; {cmd: "report", text} prints the page's measures.
gboolean on_large_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data)
{
    auto* large = static_cast<Large*>(data);
    JSCContext* context = jsc_value_get_context(message);
    const std::string cmd = jsc_value_is_object(message) ? string_property(message, "cmd") : "";
    if (cmd == "read") {
        start_job(large, reply, context, false);
    } else if (cmd == "pull") {
        JSCValue* index = jsc_value_object_get_property(message, "index");
        const double at = jsc_value_is_number(index) ? jsc_value_to_double(index) : -1;
        g_object_unref(index);
        if (at < 0 || at >= double(large->slices.size()))
            webkit_script_message_reply_return_error_message(reply, "no such slice");
        else
            return_string(reply, context, large->slices[std::size_t(at)]);
    } else if (cmd == "push") {
        JSCValue* text = jsc_value_object_get_property(message, "data");
        // Taken as bytes with a length rather than as a C string, so a NUL character in the text
        // does not cut it short.
        GBytes* bytes = jsc_value_to_string_as_bytes(text);
        gsize size = 0;
        const auto* chars = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        large->pushed.append(chars, size);
        g_bytes_unref(bytes);
        g_object_unref(text);
        return_string(reply, context, "");
    } else if (cmd == "save") {
        start_job(large, reply, context, true);
    } else if (cmd == "report") {
        std::fprintf(stderr, "%s\n", string_property(message, "text").c_str());
        std::fflush(stderr);
        return_string(reply, context, "");
    } else {
        webkit_script_message_reply_return_error_message(reply, "unknown message");
    }
    // Tells WebKit that the message is handled, even where the reply itself comes later from
    // finish_job.
    return TRUE;
}

gboolean on_command(GIOChannel* channel, GIOCondition, gpointer data)
{
    auto* large = static_cast<Large*>(data);
    gchar* line = nullptr;
    // End of input or a read error closes the program: this is how the process that started it
    // ends the run.
    if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    // Only the start is compared, since the line still carries its line break. Other lines are
    // ignored and the watch goes on.
    if (g_str_has_prefix(line, "open"))
        webkit_web_view_evaluate_javascript(
            large->view, "benchOpen()", -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    g_free(line);
    return G_SOURCE_CONTINUE;
}

void on_title(WebKitWebView* view, GParamSpec*, gpointer window)
{
    const gchar* title = webkit_web_view_get_title(view);
    // The title can be null, as before the page has set one.
    gtk_window_set_title(GTK_WINDOW(window), title ? title : "");
}

GtkWidget* show_window(WebKitWebContext* context, WebKitUserContentManager* content, const char* uri)
{
    // The context and the content manager can be set only while the view is being constructed,
    // hence g_object_new with properties.
    GtkWidget* view = GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1000, 720);
    gtk_container_add(GTK_CONTAINER(window), view);
    // Connected before the load starts, so that no title change is missed.
    g_signal_connect(view, "notify::title", G_CALLBACK(on_title), window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
    gtk_widget_show_all(window);
    return view;
}

int run_first_paint()
{
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, "bench", serve_empty, nullptr, nullptr);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // This name has to match the signal detail after "::" and `messageHandlers.bench` in the
    // script.
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::bench", G_CALLBACK(on_painted), nullptr);
    // Injected at document start so that the listener is there before `load` fires. The first
    // animation callback runs before its frame is painted; the second, one frame later, marks that
    // a frame has gone by.
    WebKitUserScript* script =
        webkit_user_script_new("addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() =>"
                               " webkit.messageHandlers.bench.postMessage('painted'))));",
            WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    show_window(context, content, "bench://app/index.html");
    gtk_main();
    return 0;
}

int run_large(Large& large)
{
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, "bench", serve_folder, &large, nullptr);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::bench", G_CALLBACK(on_large_message), &large);
    large.view = WEBKIT_WEB_VIEW(show_window(context, content, "bench://app/index.html"));
    GIOChannel* input = g_io_channel_unix_new(STDIN_FILENO);
    // The hang-up condition wakes on_command when the other end closes without sending anything,
    // so that it can quit.
    g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP), on_command, &large);
    gtk_main();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool window = argc == 2 && g_strcmp0(argv[1], "--window") == 0;
    const bool large = argc == 4 && g_strcmp0(argv[1], "--large") == 0;
    // Checked before GTK starts, so the usage line appears even without a display.
    if (!window && !large) {
        std::puts("window_baseline --window | --large PAGE_DIR FILE: run by bench/window.sh");
        return 0;
    }
    if (!gtk_init_check(nullptr, nullptr))
        return 1;
    if (window)
        return run_first_paint();
    Large state;
    state.page_dir = argv[2];
    state.file = argv[3];
    return run_large(state);
}
