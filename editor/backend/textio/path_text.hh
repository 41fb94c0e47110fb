// A file system path's bytes and the text the page sees, converted both ways without loss. Linux
// names files with any bytes; the page and JSON hold only Unicode text. Each byte that is not part of
// valid UTF-8 becomes the private-use character U+F700 + byte (U+F780 to U+F7FF), and so does each
// byte of a valid sequence that itself spells one of those characters, so that the text reads back
// as exactly the bytes it came from.
#pragma once

#include <string>
#include <string_view>

namespace uvak::textio {

// The text form of a path's bytes: always valid UTF-8.
std::string path_text(std::string_view bytes);

// The bytes of a path's text form: each U+F780 to U+F7FF back to its byte, everything else copied.
std::string path_bytes(std::string_view text);

// A path as the system takes it, with the text that names it in messages: the text the caller gave,
// which may differ from the bytes.
struct FilePath {
    std::string bytes;
    std::string shown;

    // A path given by its bytes, shown in its text form.
    FilePath(std::string path) : bytes(path), shown(path_text(path)) {}
    FilePath(const char* path) : FilePath(std::string(path)) {}
    // A path given by the page's text.
    static FilePath from_text(std::string text) { return {path_bytes(text), std::move(text)}; }

private:
    FilePath(std::string b, std::string s) : bytes(std::move(b)), shown(std::move(s)) {}
};

} // namespace uvak::textio
