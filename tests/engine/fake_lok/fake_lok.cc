// A LibreOfficeKit library of our own, with the same C interface, for deterministic tests of the
// engine's binding: table sizes, absent functions, refusals, callbacks on other threads.

#include "fake_lok.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#define LOK_USE_UNSTABLE_API
#include <LibreOfficeKit/LibreOfficeKit.h>
#include <LibreOfficeKit/LibreOfficeKitEnums.h>

namespace {

// Guards the call log, both callback slots, the given password and the window error. It is not
// recursive and record takes it, so call record before locking, and run callbacks without it,
// since they may call back into this library.
std::mutex state_lock;
std::string calls;

// The office and every document point to these two tables, so build_tables changes what existing
// pointers see as well as new ones.
LibreOfficeKitClass office_class;
LibreOfficeKit office{&office_class};
LibreOfficeKitDocumentClass document_class;
struct FakeDocument {
    // Must stay the first member: fake turns a pointer to it back into a pointer to the whole
    // FakeDocument.
    LibreOfficeKitDocument base{&document_class};
    int part = 0;
};

// One slot for the office and one for all documents together; a new registration replaces the
// previous one.
LibreOfficeKitCallback office_callback = nullptr;
void* office_data = nullptr;
LibreOfficeKitCallback document_callback = nullptr;
void* document_data = nullptr;

// The fallback serves only an unset variable; one set to the empty string gives an empty string.
std::string env(const char* name, const char* fallback = "")
{
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

// True for an empty value too, so FAKE_LOK_LOAD_ERROR set to nothing still makes the load fail.
bool is_set(const char* name)
{
    return std::getenv(name) != nullptr;
}

// The copy comes from malloc, which is why office_free_error releases it with free, not delete.
char* dup(const std::string& text)
{
    return strdup(text.c_str());
}

// The quotes keep a null pointer (null) apart from the text "null" ('null') and from an empty text
// ('').
std::string shown(const char* text)
{
    return text ? "'" + std::string(text) + "'" : std::string("null");
}

// Keeps the line in memory for fake_lok_calls and, when FAKE_LOK_LOG names a file, appends it
// there too, so a test can read the calls from another process.
void record(const std::string& line)
{
    std::lock_guard guard(state_lock);
    calls += line + "\n";
    std::string log = env("FAKE_LOK_LOG");
    if (!log.empty()) {
        // Opened and closed for each line, so the lines already written survive if the process is
        // killed. A file that cannot be opened is skipped silently.
        if (FILE* f = std::fopen(log.c_str(), "a")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }
}

bool absent(const char* member)
{
    // Commas are put around both the list and the name so that only whole names match: with
    // "getParts,getPartName" in the list, getPart is still present.
    std::string list = "," + env("FAKE_LOK_ABSENT") + ",";
    return list.find("," + std::string(member) + ",") != std::string::npos;
}

// An absent function leaves a null slot in the table, while the table's announced size stays the
// same.
template <class T> void set(T& slot, T value, const char* member)
{
    slot = absent(member) ? nullptr : value;
}

// ---- office

// The error a window call left, read by getError like LibreOffice's last exception message.
std::string window_error;

char* office_get_error(LibreOfficeKit*)
{
    {
        // A window error comes first and is not cleared by reading it; only the next postWindow or
        // paintWindowDPI call changes it.
        std::lock_guard guard(state_lock);
        if (!window_error.empty())
            return dup(window_error);
    }
    // The default "-" stands for no error and gives null, while a variable set to the empty string
    // gives an empty message.
    std::string error = env("FAKE_LOK_LOAD_ERROR", "-");
    return error == "-" ? nullptr : dup(error);
}

void office_free_error(char* text)
{
    record("freeError");
    std::free(text);
}

// The password LibreOffice was last given through setDocumentPassword, and whether one was.
std::optional<std::string> given_password;

// Asks for the document's password as LibreOffice does, on the loading thread: true when the
// office answered with the right one.
bool password_accepted(const char* url)
{
    std::string wanted = env("FAKE_LOK_PASSWORD");
    if (wanted.empty())
        return true;
    // Two tries: with "a" wanted, answers "b" then "a" load the document, answers "b" then "b" do
    // not.
    for (int attempt = 0; attempt < 2; ++attempt) {
        LibreOfficeKitCallback callback;
        void* data;
        {
            std::lock_guard guard(state_lock);
            callback = office_callback;
            data = office_data;
            // Forgets the answer of the previous try, so that a callback which gives none counts
            // as a refusal and does not reuse the old one.
            given_password.reset();
        }
        if (!callback)
            return false;
        // Called without the lock, because the callback answers through office_set_password, which
        // takes it. The answer must arrive before the callback returns.
        callback(LOK_CALLBACK_DOCUMENT_PASSWORD, url, data);
        std::lock_guard guard(state_lock);
        if (!given_password)
            return false; // a null password abandons the load
        if (*given_password == wanted)
            return true;
    }
    return false;
}

LibreOfficeKitDocument* office_load(LibreOfficeKit*, const char* url, const char* options)
{
    record("documentLoadWithOptions " + shown(url) + " " + shown(options));
    // Tested before the password, so a forced load error never asks for one.
    if (is_set("FAKE_LOK_LOAD_ERROR"))
        return nullptr;
    if (!password_accepted(url))
        return nullptr;
    // Set at each load because build_tables leaves this size at zero. The table is shared, so
    // documents already open see the new size too.
    document_class.nSize = std::strtoul(env("FAKE_LOK_DOCUMENT_SIZE", "632").c_str(), nullptr, 10);
    // Owned by the caller until doc_destroy deletes it.
    return &(new FakeDocument)->base;
}

void office_register(LibreOfficeKit*, LibreOfficeKitCallback callback, void* data)
{
    record("registerCallback office");
    {
        std::lock_guard guard(state_lock);
        office_callback = callback;
        office_data = data;
    }
    // Entries are "type:payload" separated by semicolons: "4:abc;7" calls back with type 4 and
    // "abc", then with type 7 and an empty payload.
    std::string list = env("FAKE_LOK_OFFICE_CALLBACKS");
    if (list.empty())
        return;
    int repeat = std::atoi(env("FAKE_LOK_CALLBACK_REPEAT", "1").c_str());
    // Left running: LibreOffice's own threads outlive every call too.
    std::thread([list, repeat, callback, data] {
        // Works on its own copies of the list, callback and data, so registering another callback
        // later does not redirect or stop these calls. The data must stay valid until they are
        // done.
        for (int r = 0; r < repeat; ++r) {
            std::stringstream items(list);
            std::string item;
            while (std::getline(items, item, ';')) {
                // Only the first colon separates, so a payload may contain colons but not
                // semicolons.
                auto colon = item.find(':');
                int type = std::atoi(item.substr(0, colon).c_str());
                std::string payload = colon == std::string::npos ? "" : item.substr(colon + 1);
                // The word NULL asks for a null pointer, which an empty payload cannot express.
                callback(type, payload == "NULL" ? nullptr : payload.c_str(), data);
            }
        }
    }).detach();
}

void office_set_optional_features(LibreOfficeKit*, unsigned long long features)
{
    record("setOptionalFeatures " + std::to_string(features));
}

void office_set_password(LibreOfficeKit*, const char* url, const char* password)
{
    record("setDocumentPassword " + shown(url) + " " + shown(password));
    std::lock_guard guard(state_lock);
    // A null password is kept as no answer, which makes password_accepted give up at once; an
    // empty one is an answer and may be followed by a second try.
    given_password = password ? std::optional<std::string>(password) : std::nullopt;
}

char* office_version(LibreOfficeKit*)
{
    std::string version =
        env("FAKE_LOK_VERSION", R"({ "ProductName": "FakeOffice", "ProductVersion": "26.8", "BuildId": "fake" })");
    // A version of "-" gives null, as from an office that cannot tell its version.
    return version == "-" ? nullptr : dup(version);
}

// ---- document

FakeDocument* fake(LibreOfficeKitDocument* doc)
{
    return reinterpret_cast<FakeDocument*>(doc);
}

void doc_destroy(LibreOfficeKitDocument* doc)
{
    record("destroy");
    {
        // The slot is shared, so destroying one document also stops the callbacks of any other. It
        // is emptied before the document is deleted.
        std::lock_guard guard(state_lock);
        document_callback = nullptr;
        document_data = nullptr;
    }
    delete fake(doc);
}

// The file a file URL names, its %XX escapes decoded; none for other URLs.
std::optional<std::string> url_path(const char* url)
{
    std::string text = url ? url : "";
    if (text.rfind("file://", 0) != 0)
        return std::nullopt;
    std::string path;
    for (std::size_t i = 7; i < text.size(); ++i) {
        // A percent sign without two characters after it is copied as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            path += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += text[i];
        }
    }
    return path;
}

// Writes a small file where it is asked to, as LibreOffice would, and fails where it cannot.
int doc_save_as(LibreOfficeKitDocument*, const char* url, const char* format, const char* options)
{
    record("saveAs " + shown(url) + " " + shown(format) + " " + shown(options));
    if (is_set("FAKE_LOK_SAVE_FAILS"))
        return 0;
    auto path = url_path(url);
    // A URL that does not name a file counts as saved, with nothing written; the call is still in
    // the log.
    if (!path)
        return 1;
    FILE* out = std::fopen(path->c_str(), "wb");
    if (!out)
        return 0;
    std::string content = "copie " + std::string(format ? format : "");
    bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size();
    // The file is closed first, so it is closed even after a short write, and a failure when the
    // last bytes are flushed also fails the save.
    return std::fclose(out) == 0 && written ? 1 : 0;
}

int doc_type(LibreOfficeKitDocument*)
{
    return std::atoi(env("FAKE_LOK_DOCUMENT_TYPE", "0").c_str());
}
int doc_parts(LibreOfficeKitDocument*)
{
    return 3;
}
char* doc_page_rectangles(LibreOfficeKitDocument*)
{
    return dup("0, 0, 11906, 16838");
}
int doc_part(LibreOfficeKitDocument* doc)
{
    return fake(doc)->part;
}
void doc_set_part(LibreOfficeKitDocument* doc, int part)
{
    record("setPart " + std::to_string(part));
    fake(doc)->part = part;
}
char* doc_part_name(LibreOfficeKitDocument*, int part)
{
    // Parts count from zero but names from one: part 0 is "Partie 1".
    return dup("Partie " + std::to_string(part + 1));
}
void doc_set_part_mode(LibreOfficeKitDocument*, int mode)
{
    record("setPartMode " + std::to_string(mode));
}

// Premultiplied pixels: opaque (10, 20, 30), half-transparent (64, 0, 0, 128), transparent, and
// (200, 0, 0, 100) which the conversion clamps; in the table's byte order.
void fill(unsigned char* buffer, int w, int h)
{
    static const unsigned char rgba[4][4] = {{10, 20, 30, 255}, {64, 0, 0, 128}, {0, 0, 0, 0}, {200, 0, 0, 100}};
    bool bgra = std::atoi(env("FAKE_LOK_TILE_MODE", "1").c_str()) == LOK_TILEMODE_BGRA;
    // The four pixels repeat in memory order, not per row: with a width of 3, the second row
    // starts with the fourth pixel. The buffer must hold 4 * w * h bytes.
    for (long i = 0; i < long(w) * h; ++i) {
        const unsigned char* p = rgba[i % 4];
        unsigned char* q = buffer + i * 4;
        // Only red and blue change places: the first pixel is written 30, 20, 10, 255 in BGRA
        // order and 10, 20, 30, 255 otherwise.
        q[0] = bgra ? p[2] : p[0];
        q[1] = p[1];
        q[2] = bgra ? p[0] : p[2];
        q[3] = p[3];
    }
}

void doc_paint_tile(LibreOfficeKitDocument*, unsigned char* buffer, int cw, int ch, int x, int y, int w, int h)
{
    record("paintTile " + std::to_string(cw) + " " + std::to_string(ch) + " " + std::to_string(x) + " " +
        std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h));
    // The canvas size in pixels sets how much is written; the tile's position and size in the
    // document are only logged.
    fill(buffer, cw, ch);
}

void doc_paint_part_tile(
    LibreOfficeKitDocument*, unsigned char* buffer, int part, int cw, int ch, int x, int y, int w, int h)
{
    record("paintPartTile " + std::to_string(part) + " " + std::to_string(cw) + " " + std::to_string(ch) + " " +
        std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h));
    fill(buffer, cw, ch);
}

