// What an operation that gives nothing back answers: nothing when it went through, or why it did not.
#pragma once

#include <ostream>
#include <string>
#include <utility>

namespace uvak::base {

class [[nodiscard]] Failure {
public:
    Failure() = default;
    explicit Failure(std::string text) : failed_(true), text_(std::move(text)) {}
    static Failure none() { return {}; }

    // True when the operation failed: `if (auto failed = f()) ... failed.text()`.
    explicit operator bool() const { return failed_; }
    // Why it failed; empty when it did not.
    const std::string& text() const& { return text_; }
    std::string&& text() && { return std::move(text_); }

    bool operator==(const Failure&) const = default;

    // How test failures show it.
    friend void PrintTo(const Failure& failure, std::ostream* out)
    {
        *out << (failure ? "Failure(\"" + failure.text_ + "\")" : std::string("Failure::none()"));
    }

private:
    bool failed_ = false;
    std::string text_;
};

} // namespace uvak::base
