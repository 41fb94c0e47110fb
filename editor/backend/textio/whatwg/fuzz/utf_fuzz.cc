#include "editor/backend/textio/whatwg/fuzz/codec_fuzz.hh"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    uvak::whatwg::fuzz::run({"utf-8", "utf-16le", "utf-16be", "replacement"}, data, size, true);
    return 0;
}
