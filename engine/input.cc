// Keyboard, mouse and text input, view geometry, selection and clipboard, and UNO commands.

#include <LibreOfficeKit/LibreOfficeKitEnums.h>

#include "engine/engine.hh"
#include "engine/params.hh"

namespace uvak::engine {

namespace {

// Used by both "selection" and "paste" when the request names no type.
constexpr const char* default_mime = "text/plain;charset=utf-8";

int key_type(const Params& params)
{
    // Anything but "up", a missing "kind" included, counts as a key press.
    return params.string("kind") == "up" ? LOK_KEYEVENT_KEYUP : LOK_KEYEVENT_KEYINPUT;
}

int mouse_type(const Params& params)
{
    auto kind = params.string("kind");
    if (kind == "down")
        return LOK_MOUSEEVENT_MOUSEBUTTONDOWN;
    if (kind == "up")
        return LOK_MOUSEEVENT_MOUSEBUTTONUP;
    // A missing or unknown "kind" falls through to a move, which presses and releases nothing.
    return LOK_MOUSEEVENT_MOUSEMOVE;
}

// "count" and "buttons" default to 1 unless given as integers.
int int32_or(const Params& params, std::string_view key, int fallback)
{
    auto value = params.exact_int(key);
    // A wider value keeps its low 32 bits instead of taking the fallback: 4294967297 gives 1.
    return value ? static_cast<int>(static_cast<std::uint32_t>(*value)) : fallback;
}

unsigned window_id(const Params& params)
{
    // The identifier is read as a signed number and reinterpreted, so -1 stands for 4294967295.
    return static_cast<unsigned>(params.int32("window"));
}

} // namespace

Outcome Engine::key(Document& doc, const Json& request, const Bytes&)
{
    Params params(request);
    doc.post_key(key_type(params), params.int32("char"), params.int32("code"));
    return Reply{};
}

Outcome Engine::mouse(Document& doc, const Json& request, const Bytes&)
{
    Params params(request);
    doc.post_mouse(mouse_type(params), params.int32("x"), params.int32("y"), int32_or(params, "count", 1),
        int32_or(params, "buttons", 1), params.int32("mods"));
    return Reply{};
}

Outcome Engine::text(Document& doc, const Json& request, const Bytes&)
{
    Params params(request);
    std::string text = params.string("text").value_or(std::string{});
    doc.post_text(LOK_EXT_TEXTINPUT, text);
    // A "preedit" leaves the composition open for a later call to continue. Any other kind, or
    // none, ends it with the same text, and the end must follow the input it closes.
    if (params.string("kind") != "preedit")
        doc.post_text(LOK_EXT_TEXTINPUT_END, text);
    return Reply{};
}

Outcome Engine::window_key(Document& doc, const Json& request, const Bytes&)
{
    Params params(request);
    doc.post_window_key(window_id(params), key_type(params), params.int32("char"), params.int32("code"));
    return Reply{};
}

Outcome Engine::window_mouse(Document& doc, const Json& request, const Bytes&)
{
    Params params(request);
    doc.post_window_mouse(window_id(params), mouse_type(params), params.int32("x"), params.int32("y"),
        int32_or(params, "count", 1), int32_or(params, "buttons", 1), params.int32("mods"));
    return Reply{};
}

Outcome Engine::window_text(Document& doc, const Json& request, const Bytes&)
{
    Params params(request);
    std::string text = params.string("text").value_or(std::string{});
    // Window text has no preedit stage: "kind" is not read, and input is followed at once by its
    // end.
    doc.post_window_text(window_id(params), LOK_EXT_TEXTINPUT, text);
    doc.post_window_text(window_id(params), LOK_EXT_TEXTINPUT_END, text);
    return Reply{};
}

Outcome Engine::window_close(Document& doc, const Json& request, const Bytes&)
{
    // Kept in a variable because the error message below names the window too.
    unsigned window = window_id(Params(request));
    doc.post_window(window, LOK_WINDOW_CLOSE);
    // The post itself reports nothing here, so a failure is looked for in the office's last error,
    // straight after the call.
    if (auto error = office.last_error())
        return Error{"fermeture de la fenêtre " + std::to_string(window) + " : " + *error};
    return Reply{};
}

Outcome Engine::client_zoom(Document& doc, const Json& request, const Bytes&)
{
    Params params(request);
    // The zoom is the ratio between a tile's pixels and its twips: 256 pixels for 3840 twips is 15
    // twips a pixel, or 100% at 96 DPI.
    doc.set_client_zoom(
        params.int32("tile_px_w"), params.int32("tile_px_h"), params.int32("tile_twip_w"), params.int32("tile_twip_h"));
    return Reply{};
}

Outcome Engine::visible_area(Document& doc, const Json& request, const Bytes&)
{
    Params params(request);
    doc.set_client_visible_area(params.int32("x"), params.int32("y"), params.int32("w"), params.int32("h"));
    return Reply{};
}

Outcome Engine::selection(Document& doc, const Json& request, const Bytes&)
{
    std::string mime = Params(request).string("mime").value_or(default_mime);
    int type = doc.selection_type();
    auto text = doc.text_selection(mime);
    // The type is reported even when no text is available in the requested format; "text" is then
    // null, which a client can tell from an empty string.
    return Reply{Json{{"type", type}, {"text", text ? Json(*text) : Json(nullptr)}}, {}};
}

Outcome Engine::set_text_selection(Document& doc, const Json& request, const Bytes&)
{
    Params params(request);
    auto kind = params.string("kind");
    // Start and end move one edge of the selection; any other kind, or none, sends the reset type
    // with the same point.
    int type = kind == "start" ? LOK_SETTEXTSELECTION_START
        : kind == "end"        ? LOK_SETTEXTSELECTION_END
                               : LOK_SETTEXTSELECTION_RESET;
    doc.set_text_selection(type, params.int32("x"), params.int32("y"));
    return Reply{};
}

Outcome Engine::reset_selection(Document& doc, const Json&, const Bytes&)
{
    doc.reset_selection();
    return Reply{};
}

Outcome Engine::paste(Document& doc, const Json& request, const Bytes& payload)
{
    Params params(request);
    std::string mime = params.string("mime").value_or(default_mime);
    std::string data;
    // The payload carries raw bytes, such as an image, and wins over "data". An empty payload
    // counts as none, so "data" is then used, or an empty string without it.
    if (!payload.empty())
        data.assign(payload.begin(), payload.end());
    else
        data = params.string("data").value_or(std::string{});
    // What the paste call returns goes into "pasted"; it is not turned into an error, so the
    // client has to look at that field.
    return Reply{Json{{"pasted", doc.paste(mime, data)}}, {}};
}

Outcome Engine::uno(Document& doc, const Json& request, const Bytes&)
{
    Params params(request);
    auto command = params.string("command");
    if (!command)
        return Error{"champ command manquant"};
    // Searching backwards from position 0 tests the prefix alone. The match is case-sensitive:
    // ".UNO:Bold" is refused.
    if (command->size() <= 4 || command->rfind(".uno:", 0) != 0)
        return Error{"seules les commandes .uno: sont acceptées"};
    std::optional<std::string> args;
    // Missing and null arguments both mean no arguments. Others are written back to JSON text, the
    // form in which LibreOffice takes them.
    if (const Json* given = params.find("args"); given && !given->is_null())
        args = to_json_text(*given);
    // With "notify", LibreOffice reports the command's result through the document callback; this
    // reply carries none of it.
    doc.uno(*command, args, params.flag("notify"));
    return Reply{};
}

Outcome Engine::command_values(Document& doc, const Json& request, const Bytes&)
{
    auto command = Params(request).string("command");
    if (!command)
        return Error{"champ command manquant"};
    auto text = doc.command_values(*command);
    // No answer from LibreOffice becomes an empty string rather than an error.
    if (!text)
        return Reply{Json{{"values", ""}}, {}};
    // Text that parses as JSON is embedded as a value, so the client need not decode it twice:
    // {"a":1} arrives as an object. Text that does not parse is passed on as a string.
    auto parsed = parse_json(*text);
    if (auto* value = std::get_if<Json>(&parsed))
        return Reply{Json{{"values", std::move(*value)}}, {}};
    return Reply{Json{{"values", *text}}, {}};
}

} // namespace uvak::engine
