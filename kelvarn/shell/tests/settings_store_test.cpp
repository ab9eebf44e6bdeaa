// The settings file: what it keeps and how it reads, entries it leaves out, and files it does not use.
#include "shell/settings_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace kelvarn {

namespace {

class SettingsStore : public ::testing::Test {
protected:
    QString File() const { return Dir.filePath(QStringLiteral("kelvarn/kelvarn.ini")); }
    void Write(const QByteArray& Bytes) const {
        QDir(Dir.path()).mkpath(QStringLiteral("kelvarn"));
        QFile Out(File());
        ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
        Out.write(Bytes);
    }
    QByteArray Read() const {
        QFile In(File());
        return In.open(QIODevice::ReadOnly) ? In.readAll() : QByteArray();
    }

    QTemporaryDir Dir;
};

TProgress ProgressOf(std::initializer_list<std::pair<std::int16_t, std::size_t>> Finishes) {
    TProgress Progress;
    for (const auto& [Lesson, Moves] : Finishes)
        Progress.Finish(Lesson, Moves);
    return Progress;
}

TEST_F(SettingsStore, KeepsTheProgressAndTheSoundSwitchInAReadableFile) {
    {
        TSettingsStore Store(File());
        EXPECT_EQ(Store.Progress(), TProgress{});
        EXPECT_EQ(Store.SoundOn(), std::nullopt);
        Store.SaveProgress(ProgressOf({{1, 48}, {0, 43}}));
        Store.SaveSound(false);
    }
    const QByteArray Text = Read();
    EXPECT_TRUE(Text.contains("[FewestMoves]\nLesson1=43\nLesson2=48\n")) << Text.toStdString();
    EXPECT_TRUE(Text.contains("[Sound]\nOn=false\n")) << Text.toStdString();

    const TSettingsStore Again(File());
    EXPECT_EQ(Again.Progress(), ProgressOf({{1, 48}, {0, 43}}));
    EXPECT_EQ(Again.SoundOn(), false);
}

// Entries that do not read as the store's own are left out; the others are read.
TEST_F(SettingsStore, LeavesOutEntriesItCannotRead) {
    Write("[FewestMoves]\nLesson3=12\nLesson0=5\nLesson=5\nLessonX=3\nLesson4=abc\nLesson5=-2\nLesson6=0\n"
          "Lesson07=9\nLesson99999=4\nLesson8= 7\n[Sound]\nOn=maybe\n");
    const TSettingsStore Store(File());
    EXPECT_EQ(Store.Progress(), ProgressOf({{2, 12}, {7, 7}}));
    EXPECT_EQ(Store.SoundOn(), std::nullopt);
}

// A damaged file, one that is no plain file and one far larger than the store writes are neither read nor
// written: the game plays without remembering, and the file stays as it was.
TEST_F(SettingsStore, LeavesAFileItCannotUseAsItIs) {
    const QByteArray Damaged = "[FewestMoves\nLesson1=4\n[[x]]]\n=5\n\x01\x02";
    const QByteArray Huge = "[FewestMoves]\nLesson1=4\n" + QByteArray(100 * 1024, '#');
    for (const QByteArray& Bytes : {Damaged, Huge}) {
        Write(Bytes);
        TSettingsStore Store(File());
        EXPECT_EQ(Store.Progress(), TProgress{});
        Store.SaveProgress(ProgressOf({{0, 9}}));
        Store.SaveSound(true);
        EXPECT_EQ(Read(), Bytes);
    }
}

TEST_F(SettingsStore, NeverWaitsOnAFileThatIsNoPlainFile) {
    QDir(Dir.path()).mkpath(QStringLiteral("kelvarn"));
    ASSERT_EQ(::mkfifo(File().toLocal8Bit().constData(), 0600), 0);
    TSettingsStore Store(File()); // a FIFO without a writer would block a reader for good
    EXPECT_EQ(Store.Progress(), TProgress{});
    Store.SaveSound(false);
    EXPECT_EQ(Store.SoundOn(), std::nullopt);
}

// A file whose folder cannot be made keeps nothing and says nothing.
TEST_F(SettingsStore, AFileThatCannotBeWrittenKeepsNothing) {
    QFile Blocker(Dir.filePath(QStringLiteral("kelvarn")));
    ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly)); // a plain file where the folder should be
    Blocker.close();
    {
        TSettingsStore Store(File());
        Store.SaveProgress(ProgressOf({{0, 9}}));
    }
    EXPECT_EQ(TSettingsStore(File()).Progress(), TProgress{});
}

TEST(SettingsStoreFile, LiesInTheUsersConfigurationFolder) {
    const QByteArray Saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/somewhere/config");
    EXPECT_EQ(TSettingsStore::FileName().toStdString(), "/somewhere/config/kelvarn/kelvarn.ini");
    qputenv("XDG_CONFIG_HOME", Saved);
}

} // namespace

} // namespace kelvarn
