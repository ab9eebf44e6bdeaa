// Lesson text files: line ends, Ctrl-Z, the 255-character limit, and the two encodings.
#include "board/tests/generated_file.h"
#include "form_fixture.h"
#include "shell/help_text.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace kelvarn {

namespace {
// Each row is used twice, once through SplitHelpText on the bytes and once through ReadHelpText on
// a file holding them, so a new row checks both paths.
struct TSplitCase {
    const char* Name;
    std::string Bytes;
    QStringList Lines;
};

// GoogleTest finds this by argument-dependent lookup and names the row in its messages.
void PrintTo(const TSplitCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// Every line end closes a line, and an end at the very end opens no further one: in EmptyLines the
// ends are CRLF, LF, CR and CRLF, giving four empty lines before "last". A hex escape swallows all
// hex digits after it, so text that follows one directly must start with another character, as in
// \x1aignored.
const TSplitCase SplitCases[] = {
    {"Empty", "", {}},
    {"OneLineWithoutEnd", "one", {"one"}},
    {"CrLf", "one\r\ntwo\r\n", {"one", "two"}},
    {"LoneCrAndLf", "one\rtwo\nthree", {"one", "two", "three"}},
    {"EmptyLines", "\r\n\n\r\r\nlast", {"", "", "", "", "last"}},
    {"CtrlZEndsTheText", "one\r\ntwo\x1aignored\r\nmore", {"one", "two"}},
    {"Utf8", "caf\xc3\xa9 \xe2\x82\xac", {QStringLiteral("caf\u00e9 \u20ac")}},
    {"Windows1252", "caf\xe9 \x80 \x93q\x94", {QStringLiteral("caf\u00e9 \u20ac \u201cq\u201d")}},
    // One byte that is not UTF-8 makes the whole file Windows-1252.
    {"MixedIsWindows1252", "\xc3\xa9\r\n\xe9", {QStringLiteral("\u00c3\u00a9"), QStringLiteral("\u00e9")}},
    {"UnfinishedSequenceAtTheEndIsWindows1252",
     "\xc3\xa9\r\n\xc3",
     {QStringLiteral("\u00c3\u00a9"), QStringLiteral("\u00c3")}},
    {"UnfinishedSequenceBeforeCtrlZIsWindows1252",
     "\xc3\xa9\xc3\x1a\xa9",
     {QStringLiteral("\u00c3\u00a9\u00c3")}},
    {"ByteOrderMarkBeforeTheFirstLine", "\xef\xbb\xbfone\r\ntwo", {"one", "two"}},
    {"ByteOrderMarkAlone", "\xef\xbb\xbf", {}},
};

// Texts beside the file: a temporary folder.
class THelpFileTest : public ::testing::Test {
protected:
    // The unnamed stream is destroyed at its semicolon, so the bytes are on disk before the name
    // is returned. Each call overwrites the same file.
    std::string Write(const std::string& Bytes) {
        const std::string Name = Path("text");
        std::ofstream(Name, std::ios::binary) << Bytes;
        return Name;
    }
    std::string Path(const char* Name) const { return Dir.filePath(QString::fromLatin1(Name)).toStdString(); }
    QTemporaryDir Dir;
};

class TSplitTest : public ::testing::TestWithParam<TSplitCase> {};
} // namespace

TEST_P(TSplitTest, Lines) {
    EXPECT_EQ(SplitHelpText(GetParam().Bytes), GetParam().Lines);
}

// A file reads as its bytes split.
TEST_P(TSplitTest, LinesOfTheFile) {
    QTemporaryDir Dir;
    const std::string Name = Dir.filePath(QStringLiteral("text")).toStdString();
    std::ofstream(Name, std::ios::binary) << GetParam().Bytes;
    EXPECT_EQ(ReadHelpText(Name), GetParam().Lines);
}

// The row names become parts of test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(HelpText, TSplitTest, ::testing::ValuesIn(SplitCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(HelpText, LongLinesKeepTheirFirst255Characters) {
    const std::string Ascii(300, 'a');
    // The 45 letters over the limit are dropped, not wrapped: the next line is "b".
    EXPECT_EQ(SplitHelpText(Ascii + "\r\nb"), (QStringList{QString(255, u'a'), "b"}));

