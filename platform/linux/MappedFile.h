// The ID lists mapped into memory rather than read: a look-up touches only
// the pages it passes, and nothing is copied.
//
// A mapped file that shrinks while it is mapped (a list copied over in
// place) would end the program with SIGBUS at the next look-up past its new
// end. The table guards its mappings: such a page is replaced by one of
// zeros, so the look-ups there find nothing instead.
#pragma once

#include <cstddef>
#include <string>

#include "platform/Platform.h"
#include "platform/common/InputFile.h"

// Maps a regular file of at most maxBytes, opened without blocking; 0, or
// the errno as readBoundedFile gives it (EISDIR, EINVAL, EFBIG, ...), with
// the step that failed.
int mapBoundedFile(const std::string& path, std::size_t maxBytes, IdFileBytes* file, FileReadStep* step);

// mapBoundedFile within 64 MB, or false with the reason in words, as readInputFile.
bool mapInputFile(const std::string& path, IdFileBytes* file, std::string* reason);
