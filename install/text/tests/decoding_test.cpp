// The one reading of 8-bit text: UTF-8 throughout, or Windows-1252 as a whole.
#include "text/decoding.h"

#include <gtest/gtest.h>
#include <string>

namespace install {

namespace {

TEST(DecodingTest, Utf8StaysAndAnyOtherTextIsWindows1252) {
    struct TCase {
        std::string Bytes, Utf8;
    };
    for (const TCase& Case : {
             TCase{"", ""},
             TCase{"Spiele f\xC3\xBCr Kinder", "Spiele f\xC3\xBCr Kinder"},
             TCase{"Spiele f\xFCr Kinder", "Spiele f\xC3\xBCr Kinder"},
             TCase{"\x80 \x93q\x94", "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D"},
             // The five codes the code page leaves unassigned read as U+FFFD.
             TCase{"\x81\x8D\x8F\x90\x9D", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
             // One byte that is not UTF-8 makes the whole text Windows-1252.
             TCase{"\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9"},
         }) {
        EXPECT_EQ(Utf8FromLegacyText(Case.Bytes), Case.Utf8) << Case.Bytes;
    }
}

TEST(DecodingTest, CodePointsReadTheTextAsUtf8FromLegacyTextDoes) {
    EXPECT_EQ(CodePoints("f\xC3\xBCr \xF0\x9F\x98\x80"), U"f\u00FCr \U0001F600");
    EXPECT_EQ(CodePoints("f\xFCr \x80"), U"f\u00FCr \u20AC");
    EXPECT_EQ(CodePoints(""), U"");
}

} // namespace

} // namespace install
