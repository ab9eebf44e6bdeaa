// Text lengths as the 255-character limits count them: characters of UTF-8 text, bytes of other text.
#include "text/text_length.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace install;

TEST(TextLengthTest, Utf8CountsCharactersOtherTextBytes) {
    struct TCase {
        std::string Text;
        std::size_t Length;
        std::size_t FirstTwoBytes; // PrefixBytes(Text, 2)
    };
    for (const TCase& Case : {
             TCase{"", 0, 0}, TCase{"abc", 3, 2}, TCase{"\xC3\xA9\xC3\xA9\xC3\xA9", 3, 4}, // é é é
             TCase{"a\xE6\x97\xA5\xF0\x9F\x98\x80", 3, 4}, // a, a CJK letter, an emoji
             TCase{"\xC3\xA9\xFF", 3, 2},                  // not UTF-8: bytes
             TCase{"\xC3", 1, 1},                          // a sequence cut short
             TCase{"\xC0\xAF", 2, 2},                      // overlong
             TCase{"\xED\xA0\x80", 3, 2},                  // a surrogate
             TCase{"\xF4\x90\x80\x80", 4, 2},              // above U+10FFFF
         }) {
        EXPECT_EQ(TextLength(Case.Text), Case.Length) << Case.Text;
        EXPECT_EQ(PrefixBytes(Case.Text, 2), Case.FirstTwoBytes) << Case.Text;
    }
}

} // namespace
