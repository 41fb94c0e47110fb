#include "base/utf8.hh"
#include "editor/backend/textio/whatwg/fuzz/codec_fuzz.hh"
#include "editor/backend/textio/whatwg/utf8.hh"

namespace {

// The valid prefix found one sequence at a time, against which the vector check is compared.
std::size_t prefix_by_sequences(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const uvak::whatwg::Scalar scalar = uvak::whatwg::read_scalar(bytes, i);
        if (scalar.length == 0)
            break;
        i += scalar.length;
    }
    return i;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    uvak::whatwg::fuzz::check(uvak::base::valid_utf8_prefix(bytes) == prefix_by_sequences(bytes));
    uvak::whatwg::fuzz::run({"utf-8", "utf-16le", "utf-16be", "replacement"}, data, size, true);
    return 0;
}
