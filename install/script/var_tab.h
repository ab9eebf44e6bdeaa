// The script variables: a hash table of 32 chained buckets mapping a name to a string value.
#pragma once

#include "script/script_text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace install {

// One variable. It sits in the chain of bucket Hash mod 32.
class VTabEnt {
public:
    std::uint32_t Hash = 0; // HashName(Name)
    std::string Name;
    std::string Value;
    std::unique_ptr<VTabEnt> Next; // the next entry of the same bucket
};

// h := (h >> 20) xor (h << 1) xor the character's byte, from h = 0 over the name: "abc" gives 291.
std::uint32_t HashName(std::string_view Name);

// Names are compared byte for byte, so "Name" and "name" are two variables. Each name occurs at most once.
// The table owns its entries; chains grow without limit.
class TVarTab {
public:
    static constexpr std::size_t BucketCount = 32;

    TVarTab() = default;
    TVarTab(const TVarTab&) = delete;
    TVarTab& operator=(const TVarTab&) = delete;
    ~TVarTab();

    // Replaces any variable Name by a new one holding Value, at the front of its bucket's chain. Name and
    // Value are cut to 255 characters.
    void PutVar(std::string_view Name, std::string_view Value);
    // Removes the variable Name; nothing happens when there is none.
    void RemoveVar(std::string_view Name);
    // When the variable Name exists, copies its value, cut to MaxLen characters, into Value and returns true;
    // otherwise returns false and leaves Value as it was.
    bool GetVar(std::string_view Name, std::string& Value, std::size_t MaxLen = MaxStringLength) const;

    // Makes this table hold exactly the variables of Other, each chain in the same order: the state one pass
    // left for another to start from.
    void AssignFrom(const TVarTab& Other);

    // The first entry of bucket Index (0 to 31), or null when it is empty.
    const VTabEnt* FirstInBucket(std::size_t Index) const { return Buckets[Index].get(); }

private:
    void Clear();
    static std::size_t BucketOf(std::uint32_t Hash) { return Hash % BucketCount; }

    std::array<std::unique_ptr<VTabEnt>, BucketCount> Buckets;
};

} // namespace install
