// The LZ expansion layer: open a source, copy it expanding SZDD data, close, and series of copies.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

namespace install {

// Negative results of LZCopy: the source could not be read or its compressed data is corrupt (LzErrorRead),
// or the destination could not be written (LzErrorWrite).
inline constexpr std::int64_t LzErrorRead = -3;
inline constexpr std::int64_t LzErrorWrite = -4;

// Called after each block or piece written with the number of bytes written so far.
using TLzProgress = std::function<void(std::uint64_t BytesDone)>;

// A source file opened for copying. Only a file that begins with the normal SZDD signature and compression
// mode 'A' counts as compressed; any other file (the QBasic variant, a header cut short) is copied unchanged.
// A file whose first bytes could not be read is neither: its copy fails with the read error. Destroying the
// object closes the file.
class TLzFile {
public:
    ~TLzFile();
    TLzFile(const TLzFile&) = delete;
    TLzFile& operator=(const TLzFile&) = delete;

    bool Compressed() const { return Compressed_; }
    // Bytes a complete copy writes: the expanded length from the header, or the plain file's size.
    std::uint64_t Length() const { return Length_; }
    // Permission bits of the source file.
    mode_t Permissions() const { return Permissions_; }
    // The system's reason when the file's header could not be read, else 0.
    int HeaderError() const { return HeaderError_; }
    // The open file, for a reader of its bytes beside the copy.
    int Descriptor() const { return Fd; }

private:
    friend std::unique_ptr<TLzFile> LZOpenFile(const std::string& Path);
    // The open regular file Fd (the object takes the descriptor) as a plain source, never expanded; nullptr
    // as for LZOpenFile.
    std::unique_ptr<TLzFile> LZOpenPlain(int Fd);
    friend std::unique_ptr<TLzFile> LZOpenPlain(int Fd);
    friend std::int64_t LZCopy(TLzFile& Source, int DestFd, const TLzProgress& Progress);
    TLzFile(int OpenFd, bool Compressed, std::uint64_t Length, std::uint64_t Size, timespec Modified,
            mode_t Permissions)
        : Fd(OpenFd), Compressed_(Compressed), Length_(Length), SizeAtOpen(Size), ModifiedAtOpen(Modified),
          Permissions_(Permissions) {}

    int Fd;
    bool Compressed_;
    std::uint64_t Length_;
    std::uint64_t SizeAtOpen; // of the file itself
    timespec ModifiedAtOpen;  // the file's modification time
    mode_t Permissions_;
    int HeaderError_ = 0;
};

// Opens the regular file at Path (a file-system path) for reading; nullptr when it cannot be opened or is not
// a regular file, with the system's reason in errno (0 for a file that is not a regular one).
std::unique_ptr<TLzFile> LZOpenFile(const std::string& Path);
// The open regular file Fd (the object takes the descriptor) as a plain source, never expanded; nullptr as
// for LZOpenFile.
std::unique_ptr<TLzFile> LZOpenPlain(int Fd);

// Copies Source from its start to the open file DestFd, expanding it when it is compressed, in fixed-size
// blocks; a plain source is copied inside the kernel (copy_file_range, in larger pieces) where the file
// systems allow. Returns the number of bytes written, or LzErrorRead / LzErrorWrite. An expanded file is
// exactly as long as its header says: data past that length is dropped, and data that ends before it gives
// LzErrorRead. A source whose size or modification time differs from those at open, before or after the
// copy, or that gives more or fewer bytes than its size, gives LzErrorRead, and so does one whose header
// could not be read. On failure errno holds the system's reason, or 0 when there is none (corrupt data, a
// source that changed). An exception thrown by Progress stops the copy and leaves LZCopy.
std::int64_t LZCopy(TLzFile& Source, int DestFd, const TLzProgress& Progress = {});

// Start and end of a series of copies: between them every LZCopy shares one decompressor. Outside a series
// each copy makes its own. LZStart during a series and LZDone outside one do nothing.
void LZStart();
void LZDone();

} // namespace install