void doc_paint_window_dpi(
    LibreOfficeKitDocument*, unsigned window, unsigned char* buffer, int x, int y, int w, int h, double scale)
{
    // A stream writes the scale briefly, 1.5 as "1.5", where to_string would give "1.500000".
    std::ostringstream line;
    line << "paintWindowDPI " << window << " " << x << " " << y << " " << w << " " << h << " " << scale;
    record(line.str());
    std::lock_guard guard(state_lock);
    // Window 404 is the unknown one. Any other number clears the error, so an old failure is not
    // reported for a later success. The buffer is filled in both cases.
    window_error = window == 404 ? "fenêtre inconnue" : "";
    fill(buffer, w, h);
}

int doc_tile_mode(LibreOfficeKitDocument*)
{
    // The same variable and default as in fill, so the announced byte order matches the pixels.
    return std::atoi(env("FAKE_LOK_TILE_MODE", "1").c_str());
}

void doc_size(LibreOfficeKitDocument*, long* w, long* h)
{
    *w = 11906;
    *h = 16838;
}

void doc_initialize(LibreOfficeKitDocument*, const char* args)
{
    record("initializeForRendering " + shown(args));
}

void doc_register(LibreOfficeKitDocument*, LibreOfficeKitCallback callback, void* data)
{
    record("registerCallback document");
    std::lock_guard guard(state_lock);
    document_callback = callback;
    document_data = data;
}

