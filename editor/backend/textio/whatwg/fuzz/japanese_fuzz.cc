/*
 * Fuzzes three Japanese encodings without requiring that re-encoding restores the input bytes.
 */
#include "editor/backend/textio/whatwg/fuzz/codec_fuzz.hh"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    uvak::whatwg::fuzz::run({"euc-jp", "iso-2022-jp", "shift_jis"}, data, size, false);
    return 0;
}
