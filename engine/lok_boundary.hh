// What crosses LibreOfficeKit's C interface besides plain numbers: strings both ways and the one
// callback, shared by the office and the document.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace uvak::engine {

// Receives LibreOfficeKit callbacks: type and payload (valid UTF-8). Called on any thread.
using Callback = std::function<void(int type, const std::string& payload)>;

// The C string handed to LibreOffice: the text without its NUL characters.
std::string cstr(std::string_view text);

// Takes ownership of a string LibreOffice allocated with malloc; none for a null pointer.
std::optional<std::string> take(char* text);

// The one C callback registered with LibreOfficeKit; `data` is the address of a Callback. Nothing
// escapes it: a failure inside the handler ends the process.
extern "C" void trampoline(int type, const char* payload, void* data) noexcept;

} // namespace uvak::engine