void doc_post_key(LibreOfficeKitDocument*, int type, int ch, int code)
{
    record("postKeyEvent " + std::to_string(type) + " " + std::to_string(ch) + " " + std::to_string(code));
}

void doc_post_mouse(LibreOfficeKitDocument*, int type, int x, int y, int count, int buttons, int mods)
{
    record("postMouseEvent " + std::to_string(type) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
        std::to_string(count) + " " + std::to_string(buttons) + " " + std::to_string(mods));
}

void doc_post_uno(LibreOfficeKitDocument*, const char* command, const char* args, bool notify)
{
    record("postUnoCommand " + shown(command) + " " + shown(args) + " " + (notify ? "true" : "false"));
    std::string mode = env("FAKE_LOK_UNO_REPORT");
    // No report unless the caller asked for one and the test chose a mode; the call itself is
    // already logged.
    if (!notify || mode.empty())
        return;
    // Whole names between commas, as in absent, so a command is not failed by a longer one that
    // contains its name.
    bool fails = ("," + env("FAKE_LOK_UNO_FAILS") + ",").find("," + std::string(command) + ",") != std::string::npos;
    // The command goes into the JSON unescaped, so it must hold no quotes or backslashes. The
    // result says "refus" on success too; only the success field differs.
    std::string report = std::string(R"({ "commandName": ")") + command + R"(", "success": )" +
        (fails ? "false" : "true") + R"(, "result": { "type": "string", "value": "refus" } })";
    LibreOfficeKitCallback callback;
    void* data;
    {
        // Copied under the lock, then called without it, so the callback is free to call the
        // library.
        std::lock_guard guard(state_lock);
        callback = document_callback;
        data = document_data;
    }
    if (!callback)
        return;
    // Called on the caller's own thread, before postUnoCommand returns.
    if (mode == "call") {
        callback(LOK_CALLBACK_UNO_COMMAND_RESULT, report.c_str(), data);
    } else if (mode == "thread") {
        // Comes from another thread, but the join makes it finish before postUnoCommand returns.
        // The callback must not wait for something the caller holds.
        std::thread([=] { callback(LOK_CALLBACK_UNO_COMMAND_RESULT, report.c_str(), data); }).join();
    } else {
        // Any other mode reports about 100 ms later, after the call has returned. The thread holds
        // copies of the report, callback and data, so a document destroyed meanwhile does not
        // cancel it.
        std::thread([=] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            callback(LOK_CALLBACK_UNO_COMMAND_RESULT, report.c_str(), data);
        }).detach();
    }
}

