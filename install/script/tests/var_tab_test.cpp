// Variable table tests: the hash, replacing, removing and looking up, and where entries sit.
#include "script/var_tab.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace install {

namespace {

// Checks that every entry sits in the bucket of its hash and that no name occurs twice.
void ExpectConsistent(const TVarTab& Tab) {
    std::set<std::string> Names;
    for (std::size_t B = 0; B < TVarTab::BucketCount; ++B) {
        for (const VTabEnt* E = Tab.FirstInBucket(B); E; E = E->Next.get()) {
            // The hash is recomputed from the stored name, so an entry hashed from its uncut name
            // would be caught here.
            EXPECT_EQ(E->Hash, HashName(E->Name));
            EXPECT_EQ(E->Hash % TVarTab::BucketCount, B) << E->Name;
            EXPECT_TRUE(Names.insert(E->Name).second) << "twice: " << E->Name;
        }
    }
}

std::string Get(const TVarTab& Tab, const std::string& Name) {
    // GetVar leaves Value alone on a miss, so the marker survives and a missing variable can be
    // told from one that holds an empty string.
    std::string Value = "<unset>";
    Tab.GetVar(Name, Value);
    return Value;
}

TEST(HashName, MatchesTheKnownValues) {
    // For "abc" the hash goes 97, then 194 xor 98 = 160, then 320 xor 99 = 291. The shift by 20
    // adds nothing until the hash reaches 2^20, which the alphabet case does.
    struct {
        const char* Name;
        std::uint32_t Hash;
    } const Cases[] = {
        {"", 0},
        {"abc", 291},
        {"srcdir", 2920},
        {"cleanup", 4410},
        {"abcdefghijklmnopqrstuvwxyz", 0x8047C390u},
        {"\xff", 255}, // characters count as unsigned bytes
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(HashName(Case.Name), Case.Hash) << Case.Name;
}

TEST(VarTab, PutTwiceKeepsOneEntryWithTheSecondValue) {
    TVarTab Tab;
    Tab.PutVar("x", "1");
    Tab.PutVar("x", "2");
    EXPECT_EQ(Get(Tab, "x"), "2");
    // "x" hashes to 120, and 120 mod 32 is bucket 24.
    const VTabEnt* E = Tab.FirstInBucket(HashName("x") % 32);
    ASSERT_TRUE(E);
    EXPECT_EQ(E->Next, nullptr);
}

TEST(VarTab, LookupIsExactAndCaseSensitive) {
    TVarTab Tab;
    Tab.PutVar("srcdir", "/src/");
    Tab.PutVar("", "empty name");
    EXPECT_EQ(Get(Tab, "srcdir"), "/src/");
    EXPECT_EQ(Get(Tab, "Srcdir"), "<unset>");
    EXPECT_EQ(Get(Tab, "srcdi"), "<unset>");
    EXPECT_EQ(Get(Tab, ""), "empty name");

    std::string Value = "untouched";
    EXPECT_FALSE(Tab.GetVar("never", Value));
    EXPECT_EQ(Value, "untouched");
}

TEST(VarTab, HashWithBit31SetLandsInBucket16) {
    const std::string Name = "abcdefghijklmnopqrstuvwxyz";
    TVarTab Tab;
    Tab.PutVar(Name, "v");
    // 0x8047C390 mod 32 is 16 in unsigned arithmetic; a signed 32-bit hash would give -16, which
    // is no bucket index.
    ASSERT_TRUE(Tab.FirstInBucket(16));
    EXPECT_EQ(Tab.FirstInBucket(16)->Name, Name);
    EXPECT_EQ(Get(Tab, Name), "v");
}

// "a", "A" and "!" share bucket 1; the newest stands first in the chain.
TEST(VarTab, RemoveUnlinksOnlyItsEntryFromASharedChain) {
    TVarTab Tab;
    // The bytes 97, 65 and 33 all leave 1 mod 32, so the chain becomes "!", "A", "a".
    for (const char* Name : {"a", "A", "!"})
        Tab.PutVar(Name, std::string("value of ") + Name);
    ASSERT_EQ(Tab.FirstInBucket(1)->Name, "!");

    // "A" stands in the middle of the chain, so removing it has to link "!" to "a".
    Tab.RemoveVar("A");
    Tab.RemoveVar("missing");
    EXPECT_EQ(Get(Tab, "A"), "<unset>");
    EXPECT_EQ(Get(Tab, "a"), "value of a");
    EXPECT_EQ(Get(Tab, "!"), "value of !");
    ExpectConsistent(Tab);

    Tab.PutVar("a", "new");
    EXPECT_EQ(Tab.FirstInBucket(1)->Name, "a");
    EXPECT_EQ(Tab.FirstInBucket(1)->Next->Name, "!");
    EXPECT_EQ(Tab.FirstInBucket(1)->Next->Next, nullptr);
}

TEST(VarTab, NamesAndValuesAreCutTo255) {
    const std::string Long(300, 'n');
    TVarTab Tab;
    Tab.PutVar(Long, std::string(300, 'v'));
    // Both long names are cut to the same 255 characters, so this replaces the first entry. GetVar
    // does not cut the name it is given, hence the lookup by the cut name.
    Tab.PutVar(Long + "x", "second");
    EXPECT_EQ(Get(Tab, Long.substr(0, 255)), "second");
    ExpectConsistent(Tab);

    Tab.PutVar("v", std::string(300, 'v'));
    EXPECT_EQ(Get(Tab, "v"), std::string(255, 'v'));
    std::string Short;
    EXPECT_TRUE(Tab.GetVar("v", Short, 3));
    EXPECT_EQ(Short, "vvv");
}

} // namespace

} // namespace install
