// The bytes of a lesson file, a block at a time: a file of any size is read without being held whole.
#pragma once

#include "line_source.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarn {

// A file opened for reading, whose bytes come a block at a time up to Limit bytes. Only a regular file opens:
// a folder, device, FIFO or socket counts as a file that cannot be opened. A read error ends the bytes and is
// remembered.
class TFilePieces {
public:
    // Opens FileName as the file system names it: its separators are the caller's business.
    explicit TFilePieces(const std::string& FileName, std::uint64_t Limit = MaxLessonFileBytes);
    TFilePieces(const TFilePieces&) = delete;
    TFilePieces& operator=(const TFilePieces&) = delete;
    ~TFilePieces();

    // False when the file could not be opened or is no regular file; it then has no bytes.
    bool IsOpen() const { return Fd >= 0; }
    // The next block, valid until the next call. Empty at the end of the file, after Limit bytes and after a
    // read error.
    std::string_view Next();
    // True when a read failed: the bytes so far are not the whole file.
    bool ReadFailed() const { return Failed; }

private:
    int Fd = -1;
    std::uint64_t Left; // the bytes still to be read before the limit
    std::vector<char> Buffer;
    bool Failed = false;
};

} // namespace kelvarn
