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

// The most lines kept of a lesson text: the scroll bar's range. The rest of the text is ignored.
inline constexpr int MaxHelpLines = 32767;

// The lines of a lesson text file. The text ends at the end of Bytes, at the first Ctrl-Z or after its
// first 32,767 lines; lines end with CR LF, a lone CR or a lone LF; each line keeps at most its first 255
// characters. The whole text is decoded one way: UTF-8 when all of it is valid UTF-8, otherwise
// Windows-1252.
QStringList SplitHelpText(std::string_view Bytes);

// The lines of the lesson text file FileName, split as SplitHelpText does. The file is read a block at a
// time and only the part of each line that can be shown is kept, so memory stays bounded whatever the file
// (a single huge line included); reading stops after the last line kept, or after MaxLessonFileBytes.
// Throws EInOutError "Cannot open file <FileName>" when it cannot be opened or read.
QStringList ReadHelpText(const std::string& FileName);

} // namespace kelvarn
