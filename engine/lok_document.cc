/*
 * Wraps one LibreOfficeKit document pointer and turns operations into calls through that
 * document's function table. Methods ask fn() for the entry they need and fall back to a default
 * when there is none. Text arguments are copied with cstr() before the call, and returned strings
 * are taken over with take(). Painting sizes a buffer, lets LibreOfficeKit fill it, then converts
 * it to straight RGBA. The document pointer and the callback handler end together in close(), and
 * a moved-from object holds neither.
 */
#include "engine/lok_document.hh"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include <LibreOfficeKit/LibreOfficeKitEnums.h>

#include "engine/lok_loader.hh"
#include "engine/pixels.hh"

namespace uvak::engine {

namespace {

// Pixel buffers are px_w × px_h × 4 bytes computed in 32-bit arithmetic, empty for a negative
// dimension.
std::size_t buffer_size(int px_w, int px_h)
{
    // Tested before the casts, which would turn -1 into 4294967295.
    if (px_w < 0 || px_h < 0)
        return 0;
    // A 256 × 256 tile takes 262144 bytes.
    return static_cast<std::uint32_t>(px_w) * static_cast<std::uint32_t>(px_h) * 4u;
}

} // namespace

// Converting a double outside the integer range is undefined behaviour, so both bounds are tested
// before the cast: 3e9 gives 2147483647, while -2.5 simply rounds to -3.
std::int32_t round_saturated(double value)
{
    // NaN would fail both comparisons below and reach the cast.
    if (std::isnan(value))
        return 0;
    double rounded = std::round(value);
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(rounded);
}

// The handler lives on the heap, so the address registered with LibreOfficeKit stays valid when
// the Document moves. The source keeps a null pointer and its destructor destroys nothing.
Document::Document(Document&& other) noexcept
    : doc_(std::exchange(other.doc_, nullptr)), handler_(std::move(other.handler_))
{
}

Document& Document::operator=(Document&& other) noexcept
{
    // Assigning an object to itself would otherwise destroy the document it should keep.
    if (this != &other) {
        close();
        doc_ = std::exchange(other.doc_, nullptr);
        handler_ = std::move(other.handler_);
    }
    return *this;
}

Document::~Document()
{
    close();
}

void Document::close()
{
    // The document goes before the handler because it may still call back while being destroyed.
    // Clearing the pointer makes a second close() do nothing.
    if (doc_ != nullptr) {
        if (auto destroy = fn(&LibreOfficeKitDocumentClass::destroy))
            destroy(doc_);
        doc_ = nullptr;
    }
    handler_.reset();
}

// A null document gives the same answer as a missing table entry, so the methods of a moved-from
// Document return their defaults instead of dereferencing null.
template <class F> F* Document::fn(F* LibreOfficeKitDocumentClass::*member) const
{
    return doc_ ? present(doc_->pClass, member) : nullptr;
}

bool Document::tile_mode_bgra()
{
    auto mode = fn(&LibreOfficeKitDocumentClass::getTileMode);
    // Without getTileMode the pixels are taken to be BGRA.
    return !mode || mode(doc_) == LOK_TILEMODE_BGRA;
}

// Only px_w and px_h decide the buffer size; the area x, y, w, h goes to LibreOfficeKit unchanged.
// The conversion works in place, so it has to follow the painting.
Bytes Document::paint(int px_w, int px_h, int x, int y, int w, int h)
{
    Bytes buffer(buffer_size(px_w, px_h));
    auto paint_tile = fn(&LibreOfficeKitDocumentClass::paintTile);
    if (!paint_tile)
        return buffer;
    paint_tile(doc_, buffer.data(), px_w, px_h, x, y, w, h);
    to_straight_rgba(buffer.data(), buffer.size(), tile_mode_bgra());
    return buffer;
}

// Works like paint(), but names the part in the call, so no set_part() is needed first.
Bytes Document::paint_part(int part, int px_w, int px_h, int x, int y, int w, int h)
{
    Bytes buffer(buffer_size(px_w, px_h));
    auto paint_part_tile = fn(&LibreOfficeKitDocumentClass::paintPartTile);
    if (!paint_part_tile)
        return buffer;
    // The headers this is built against predate the mode argument (0, the normal view) of newer
    // releases.
    paint_part_tile(doc_, buffer.data(), part, px_w, px_h, x, y, w, h);
    to_straight_rgba(buffer.data(), buffer.size(), tile_mode_bgra());
    return buffer;
}

// Position and size are each scaled and rounded on their own: w = 33 at scale 1.5 is 49.5, so px_w
// is 50. The rounded size is returned with the pixels, even when painting is absent, so that the
// caller knows the buffer's dimensions.
Document::WindowPixels Document::paint_window(unsigned window, int x, int y, int w, int h, double scale)
{
    WindowPixels out;
    out.px_w = round_saturated(w * scale);
    out.px_h = round_saturated(h * scale);
    out.pixels.resize(buffer_size(out.px_w, out.px_h));
    auto paint = fn(&LibreOfficeKitDocumentClass::paintWindowDPI);
    if (!paint)
        return out;
    paint(doc_, window, out.pixels.data(), round_saturated(x * scale), round_saturated(y * scale), out.px_w, out.px_h,
        scale);
    to_straight_rgba(out.pixels.data(), out.pixels.size(), tile_mode_bgra());
    return out;
}

void Document::uno(std::string_view command, const std::optional<std::string>& args, bool notify)
{
    auto post = fn(&LibreOfficeKitDocumentClass::postUnoCommand);
    if (!post)
        return;
    std::string c_command = cstr(command);
    // Keeps absent arguments apart from empty ones: only absent ones are passed as a null pointer.
    // The copy is declared out here because the pointer taken from it must stay valid during the
    // call.
    std::optional<std::string> c_args;
    if (args)
        c_args = cstr(*args);
    post(doc_, c_command.c_str(), c_args ? c_args->c_str() : nullptr, notify);
}

std::optional<std::string> Document::command_values(std::string_view command)
{
    auto get = fn(&LibreOfficeKitDocumentClass::getCommandValues);
    if (!get)
        return std::nullopt;
    std::string c_command = cstr(command);
    // None therefore means either an absent function or a null answer.
    return take(get(doc_, c_command.c_str()));
}

std::optional<std::string> Document::text_selection(std::string_view mime)
{
    auto get = fn(&LibreOfficeKitDocumentClass::getTextSelection);
    if (!get)
        return std::nullopt;
    std::string c_mime = cstr(mime);
    // Receives a second allocated string, the MIME type actually used. It is not returned, but it
    // still has to be freed; if it stays null, free() ignores it.
    char* used = nullptr;
    auto text = take(get(doc_, c_mime.c_str(), &used));
    std::free(used);
    return text;
}

std::optional<std::string> Document::page_rectangles()
{
    auto get = fn(&LibreOfficeKitDocumentClass::getPartPageRectangles);
    if (!get)
        return std::nullopt;
    return take(get(doc_));
}

std::string Document::part_hash(int part)
{
    auto get = fn(&LibreOfficeKitDocumentClass::getPartHash);
    if (!get)
        return {};
    // A null answer reads as an empty string, just like an absent function.
    return take(get(doc_, part)).value_or(std::string{});
}

std::string Document::part_name(int part)
{
    auto get = fn(&LibreOfficeKitDocumentClass::getPartName);
    if (!get)
        return {};
    return take(get(doc_, part)).value_or(std::string{});
}

void Document::post_text(int type, std::string_view text)
{
    // Takes the same path as window text, with 0 as the window id.
    post_window_text(0, type, text);
}

void Document::post_window_text(unsigned window, int type, std::string_view text)
{
    auto post = fn(&LibreOfficeKitDocumentClass::postWindowExtTextInputEvent);
    if (!post)
        return;
    std::string c_text = cstr(text);
    post(doc_, window, type, c_text.c_str());
}

bool Document::paste(std::string_view mime, std::string_view data)
{
    auto paste_fn = fn(&LibreOfficeKitDocumentClass::paste);
    if (!paste_fn)
        return false;
    std::string c_mime = cstr(mime);
    // The data travels with its length and bypasses cstr(), so binary content such as an image
    // keeps its NUL bytes.
    return paste_fn(doc_, c_mime.c_str(), data.data(), data.size());
}

bool Document::can_save_as() const
{
    return fn(&LibreOfficeKitDocumentClass::saveAs) != nullptr;
}

base::Failure Document::save_as(
    std::string_view url, const std::optional<std::string>& format, const std::optional<std::string>& options)
{
    auto save = fn(&LibreOfficeKitDocumentClass::saveAs);
    if (!save)
        return base::Failure("fonction LibreOfficeKit absente : saveAs");
    std::string c_url = cstr(url);
    // As in uno(), an absent format or option string becomes a null pointer, not an empty string.
    std::optional<std::string> c_format, c_options;
    if (format)
        c_format = cstr(*format);
    if (options)
        c_options = cstr(*options);
    int saved =
        save(doc_, c_url.c_str(), c_format ? c_format->c_str() : nullptr, c_options ? c_options->c_str() : nullptr);
    // Zero is the failure value here. The message quotes the URL as the caller gave it, not the
    // copy without NULs.
    if (saved == 0)
        return base::Failure("échec de l'enregistrement vers " + std::string(url));
    return base::Failure::none();
}

void Document::set_view_language(std::string_view lang)
{
    auto set = fn(&LibreOfficeKitDocumentClass::setViewLanguage);
    if (!set)
        return;
    auto get_view = fn(&LibreOfficeKitDocumentClass::getView);
    // The language applies to the current view; when getView is absent, view 0 is used.
    int view = get_view ? get_view(doc_) : 0;
    std::string c_lang = cstr(lang);
    set(doc_, view, c_lang.c_str());
}

void Document::initialize_for_rendering(std::string_view args)
{
    auto init = fn(&LibreOfficeKitDocumentClass::initializeForRendering);
    if (!init)
        return;
    std::string c_args = cstr(args);
    init(doc_, c_args.c_str());
}

void Document::register_callback(Callback callback)
{
    auto handler = std::make_unique<Callback>(std::move(callback));
    auto register_fn = fn(&LibreOfficeKitDocumentClass::registerCallback);
    // Returning here drops the new handler and leaves the earlier one in place.
    if (!register_fn)
        return;
    register_fn(doc_, &trampoline, handler.get());
    // Swapped only after registration: the previous handler, now in the local variable, is freed
    // on return, when LibreOfficeKit already points to the new one.
    handler_.swap(handler);
}

std::optional<int> Document::document_type()
{
    auto get = fn(&LibreOfficeKitDocumentClass::getDocumentType);
    // None rather than 0, because 0 is a real document type (text).
    if (!get)
        return std::nullopt;
    return get(doc_);
}

int Document::parts()
{
    auto get = fn(&LibreOfficeKitDocumentClass::getParts);
    // Agrees with the default of part(): a single part, at index 0.
    return get ? get(doc_) : 1;
}

int Document::part()
{
    auto get = fn(&LibreOfficeKitDocumentClass::getPart);
    return get ? get(doc_) : 0;
}

void Document::set_part(int part)
{
    if (auto set = fn(&LibreOfficeKitDocumentClass::setPart))
        set(doc_, part);
}

void Document::set_part_mode(int mode)
{
    if (auto set = fn(&LibreOfficeKitDocumentClass::setPartMode))
        set(doc_, mode);
}

Document::Size Document::document_size()
{
    Size size;
    // The sizes are written through the two pointers; without the function, the zeros set by Size
    // remain.
    if (auto get = fn(&LibreOfficeKitDocumentClass::getDocumentSize))
        get(doc_, &size.width, &size.height);
    return size;
}

void Document::post_key(int type, int char_code, int key_code)
{
    if (auto post = fn(&LibreOfficeKitDocumentClass::postKeyEvent))
        post(doc_, type, char_code, key_code);
}

void Document::post_mouse(int type, int x, int y, int count, int buttons, int modifiers)
{
    if (auto post = fn(&LibreOfficeKitDocumentClass::postMouseEvent))
        post(doc_, type, x, y, count, buttons, modifiers);
}

void Document::set_text_selection(int type, int x, int y)
{
    if (auto set = fn(&LibreOfficeKitDocumentClass::setTextSelection))
        set(doc_, type, x, y);
}

void Document::reset_selection()
{
    if (auto reset = fn(&LibreOfficeKitDocumentClass::resetSelection))
        reset(doc_);
}

// Gives the size of one tile in both units, which fixes the zoom: 256 pixels for 3840 twips is 15
// twips per pixel, or 100 % at 96 dpi.
void Document::set_client_zoom(int tile_px_w, int tile_px_h, int tile_twip_w, int tile_twip_h)
{
    if (auto set = fn(&LibreOfficeKitDocumentClass::setClientZoom))
        set(doc_, tile_px_w, tile_px_h, tile_twip_w, tile_twip_h);
}

void Document::set_client_visible_area(int x, int y, int w, int h)
{
    if (auto set = fn(&LibreOfficeKitDocumentClass::setClientVisibleArea))
        set(doc_, x, y, w, h);
}

void Document::post_window(unsigned window, int action)
{
    // No extra data goes with the action, hence the null pointer.
    if (auto post = fn(&LibreOfficeKitDocumentClass::postWindow))
        post(doc_, window, action, nullptr);
}

void Document::post_window_key(unsigned window, int type, int char_code, int key_code)
{
    if (auto post = fn(&LibreOfficeKitDocumentClass::postWindowKeyEvent))
        post(doc_, window, type, char_code, key_code);
}

// Coordinates are passed as given; unlike in paint_window(), no scale is applied.
void Document::post_window_mouse(unsigned window, int type, int x, int y, int count, int buttons, int modifiers)
{
    if (auto post = fn(&LibreOfficeKitDocumentClass::postWindowMouseEvent)) {
        post(doc_, window, type, x, y, count, buttons, modifiers);
    }
}

int Document::selection_type()
{
    auto get = fn(&LibreOfficeKitDocumentClass::getSelectionType);
    // The default 0 is also LibreOfficeKit's value for no selection.
    return get ? get(doc_) : 0;
}

} // namespace uvak::engine
