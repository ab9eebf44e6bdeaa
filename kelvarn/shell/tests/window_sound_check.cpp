// Plays a small lesson in the main window with real sound, and prints every end-of-sound report it received.
//
//   window_sound_check SOUND-FOLDER
//
// The lesson lies in a temporary program folder, beside a copy of SOUND-FOLDER's wave files. Each key press
// is one move that asks for a sound (dig, money, teleporter, bomb); the next key waits until the window has
// handled the end of that sound. Prints the sound of every move and "notify" for every end report. Exit
// status: 0 when every move's sound played and its end reached the window, 1 on an error box or a move that
// asked for no sound, 2 when an end report did not come in time.
#include "shell/kelvarn_app.h"
#include "shell/main_form.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <string>

using namespace kelvarn;

namespace {

// Long enough for the slowest sound server to start its first sound.
constexpr int EndReportTimeoutMs = 10000;
// After the last sound the audio device stays open a little, so that its tail reaches the speakers.
constexpr int TailMs = 300;

// A row of the lesson: the player walks right through dirt, money and a teleporter (column 6, even), and
// leaves the arrival spot onto a bomb.
constexpr const char* LessonRow = "  @:*T        AB";
constexpr int LessonRowY = 5;
constexpr int Moves = 4;

void WriteLesson(const std::string& Folder) {
    QDir(QString::fromStdString(Folder)).mkpath(QStringLiteral("tutor"));
    std::ofstream Board(Folder + "tutor/tutor.0", std::ios::binary);
    for (int Y = 1; Y <= BoardHeight; ++Y)
        Board << (Y == LessonRowY ? LessonRow : "") << "\r\n";
    Board << "0\r\n";
    std::ofstream(Folder + "tutor/tuttxt.0", std::ios::binary) << "Listen.\r\n";
}

bool CopySounds(const QString& From, const std::string& Folder) {
    const QDir Sounds(From);
    const QString To = QString::fromStdString(Folder) + QStringLiteral("sound/");
    QDir().mkpath(To);
    const QStringList Names = Sounds.entryList({QStringLiteral("*.wav")}, QDir::Files);
    for (const QString& Name : Names)
        if (!QFile::copy(Sounds.filePath(Name), To + Name))
            return false;
    return !Names.isEmpty();
}

// Lets events run until the window's sound is idle again. False when that takes too long.
bool WaitForIdle(const TQuelForm& Form) {
    QElapsedTimer Clock;
    Clock.start();
    for (;;) {
        const TSoundQueue::TState& State = Form.SoundQueue().CurrentState();
        if (!State.SoundPending && !State.SoundPlaying)
            return true;
        if (Clock.elapsed() > EndReportTimeoutMs)
            return false;
        QTest::qWait(5);
    }
}

} // namespace

int main(int argc, char** argv) {
    TKelvarnApp App(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_sound_check SOUND-FOLDER\n");
        return 1;
    }
    QTemporaryDir Temp;
    const std::string Folder = Temp.path().toStdString() + "/";
    WriteLesson(Folder);
    if (!CopySounds(QString::fromLocal8Bit(argv[1]), Folder)) {
        std::printf("no sound files could be copied from %s\n", argv[1]);
        return 1;
    }
    bool ErrorShown = false;
    SetErrorBoxHandler([&](const QString& Message) {
        std::printf("error: %s\n", Message.toLocal8Bit().constData());
        ErrorShown = true;
    });

    TQuelForm Form(Folder);
    // Connected after the window's own handler: the report is printed once the window has handled it.
    QObject::connect(&Form.MediaPlayer(), &TMediaPlayer::Notify, [] {
        std::printf("notify\n");
        std::fflush(stdout);
    });
    Form.show();
    if (!QTest::qWaitForWindowExposed(&Form)) {
        std::printf("the window was not shown\n");
        return 1;
    }

    for (int Move = 1; Move <= Moves && !ErrorShown; ++Move) {
        QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &Form, 'l');
        if (!Form.SoundQueue().CurrentState().SoundPending) {
            std::printf("move %d asked for no sound\n", Move);
            return 1;
        }
        std::printf("move %d: %s\n", Move, Form.MediaPlayer().FileName().substr(Folder.size()).c_str());
        std::fflush(stdout);
        if (!WaitForIdle(Form)) {
            std::printf("no end report for move %d\n", Move);
            return 2;
        }
    }
    QTest::qWait(TailMs);
    return ErrorShown ? 1 : 0;
}