    // Characters, not bytes: 300 two-byte letters and a letter outside the basic plane at the cut.
    std::string Wide;
    for (int I = 0; I < 254; ++I)
        Wide += "\xc3\xa9";
    // The four-byte character is the 255th and must stay whole, although it takes two UTF-16 units
    // and makes the QString 256 units long. The letter after it is the 256th and goes.
    Wide += "\xf0\x9f\x98\x80\xc3\xa9";
    const QStringList Lines = SplitHelpText(Wide);
    ASSERT_EQ(Lines.size(), 1);
    EXPECT_EQ(Lines[0], QString(254, QChar(0xe9)) + QString::fromUtf8("\xf0\x9f\x98\x80"));
}

TEST(HelpText, FileThatCannotBeOpened) {
    QTemporaryDir Dir;
    const std::string Folder = Dir.path().toStdString();
    for (const std::string& Name : {Folder + "/missing", Folder}) {
        try {
            ReadFileBytes(Name);
            ADD_FAILURE() << Name << " was read";
        } catch (const EInOutError& Error) {
            EXPECT_EQ(std::string(Error.what()), "Cannot open file " + Name);
        }
    }
    // The explicit length keeps the zero byte; without it the string would end after "a".
    std::ofstream(Folder + "/text", std::ios::binary) << std::string("a\0b", 3);
    EXPECT_EQ(ReadFileBytes(Folder + "/text"), std::string("a\0b", 3));
}

TEST_F(THelpFileTest, KeepsTheFirst32767Lines) {
    std::string Bytes;
    // Numbering starts at 1, so the last line kept names the count: 32767, with 7233 dropped. Both
    // kinds of line end alternate.
    for (int Line = 1; Line <= 40000; ++Line)
        Bytes += "line " + std::to_string(Line) + (Line % 2 == 0 ? "\r\n" : "\n");
    for (const QStringList& Lines : {SplitHelpText(Bytes), ReadHelpText(Write(Bytes))}) {
        ASSERT_EQ(Lines.size(), MaxHelpLines);
        EXPECT_EQ(Lines.front(), "line 1");
        EXPECT_EQ(Lines.back(), "line 32767");
    }
}

// A line of 64 MiB: its first 255 characters are kept, the rest goes by, and every byte of it
// still counts for the encoding.
TEST_F(THelpFileTest, HugeLineKeepsItsFirst255Characters) {
    constexpr std::size_t Huge = std::size_t{64} << 20;
    std::string Head;
    for (int I = 0; I < 254; ++I)
        Head += "\xc3\xa9";
    // Head is now 255 characters in 254 * 2 + 4 = 512 bytes, and Huge is an exact multiple of
    // that.
    Head += "\xf0\x9f\x98\x80";
    struct TCase {
        const char* Name;
        std::string Tail;
        QStringList Lines;
    };
    // In the second case the late byte turns every byte into one character, so the line kept is
    // the first 255 bytes of Head. The short text therefore gives the same lines as the huge one.
    const TCase Cases[] = {
        {"UTF-8",
         "\r\nnext\r\n",
         {QString(254, QChar(0xe9)) + QString::fromUtf8("\xf0\x9f\x98\x80"), "next"}},
        {"a Windows-1252 byte at the end of the line", "\xe9\nnext", SplitHelpText(Head + "\xe9\nnext")},
    };
    for (const TCase& Case : Cases) {
        using kelvarn::test_input::TSegment;
        const kelvarn::test_input::TGeneratedFile File(Path("huge"),
                                                       {TSegment{Head, Huge}, TSegment{Case.Tail}});
        EXPECT_EQ(ReadHelpText(File.Name().string()), Case.Lines) << Case.Name;
    }
}

// Missing, a folder, a FIFO without a writer (which nothing waits on), a device, and a file whose first read
// fails.
TEST_F(THelpFileTest, FileThatCannotBeReadIsReported) {
    // Asserted because a FIFO that was not made would raise the same error as a missing file, and
    // the case would prove nothing.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    for (const std::string& Name : {Path("missing"), Dir.path().toStdString(), Path("fifo"),
                                    std::string("/dev/null"), std::string("/proc/self/mem")}) {
        try {
            ReadHelpText(Name);
            ADD_FAILURE() << Name << " was read";
        } catch (const EInOutError& Error) {
            // All five causes give one message, with the name just as it was passed in.
            EXPECT_EQ(std::string(Error.what()), "Cannot open file " + Name);
        }
    }
}
} // namespace kelvarn
