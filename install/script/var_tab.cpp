// The variable table: put in front of the bucket's chain, look up by hash and name.
#include "script/var_tab.h"

namespace install {

std::uint32_t HashName(std::string_view Name) {
    std::uint32_t H = 0;
    for (const char C : Name)
        H = (H >> 20) ^ (H << 1) ^ static_cast<unsigned char>(C);
    return H;
}

// Chains are unlinked one entry at a time: freeing a long chain through its own links would recurse once per
// entry.
TVarTab::~TVarTab() {
    Clear();
}

void TVarTab::Clear() {
    for (std::unique_ptr<VTabEnt>& Head : Buckets) {
        while (Head)
            Head = std::move(Head->Next);
    }
}

void TVarTab::AssignFrom(const TVarTab& Other) {
    Clear();
    for (std::size_t Bucket = 0; Bucket < BucketCount; ++Bucket) {
        std::unique_ptr<VTabEnt>* Link = &Buckets[Bucket];
        for (const VTabEnt* Entry = Other.Buckets[Bucket].get(); Entry; Entry = Entry->Next.get()) {
            *Link = std::make_unique<VTabEnt>();
            (*Link)->Hash = Entry->Hash;
            (*Link)->Name = Entry->Name;
            (*Link)->Value = Entry->Value;
            Link = &(*Link)->Next;
        }
    }
}

void TVarTab::PutVar(std::string_view Name, std::string_view Value) {
    auto Entry = std::make_unique<VTabEnt>();
    Entry->Name = CutText(Name);
    RemoveVar(Entry->Name); // the name as stored, so that a long name is not put twice
    Entry->Value = CutText(Value);
    Entry->Hash = HashName(Entry->Name);
    std::unique_ptr<VTabEnt>& Head = Buckets[BucketOf(Entry->Hash)];
    Entry->Next = std::move(Head);
    Head = std::move(Entry);
}

void TVarTab::RemoveVar(std::string_view Name) {
    std::unique_ptr<VTabEnt>* Link = &Buckets[BucketOf(HashName(Name))];
    while (*Link && (*Link)->Name != Name)
        Link = &(*Link)->Next;
    if (*Link)
        *Link = std::move((*Link)->Next);
}

bool TVarTab::GetVar(std::string_view Name, std::string& Value, std::size_t MaxLen) const {
    const std::uint32_t Hash = HashName(Name);
    for (const VTabEnt* Entry = Buckets[BucketOf(Hash)].get(); Entry; Entry = Entry->Next.get()) {
        if (Entry->Hash == Hash && Entry->Name == Name) {
            Value = Entry->Value.substr(0, PrefixBytes(Entry->Value, MaxLen));
            return true;
        }
    }
    return false;
}

} // namespace install
