// Fuzz target: the install log's reader.
//
// Text that is not a log gives a problem that names its line; a log that is read holds only what uninstall
// may take (modes 0 to 7777, digests of 64 lower-case hex digits, non-empty paths free of control
// characters), and reads back the same when written out again.
#include "installer/journal/install_log.h"
#include "text/text_length.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace install;

namespace {

// Prints the failed check with its detail, then aborts, which libFuzzer treats as a crash and so
// keeps the input.
void Require(bool Holds, const char* What, const std::string& Detail = std::string()) {
    if (Holds)
        return;
    std::fprintf(stderr, "fuzz_install_log: %s: %s\n", What, Detail.c_str());
    std::abort();
}

void CheckPath(const std::string& Path) {
    Require(!Path.empty(), "an empty path was read");
    Require(!HoldsControlCharacter(Path), "a path with a control character was read", Path);
}

void CheckFile(const TWrittenFile& File) {
    CheckPath(File.Path);
    Require(File.Mode <= 07777, "a mode above 7777 was read", File.Path);
    // The length is tested as well because all_of holds for an empty string, so an empty digest
    // would pass the character test alone.
    Require(File.Sha256.size() == 64 &&
                std::all_of(File.Sha256.begin(), File.Sha256.end(),
                            [](char C) { return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f'); }),
            "a digest that is not 64 lower-case hex digits was read", File.Sha256);
}

bool SameFiles(const std::vector<TWrittenFile>& A, const std::vector<TWrittenFile>& B) {
    // With both end iterators given, lists of different length are unequal, so a file lost at the
    // end is noticed; order counts too.
    return std::equal(
        A.begin(), A.end(), B.begin(), B.end(), [](const TWrittenFile& X, const TWrittenFile& Y) {
            return X.Path == Y.Path && X.Size == Y.Size && X.Mode == Y.Mode && X.Sha256 == Y.Sha256;
        });
}

// Compares field by field: a field added to TInstallLog must be added here, or losing it on the
// way through the text goes unnoticed by this check.
bool SameLogs(const TInstallLog& A, const TInstallLog& B) {
    return A.Product == B.Product && A.Time == B.Time && A.Folder == B.Folder && A.DstDir == B.DstDir &&
           A.Group == B.Group && A.FoldersMade == B.FoldersMade && SameFiles(A.Files, B.Files) &&
           SameFiles(A.MenuFiles, B.MenuFiles) && A.Replaced == B.Replaced;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
    std::string Problem;
    const auto Log = ParseInstallLog(Input, &Problem);
    if (!Log) {
        // Refusal is a normal outcome for fuzzed bytes; only a refusal that leaves Problem empty
        // is a failure.
        Require(!Problem.empty(), "a log was refused without a problem");
        return 0;
    }
    CheckPath(Log->Folder);
    for (const std::string& Path : Log->FoldersMade)
        CheckPath(Path);
    for (const std::string& Path : Log->Replaced)
        CheckPath(Path);
    // DstDir may be empty, unlike Folder, and is held to the path rules only when it is set.
    if (!Log->DstDir.empty())
        CheckPath(Log->DstDir);
    for (const TWrittenFile& File : Log->Files)
        CheckFile(File);
    for (const TWrittenFile& File : Log->MenuFiles)
        CheckFile(File);

    // The round trip starts from the parsed log, and the text is never compared with Input, which
    // may spell the same log in another way.
    const std::string Text = InstallLogText(*Log);
    const auto Back = ParseInstallLog(Text, &Problem);
    Require(Back.has_value(), "the log as written is not read back", Problem);
    Require(SameLogs(*Log, *Back), "the log reads back otherwise", Text);
    // Equal logs must also give equal text, byte for byte, which catches differences in the output
    // that SameLogs cannot see.
    Require(InstallLogText(*Back) == Text, "the log is written otherwise the second time", Text);
    return 0;
}