void doc_set_text_selection(LibreOfficeKitDocument*, int type, int x, int y)
{
    record("setTextSelection " + std::to_string(type) + " " + std::to_string(x) + " " + std::to_string(y));
}

char* doc_get_text_selection(LibreOfficeKitDocument*, const char* mime, char** used)
{
    record("getTextSelection " + shown(mime));
    // The caller may pass null when it does not need the type. Otherwise it receives a second
    // allocated string to free, which repeats the type it asked for.
    if (used)
        *used = dup(mime ? mime : "");
    return dup("texte choisi");
}

bool doc_paste(LibreOfficeKitDocument*, const char* mime, const char* data, size_t size)
{
    // The data is taken by its size, so it needs no final zero and may contain zeros. An empty
    // paste is logged but refused.
    record("paste " + shown(mime) + " " + std::to_string(size) + " " + std::string(data, size));
    return size > 0;
}

void doc_reset_selection(LibreOfficeKitDocument*)
{
    record("resetSelection");
}

char* doc_command_values(LibreOfficeKitDocument*, const char* command)
{
    record("getCommandValues " + shown(command));
    // Two commands give the awkward answers, text that is not JSON and null; the others get an
    // object that repeats the command name.
    if (command && std::string(command) == ".uno:Plain")
        return dup("pas du JSON");
    if (command && std::string(command) == ".uno:Nothing")
        return nullptr;
    return dup(R"({"commandName":")" + std::string(command ? command : "") + R"("})");
}

