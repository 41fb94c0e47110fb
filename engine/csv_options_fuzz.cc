// The first bytes of a CSV file, as the loader samples them, turned into import options.

#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/csv_options.hh"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace uvak::engine;
    std::string_view sample(reinterpret_cast<const char*>(data), size);
    if (sample.size() > csv_sample_size)
        sample = sample.substr(0, csv_sample_size);
    const std::string options = csv_import_options(sample);
    // "{separator},34,{charset},1,,0,false,true" with one of the four separators and three charsets.
    const std::string_view tail = ",1,,0,false,true";
    bool separator = false, charset = false;
    for (const char* sep : {"44,34,", "59,34,", "9,34,", "124,34,"})
        separator = separator || options.rfind(sep, 0) == 0;
    for (const char* set : {",34,65535,1,", ",34,76,1,", ",34,1,1,"})
        charset = charset || options.find(set) != std::string::npos;
    if (!separator || !charset || options.size() < tail.size() ||
        options.compare(options.size() - tail.size(), tail.size(), tail) != 0)
        std::abort();
    return 0;
}
