// Lesson text: decoding 8-bit text for the window and splitting a lesson text file into its lines.
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvarn {

// A file that cannot be opened; the message is the one the user sees ("Cannot open file %s").
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The longest line of lesson text, in characters; longer lines are cut.
inline constexpr int MaxHelpLineLength = 255;

// Text for the window: UTF-8 when Bytes are valid UTF-8, otherwise Windows-1252.
QString DecodeText(std::string_view Bytes);

// The lines of a lesson text file. The text ends at the end of Bytes or at the first Ctrl-Z; lines end with
// CR LF, a lone CR or a lone LF; each line keeps at most its first 255 characters. The whole file is decoded
// one way: UTF-8 when all of it is valid UTF-8, otherwise Windows-1252.
QStringList SplitHelpText(std::string_view Bytes);

// Reads a whole file as bytes. Throws EInOutError "Cannot open file <FileName>" when it cannot be opened or
// read.
std::string ReadFileBytes(const std::string& FileName);

} // namespace kelvarn
