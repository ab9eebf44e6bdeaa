// Lesson text files: line ends, Ctrl-Z, the 255-character limit, and the two encodings.
#include "shell/help_text.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

namespace kelvarn {

namespace {
struct TSplitCase {
    const char* Name;
    std::string Bytes;
    QStringList Lines;
};

void PrintTo(const TSplitCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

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
};

class TSplitTest : public ::testing::TestWithParam<TSplitCase> {};
} // namespace

TEST_P(TSplitTest, Lines) {
    EXPECT_EQ(SplitHelpText(GetParam().Bytes), GetParam().Lines);
}

INSTANTIATE_TEST_SUITE_P(HelpText, TSplitTest, ::testing::ValuesIn(SplitCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(HelpText, LongLinesKeepTheirFirst255Characters) {
    const std::string Ascii(300, 'a');
    EXPECT_EQ(SplitHelpText(Ascii + "\r\nb"), (QStringList{QString(255, u'a'), "b"}));

    // Characters, not bytes: 300 two-byte letters and a letter outside the basic plane at the cut.
    std::string Wide;
    for (int I = 0; I < 254; ++I)
        Wide += "\xc3\xa9";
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
    std::ofstream(Folder + "/text", std::ios::binary) << std::string("a\0b", 3);
    EXPECT_EQ(ReadFileBytes(Folder + "/text"), std::string("a\0b", 3));
}

} // namespace kelvarn
