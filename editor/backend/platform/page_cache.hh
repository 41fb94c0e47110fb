// Giving back the memory that caches a file's content. A file about to be replaced by a save holds as
// many cached pages as the new content will need: given back first, they are the pages the new content
// gets. Otherwise the new content takes pages from elsewhere, which on a virtual machine that returns
// freed memory to its host come from the host one fault at a time: a 50 MiB save took ten times longer.
#pragma once

namespace uvak::platform {

// A hint: the content stays on disk, only its cached copy is dropped, where the system allows it.
void forget_cached(int fd);
// The same for `length` bytes from `offset` only.
void forget_cached(int fd, long long offset, long long length);

} // namespace uvak::platform
