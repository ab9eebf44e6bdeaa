// Line sources for the script lexer: the line-end, Ctrl-Z and line-length rules over a file or a string.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace install {

// Splits a byte stream into lines. A line ends at CR, at LF, or at CR LF (scripts written on Linux and on DOS
// read alike); a Ctrl-Z (26) ends the data. A line keeps its first MaxLineLength characters (a UTF-8
// character's bytes stay together), so that the end-of-statement character the lexer appends always fits in a
// 255-character line; the rest of a longer line is skipped.
class TLineSource {
public:
    static constexpr std::size_t MaxLineLength = 254;

    TLineSource() = default;
    TLineSource(const TLineSource&) = delete;
    TLineSource& operator=(const TLineSource&) = delete;
    virtual ~TLineSource() = default;

    // True when no further line can be read: the data is used up or a Ctrl-Z comes next.
    bool AtEnd();
    // The next line without its line end. Call only when AtEnd() is false.
    std::string ReadLine();
    // Where the source stands in its data: the byte the next line starts at, counted from the data's start.
    std::size_t Position() const { return Taken + ChunkPos; }

protected:
    // A source whose data are read from their byte Start on.
    explicit TLineSource(std::size_t Start) : Taken(Start) {}

    // The next piece of the data, or an empty view at its end. The view stays valid until the next call.
    // Throws EScriptReadError when the data cannot be read.
    virtual std::string_view NextChunk() = 0;

private:
    // The next byte (0..255) without taking it, or -1 at the end of the data.
    int PeekByte();
    void SkipByte() { ++ChunkPos; }

    std::string_view Chunk;
    std::size_t ChunkPos = 0;
    std::size_t Taken = 0; // bytes of the chunks before Chunk
    bool Exhausted = false;
};

// The lines of a string held in memory, from its byte Start on.
class TStringLineSource : public TLineSource {
public:
    explicit TStringLineSource(std::string Script, std::size_t Start = 0)
        : TLineSource(std::min(Start, Script.size())), Text(std::move(Script)),
          From(std::min(Start, Text.size())) {}

protected:
    std::string_view NextChunk() override;

private:
    std::string Text;
    std::size_t From;
    bool Delivered = false;
};

// The lines of a file, read in blocks.
class TFileLineSource : public TLineSource {
public:
    // Opens Path for reading. Null when it cannot be opened or is not a regular file.
    static std::unique_ptr<TFileLineSource> Open(const std::string& Path);
    ~TFileLineSource() override;

protected:
    std::string_view NextChunk() override;

private:
    TFileLineSource(int OpenFd, std::string FilePath) : Fd(OpenFd), Path(std::move(FilePath)) {}

    int Fd;
    std::string Path;
    std::array<char, 4096> Buffer{};
};

} // namespace install
