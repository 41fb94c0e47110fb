// Import settings for CSV files, guessed from the first bytes of the file, so that LibreOffice never
// needs to show its import dialog.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace uvak::engine {

// How many bytes of a CSV file are looked at.
inline constexpr std::size_t csv_sample_size = 65536;

// True when the file name's extension (the text after its last dot, a leading dot not counting)
// is "csv" in any ASCII case.
bool is_csv(std::string_view path);

// LibreOffice's CSV filter options for a file starting with `sample`:
// "{separator},34,{charset},1,,0,false,true".
std::string csv_import_options(std::string_view sample);

// The first csv_sample_size bytes of the file; empty when it cannot be read.
std::string read_csv_sample(const std::string& path);

} // namespace uvak::engine
