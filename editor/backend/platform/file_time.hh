// Reading times out of `struct stat`: the field names differ between the two systems.
#pragma once

#include <ctime>
#include <sys/stat.h>

namespace uvak::platform {

timespec modification_time(const struct stat& st);

} // namespace uvak::platform
