// The document LibreOfficeKit opened: the wrapper every command uses instead of calling its table
// directly. A function absent from the table makes its operation do nothing and return its default.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <LibreOfficeKit/LibreOfficeKit.h>

#include "base/failure.hh"
#include "engine/lok_boundary.hh"
#include "engine/protocol.hh"

namespace uvak::engine {

// Rounds halves away from zero, saturating to the 32-bit range.
std::int32_t round_saturated(double value);

class Document {
public:
    explicit Document(LibreOfficeKitDocument* doc) : doc_(doc) {}
    Document(Document&& other) noexcept;
    Document& operator=(Document&& other) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    // Destroys the document, then frees its callback handler.
    ~Document();

    struct Size {
        long width = 0;
        long height = 0;
    };
    struct WindowPixels {
        Bytes pixels;
        std::int32_t px_w = 0;
        std::int32_t px_h = 0;
    };

    // Straight RGBA tiles of px_w × px_h pixels (a zero-filled buffer when painting is absent).
    Bytes paint(int px_w, int px_h, int x, int y, int w, int h);
    Bytes paint_part(int part, int px_w, int px_h, int x, int y, int w, int h);
    WindowPixels paint_window(unsigned window, int x, int y, int w, int h, double scale);

    void uno(std::string_view command, const std::optional<std::string>& args, bool notify);
    std::optional<std::string> command_values(std::string_view command);
    std::optional<std::string> text_selection(std::string_view mime);
    std::optional<std::string> page_rectangles();
    std::string part_hash(int part);
    std::string part_name(int part);
    void post_text(int type, std::string_view text);
    void post_window_text(unsigned window, int type, std::string_view text);
    bool paste(std::string_view mime, std::string_view data);
    // The error message, or none on success.
    base::Failure save_as(
        std::string_view url, const std::optional<std::string>& format, const std::optional<std::string>& options);
    // Whether the table has saveAs.
    bool can_save_as() const;
    void set_view_language(std::string_view lang);
    void initialize_for_rendering(std::string_view args);
    void register_callback(Callback callback);

    // Direct calls, each with its default when the function is absent.
    std::optional<int> document_type(); // none when absent
    int parts();                        // 1
    int part();                         // 0
    void set_part(int part);
    void set_part_mode(int mode);
    Size document_size(); // 0 × 0
    void post_key(int type, int char_code, int key_code);
    void post_mouse(int type, int x, int y, int count, int buttons, int modifiers);
    void set_text_selection(int type, int x, int y);
    void reset_selection();
    void set_client_zoom(int tile_px_w, int tile_px_h, int tile_twip_w, int tile_twip_h);
    void set_client_visible_area(int x, int y, int w, int h);
    void post_window(unsigned window, int action);
    void post_window_key(unsigned window, int type, int char_code, int key_code);
    void post_window_mouse(unsigned window, int type, int x, int y, int count, int buttons, int modifiers);
    int selection_type(); // 0

private:
    template <class F> F* fn(F* LibreOfficeKitDocumentClass::*member) const;
    bool tile_mode_bgra();
    void close();

    LibreOfficeKitDocument* doc_ = nullptr;
    std::unique_ptr<Callback> handler_;
};

} // namespace uvak::engine
