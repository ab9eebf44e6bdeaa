// Kelvarn's settings file: the progress and the Sound switch, kept from one run to the next.
#pragma once

#include "session/progress.h"

#include <QString>
#include <memory>
#include <optional>

class QSettings;

namespace kelvarn {

// An ini file a person can read, under the user's configuration folder ($XDG_CONFIG_HOME or ~/.config, then
// kelvarn/kelvarn.ini):
//
//   [FewestMoves]
//   Lesson2=48        lesson 2 of the tutorial (counted from 1) was finished, in 48 moves at the fewest
//   [Sound]
//   On=false
//
// A file that cannot be read, that is not a plain file, or that is damaged is not used: the game plays
// without remembering and says nothing, and the file is left as it is. Entries that do not read as these are
// left out; a file that cannot be written keeps nothing.
class TSettingsStore {
public:
    // The store over File (by default the user's settings file).
    explicit TSettingsStore(const QString& File = FileName());
    ~TSettingsStore();
    TSettingsStore(const TSettingsStore&) = delete;
    TSettingsStore& operator=(const TSettingsStore&) = delete;

    // The user's settings file.
    static QString FileName();

    // What the file holds; nothing when it is not used.
    TProgress Progress() const;
    std::optional<bool> SoundOn() const;

    // Writes the progress, or the Sound switch, into the file at once.
    void SaveProgress(const TProgress& Progress);
    void SaveSound(bool On);

private:
    std::unique_ptr<QSettings> Settings; // null when the file is not used
};

} // namespace kelvarn
