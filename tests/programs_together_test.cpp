// Kelvarn's and the installer's libraries in one program: each keeps its own names, and both read old 8-bit
// text alike.
#include "board/line_source.h"
#include "installer/form/install_app.h"
#include "installer/passes/options.h"
#include "rules/game_rules.h"
#include "script/line_source.h"
#include "shell/help_text.h"
#include "shell/kelvarn_app.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

TEST(ProgramsTogether, EachProgramReadsLinesWithItsOwnLineSource) {
    kelvarn::TLineSource Lesson("first lesson line\r\nsecond");
    install::TStringLineSource Script("defaults\nend\n");
    EXPECT_EQ(Lesson.ReadLine(), "first lesson line");
    EXPECT_EQ(Script.ReadLine(), "defaults");
    EXPECT_EQ(Lesson.ReadLine(), "second");
    EXPECT_EQ(Script.ReadLine(), "end");
}

TEST(ProgramsTogether, EachProgramKeepsItsOwnTitle) {
    EXPECT_EQ(kelvarn::ApplicationTitle().toStdString(), "Kelvarn");
    EXPECT_EQ(install::ApplicationTitle().toStdString(), "Install");
}

TEST(ProgramsTogether, RulesAndInstallerWorkInOneProgram) {
    const std::optional<kelvarn::TStep> Step = kelvarn::ArrowKeyStep(37);
    ASSERT_TRUE(Step.has_value());
    EXPECT_EQ(Step->DX, -1);
    EXPECT_EQ(Step->DY, 0);
    EXPECT_TRUE(install::ParseCommandLine({"--silent", "--no-icons"}).NoIcons);
}

// Windows-1252 bytes 0x80..0x9F as both programs show them; the five unassigned codes are U+FFFD.
constexpr char16_t Windows1252High[32] = {
    u'\u20AC', u'\uFFFD', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\uFFFD', u'\u017D', u'\uFFFD',
    u'\uFFFD', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\uFFFD', u'\u017E', u'\u0178',
};

// A lone byte from 0x80 up is never valid UTF-8, so both programs read it as Windows-1252: above 0x9F that
// is Latin-1, the code point equal to the byte.
TEST(ProgramsTogether, BothProgramsReadEveryHighByteAsTheSameWindows1252Character) {
    for (int Byte = 0x80; Byte <= 0xFF; ++Byte) {
        const std::string Bytes = {'<', static_cast<char>(Byte), '>'};
        const char16_t Expected = Byte < 0xA0 ? Windows1252High[Byte - 0x80] : static_cast<char16_t>(Byte);
        const QString Want = QStringLiteral("<") + QChar(Expected) + QStringLiteral(">");
        EXPECT_EQ(kelvarn::DecodeText(Bytes), Want) << "byte " << Byte;
        EXPECT_EQ(install::DisplayText(Bytes), Want) << "byte " << Byte;
    }
}

TEST(ProgramsTogether, BothProgramsReadValidUtf8AsUtf8) {
    const std::string Bytes = "caf\xc3\xa9 \xe2\x82\xac";
    const QString Want = QStringLiteral("caf\u00e9 \u20ac");
    EXPECT_EQ(kelvarn::DecodeText(Bytes), Want);
    EXPECT_EQ(install::DisplayText(Bytes), Want);
}

} // namespace
