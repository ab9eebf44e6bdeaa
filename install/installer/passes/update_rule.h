// How an install treats the files it finds in its folder, so that no file of the user's is lost: a file the
// last install of this product wrote and the user has changed since is kept, the new version written beside
// it as NAME.new; a file that no install of this product wrote is kept among the replaced files when a copy
// replaces it, for uninstall to put back.
#pragma once

#include "installer/copy/copy.h"
#include "installer/journal/install_log.h"
#include "installer/journal/journal.h"

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace install {

// A file kept because it changed since the install that wrote it, and where its new version went (empty when
// the new version has none).
struct TKeptFile {
    std::string Path;
    std::string NewVersion;
};

// The staging of the install pass's copies: each destination as the rule has it, then the journal.
class TUpdateRule final : public TCopyStaging {
public:
    // Folder is the install folder (whole); OldLog the log of the same product found there, if any.
    TUpdateRule(std::string Folder, const std::optional<TInstallLog>& OldLog, TInstallJournal& Journal);

    bool Create(TAtomicFile& File, const std::string& DstPath, mode_t Permissions) override;
    void Written(TAtomicFile& File, std::uint64_t Bytes) override { Journal.Written(File, Bytes); }
    void SameBytesAs(TAtomicFile& File, int Source, const std::string& SrcPath) override {
        Journal.SameBytesAs(File, Source, SrcPath);
    }
    bool Take(TAtomicFile& File, mode_t Permissions, const std::string& Shown) override {
        return Journal.Take(File, Permissions, Shown);
    }
    void RemoveSourceLater(const std::string& Path) override { Journal.RemoveSourceLater(Path); }

    // The files of the old log that this install did not write: removed (through the journal) when they are
    // still as written, kept and listed when the user changed them. Returns the old log's files and menu
    // files less those removed now, for the new log.
    TInstallLog RemoveLeftovers(const std::vector<TWrittenFile>& Written,
                                const std::vector<std::string>& MenuFilesUsed);
    const std::vector<TKeptFile>& Kept() const { return Kept_; }

private:
    // True when the file Path is still what the old log says was written there.
    bool Unchanged(const TWrittenFile& Logged) const;
    const TWrittenFile* Logged(const std::string& Path) const;

    std::string Folder;
    std::optional<TInstallLog> Old;
    std::unordered_map<std::string, std::size_t> OldFiles; // the index in Old->Files of each path it lists
    TInstallJournal& Journal;
    std::map<std::string, std::string> Chosen; // the destination each path of this install's copies went to
    std::vector<TKeptFile> Kept_;
};

// "Kept, changed since the install: PATH (the new version is PATH.new)", one line per file, the paths below
// Folder relative to it; empty when nothing was kept.
std::string KeptSummary(const std::string& Folder, const std::vector<TKeptFile>& Kept);

} // namespace install