void doc_client_zoom(LibreOfficeKitDocument*, int a, int b, int c, int d)
{
    record("setClientZoom " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
        std::to_string(d));
}

void doc_visible_area(LibreOfficeKitDocument*, int x, int y, int w, int h)
{
    record("setClientVisibleArea " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
        std::to_string(h));
}

int doc_get_view(LibreOfficeKitDocument*)
{
    return 5;
}

char* doc_part_hash(LibreOfficeKitDocument*, int part)
{
    return dup("hash" + std::to_string(part));
}

void doc_post_window(LibreOfficeKitDocument*, unsigned window, int action, const char* data)
{
    record("postWindow " + std::to_string(window) + " " + std::to_string(action) + " " + shown(data));
    std::lock_guard guard(state_lock);
    // Same rule as in doc_paint_window_dpi: 404 leaves an error for getError, other windows clear
    // it. The window key and mouse calls do not touch it.
    window_error = window == 404 ? "fenêtre inconnue" : "";
}

void doc_post_window_key(LibreOfficeKitDocument*, unsigned window, int type, int ch, int code)
{
    record("postWindowKeyEvent " + std::to_string(window) + " " + std::to_string(type) + " " + std::to_string(ch) +
        " " + std::to_string(code));
}

void doc_post_window_mouse(
    LibreOfficeKitDocument*, unsigned window, int type, int x, int y, int count, int buttons, int mods)
{
    record("postWindowMouseEvent " + std::to_string(window) + " " + std::to_string(type) + " " + std::to_string(x) +
        " " + std::to_string(y) + " " + std::to_string(count) + " " + std::to_string(buttons) + " " +
        std::to_string(mods));
}

void doc_set_view_language(LibreOfficeKitDocument*, int view, const char* lang)
{
    record("setViewLanguage " + std::to_string(view) + " " + shown(lang));
}

void doc_post_ext_text(LibreOfficeKitDocument*, unsigned window, int type, const char* text)
{
    record("postWindowExtTextInputEvent " + std::to_string(window) + " " + std::to_string(type) + " " + shown(text));
}

int doc_selection_type(LibreOfficeKitDocument*)
{
    return LOK_SELTYPE_TEXT;
}

