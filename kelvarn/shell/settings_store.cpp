// Kelvarn's settings file, read at start and written when the progress or the Sound switch changes.
#include "shell/settings_store.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <limits>

namespace kelvarn {

namespace {

const QString FewestMovesGroup = QStringLiteral("FewestMoves");
const QString SoundKey = QStringLiteral("Sound/On");
// A settings file of this program stays small; a larger one is not what it wrote.
constexpr qint64 MaxFileBytes = 64 * 1024;

// The key of a lesson counted from 0: "Lesson1" for lesson 0.
QString LessonKey(std::int16_t Lesson) {
    return QStringLiteral("Lesson%1").arg(Lesson + 1);
}

// Only a plain file of a size this program could have written is read; a missing one is made at the first
// write.
bool Usable(const QString& File) {
    const QFileInfo Info(File);
    return !Info.exists() || (Info.isFile() && Info.isReadable() && Info.size() <= MaxFileBytes);
}

} // namespace

QString TSettingsStore::FileName() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kelvarn/kelvarn.ini");
}

TSettingsStore::TSettingsStore(const QString& File) {
    if (!Usable(File))
        return;
    auto Opened = std::make_unique<QSettings>(File, QSettings::IniFormat);
    if (Opened->status() == QSettings::NoError)
        Settings = std::move(Opened);
}

TSettingsStore::~TSettingsStore() = default;

TProgress TSettingsStore::Progress() const {
    TProgress Progress;
    if (!Settings)
        return Progress;
    static const QRegularExpression Key(QStringLiteral("^Lesson([1-9][0-9]{0,4})$"));
    Settings->beginGroup(FewestMovesGroup);
    for (const QString& Name : Settings->childKeys()) {
        const QRegularExpressionMatch Match = Key.match(Name);
        bool Counted = false;
        const qulonglong Moves = Settings->value(Name).toString().toULongLong(&Counted);
        const int Lesson = Match.hasMatch() ? Match.captured(1).toInt() - 1 : -1;
        if (Lesson >= 0 && Lesson <= std::numeric_limits<std::int16_t>::max() && Counted && Moves > 0)
            Progress.Finish(static_cast<std::int16_t>(Lesson), static_cast<std::size_t>(Moves));
    }
    Settings->endGroup();
    return Progress;
}

std::optional<bool> TSettingsStore::SoundOn() const {
    if (!Settings)
        return std::nullopt;
    const QString Value = Settings->value(SoundKey).toString();
    if (Value == QLatin1String("true"))
        return true;
    if (Value == QLatin1String("false"))
        return false;
    return std::nullopt;
}

void TSettingsStore::SaveProgress(const TProgress& Progress) {
    if (!Settings)
        return;
    Settings->beginGroup(FewestMovesGroup);
    for (const auto& [Lesson, Moves] : Progress.FewestMoves())
        if (Lesson >= 0) // a lesson before the first has no key
            Settings->setValue(LessonKey(Lesson), static_cast<qulonglong>(Moves));
    Settings->endGroup();
    Settings->sync(); // a file that cannot be written keeps nothing, and nothing is said
}

void TSettingsStore::SaveSound(bool On) {
    if (!Settings)
        return;
    Settings->setValue(SoundKey, On);
    Settings->sync();
}

} // namespace kelvarn
