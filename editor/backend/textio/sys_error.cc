#include "editor/backend/textio/sys_error.hh"

#include <string.h>

namespace uvak::textio {

namespace {

// strerror_r comes in two flavours: XSI (int, fills the buffer) and GNU (returns the text).
[[maybe_unused]] const char* chosen(int rc, const char* buffer)
{
    return rc == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* chosen(const char* text, const char*)
{
    return text;
}

} // namespace

std::string describe_errno(int number)
{
    char buffer[256] = {};
    const char* text = chosen(strerror_r(number, buffer, sizeof buffer), buffer);
    if (text == nullptr || *text == '\0')
        return "Unknown error " + std::to_string(number);
    return text;
}

std::string SysError::text() const
{
    if (number == 0)
        return own;
    return describe_errno(number) + " (os error " + std::to_string(number) + ")";
}

} // namespace uvak::textio