// Runs at each accepted hook call, so a test can change the environment and call the hook again to
// get other tables.
void build_tables()
{
    office_class = {};
    // The announced size is independent of the slots filled below: a small value makes the table
    // look older than it is, although the functions are there.
    office_class.nSize = std::strtoul(env("FAKE_LOK_OFFICE_SIZE", "216").c_str(), nullptr, 10);
    set(office_class.getError, &office_get_error, "getError");
    set(office_class.documentLoadWithOptions, &office_load, "documentLoadWithOptions");
    set(office_class.freeError, &office_free_error, "freeError");
    set(office_class.registerCallback, &office_register, "registerCallback");
    set(office_class.setOptionalFeatures, &office_set_optional_features, "setOptionalFeatures");
    set(office_class.setDocumentPassword, &office_set_password, "setDocumentPassword");
    set(office_class.getVersionInfo, &office_version, "getVersionInfo");

    // Clears the size as well, which office_load sets before it returns a document.
    document_class = {};
    auto& d = document_class;
    set(d.destroy, &doc_destroy, "destroy");
    set(d.saveAs, &doc_save_as, "saveAs");
    set(d.getDocumentType, &doc_type, "getDocumentType");
    set(d.getParts, &doc_parts, "getParts");
    set(d.getPartPageRectangles, &doc_page_rectangles, "getPartPageRectangles");
    set(d.getPart, &doc_part, "getPart");
    set(d.setPart, &doc_set_part, "setPart");
    set(d.getPartName, &doc_part_name, "getPartName");
    set(d.setPartMode, &doc_set_part_mode, "setPartMode");
    set(d.paintTile, &doc_paint_tile, "paintTile");
    set(d.getTileMode, &doc_tile_mode, "getTileMode");
    set(d.getDocumentSize, &doc_size, "getDocumentSize");
    set(d.initializeForRendering, &doc_initialize, "initializeForRendering");
    set(d.registerCallback, &doc_register, "registerCallback");
    set(d.postKeyEvent, &doc_post_key, "postKeyEvent");
    set(d.postMouseEvent, &doc_post_mouse, "postMouseEvent");
    set(d.postUnoCommand, &doc_post_uno, "postUnoCommand");
    set(d.setTextSelection, &doc_set_text_selection, "setTextSelection");
    set(d.getTextSelection, &doc_get_text_selection, "getTextSelection");
    set(d.paste, &doc_paste, "paste");
    set(d.resetSelection, &doc_reset_selection, "resetSelection");
    set(d.getCommandValues, &doc_command_values, "getCommandValues");
    set(d.setClientZoom, &doc_client_zoom, "setClientZoom");
    set(d.setClientVisibleArea, &doc_visible_area, "setClientVisibleArea");
    set(d.getView, &doc_get_view, "getView");
    set(d.getPartHash, &doc_part_hash, "getPartHash");
    set(d.paintPartTile, &doc_paint_part_tile, "paintPartTile");
    set(d.postWindow, &doc_post_window, "postWindow");
    set(d.postWindowKeyEvent, &doc_post_window_key, "postWindowKeyEvent");
    set(d.postWindowMouseEvent, &doc_post_window_mouse, "postWindowMouseEvent");
    set(d.setViewLanguage, &doc_set_view_language, "setViewLanguage");
    set(d.postWindowExtTextInputEvent, &doc_post_ext_text, "postWindowExtTextInputEvent");
    set(d.paintWindowDPI, &doc_paint_window_dpi, "paintWindowDPI");
    set(d.getSelectionType, &doc_selection_type, "getSelectionType");
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) LibreOfficeKit* libreofficekit_hook_2(
    const char* install_path, const char* user_profile_url)
{
    record("hook " + shown(install_path) + " " + shown(user_profile_url));
    // Logs which of the engine's own variables are still in the environment at this point, by name
    // only, without their values.
    for (const char* name : {"UVAK_ENGINE_PROGRAM_DIR", "UVAK_ENGINE_PROFILE", "UVAK_ENGINE_LANG", "UVAK_ENGINE_AUTHOR",
             "UVAK_ENGINE_PROFILE_ROOT", "UVAK_ENGINE_DOC_LANG", "UVAK_ENGINE_GRAMMAR_URL"}) {
        if (std::getenv(name))
            record(std::string("visible ") + name);
    }
    std::string noise = env("FAKE_LOK_NOISE");
    if (!noise.empty()) {
        // Written twice, through the C library's buffer and then straight to descriptor 1, to
        // cover both ways a library can disturb standard output. The flush keeps the first copy
        // ahead of the second.
        std::printf("%s", noise.c_str());
        std::fflush(stdout);
        ssize_t ignored = ::write(1, noise.data(), noise.size());
        (void)ignored;
    }
    // The refusal comes after the log lines and the noise, so both can still be observed; the
    // tables are left as they were.
    if (is_set("FAKE_LOK_REFUSE"))
        return nullptr;
    build_tables();
    return &office;
}

__attribute__((visibility("default"))) const char* fake_lok_calls(void)
{
    // The returned pointer refers to this copy, so calls recorded later do not disturb it. It is
    // valid until the next fake_lok_calls.
    static std::string copy;
    std::lock_guard guard(state_lock);
    copy = calls;
    return copy.c_str();
}

// Empties the log in memory only; the file named by FAKE_LOK_LOG keeps its lines, and callbacks
// and errors stay.
__attribute__((visibility("default"))) void fake_lok_reset(void)
{
    std::lock_guard guard(state_lock);
    calls.clear();
}

__attribute__((visibility("default"))) void fake_lok_emit(int document, int type, const char* payload, int other_thread)
{
    LibreOfficeKitCallback callback;
    void* data;
    {
        std::lock_guard guard(state_lock);
        // A document value other than zero picks the document's callback, zero the office's. With
        // none registered the call does nothing.
        callback = document ? document_callback : office_callback;
        data = document ? document_data : office_data;
    }
    if (!callback)
        return;
    if (!other_thread) {
        callback(type, payload, data);
        return;
    }
    std::string copy = payload ? payload : "";
    // Remembered separately, since the string copy cannot tell a null payload from an empty one.
    bool null_payload = payload == nullptr;
    // The join means the callback has finished when this returns, so a test can check its effects
    // at once.
    std::thread([=] { callback(type, null_payload ? nullptr : copy.c_str(), data); }).join();
}

} // extern "C"
