// Loading LibreOffice: opening its library, starting LibreOfficeKit, and checking the layout of
// the function tables it hands out. A function missing from a table (beyond the size the table
// announces, or null) is absent.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <LibreOfficeKit/LibreOfficeKit.h>

#include "base/failure.hh"
#include "engine/result.hh"

namespace uvak::engine {

// Table sizes of the LibreOffice release the engine is built for.
inline constexpr std::size_t expected_office_class_size = 216;
inline constexpr std::size_t expected_document_class_size = 632;
inline constexpr std::string_view expected_libreoffice_version = "26.8";

// Accepts a table announcing `announced` bytes when it is `expected`, or when UVAK_LOK_ANY_LAYOUT
// exists; otherwise the incompatibility message.
base::Failure check_class_size(std::string_view class_name, std::size_t announced, std::size_t expected);

// A table function is present when the size the table announces covers it and it is not null.
template <class Class, class F> F* present(const Class* table, F* Class::*member)
{
    if (table == nullptr)
        return nullptr;
    static const Class layout{};
    auto offset = static_cast<std::size_t>(
        reinterpret_cast<const char*>(&(layout.*member)) - reinterpret_cast<const char*>(&layout));
    if (offset >= table->nSize)
        return nullptr;
    return table->*member;
}

struct Loaded {
    std::string library;
    void* handle = nullptr;
    LibreOfficeKit* kit = nullptr;
};

// Opens the first LibreOffice library found in `program_dir` and starts LibreOfficeKit.
// With LibreOfficeKit active, LibreOffice uses the dictionaries of allowlisted languages only, and
// of none without a list: spelling marks nothing. Allows every language, as LibreOffice does outside
// LibreOfficeKit, unless the environment already gives a list. Called before lok_init_2.
void allow_every_language();

Result<Loaded> lok_init_2(const std::string& program_dir, const std::optional<std::string>& user_profile);

// Closes the library, if one is open; LibreOffice itself is never shut down.
void unload(const Loaded& loaded);

} // namespace uvak::engine
