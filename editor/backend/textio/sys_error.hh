// A failure of a file operation: an error number from the system, or a failure this module
// detected itself and describes in its own words.
#pragma once

#include <string>

namespace uvak::textio {

struct SysError {
    int number = 0;  // errno; 0 for a failure of our own
    std::string own; // its text when `number` is 0

    static SysError from_errno(int number) { return {number, {}}; }
    static SysError message(std::string text) { return {0, std::move(text)}; }
    // The target is a named pipe, socket or device: opening it for writing could wait forever.
    static SysError not_regular() { return message("ce n'est pas un fichier ordinaire"); }

    // "{C library description} (os error {n})", or the module's own text.
    std::string text() const;

    friend bool operator==(const SysError&, const SysError&) = default;
};

// The C library's description of an error number (thread-safe).
std::string describe_errno(int number);

} // namespace uvak::textio
