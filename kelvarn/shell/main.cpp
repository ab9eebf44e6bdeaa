// Kelvarn, the Quellor tutorial: the program start.
//
//   kelvarn [--lesson N]    N counts the lessons from 1, as the status line does (default 1, the Welcome)
#include "board/data_folder.h"
#include "shell/exit_after_first_paint.h"
#include "shell/kelvarn_app.h"
#include "shell/main_form.h"

#include <QCommandLineParser>
#include <QThreadPool>
#include <cstdio>
#include <limits>
#include <optional>

using namespace kelvarn;

namespace {

// The first lesson the command line asks for, counted from 0; none, after a message, for a wrong command
// line.
std::optional<std::int16_t> FirstLesson(const QStringList& Arguments) {
    QCommandLineParser Parser;
    const QCommandLineOption Lesson(QStringLiteral("lesson"),
                                    QStringLiteral("Start with lesson N, counted from 1 (Welcome)."),
                                    QStringLiteral("N"), QStringLiteral("1"));
    Parser.addOption(Lesson);
    const auto Wrong = [](const QString& Message) {
        std::fprintf(stderr, "kelvarn: %s\nusage: kelvarn [--lesson N]\n", qPrintable(Message));
        return std::nullopt;
    };
    if (!Parser.parse(Arguments))
        return Wrong(Parser.errorText());
    if (!Parser.positionalArguments().isEmpty())
        return Wrong(QStringLiteral("unexpected argument '%1'").arg(Parser.positionalArguments().front()));
    bool Number = false;
    const int Counted = Parser.value(Lesson).toInt(&Number);
    if (!Number || Counted < 1 || Counted > std::numeric_limits<std::int16_t>::max() + 1)
        return Wrong(QStringLiteral("no lesson '%1': lessons count from 1").arg(Parser.value(Lesson)));
    return static_cast<std::int16_t>(Counted - 1);
}

} // namespace

int main(int Argc, char** Argv) {
    // On a high-density screen the whole window scales by a whole factor, so the pixel art stays sharp.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    TKelvarnApp App(Argc, Argv);
    const std::optional<std::int16_t> Lesson = FirstLesson(TKelvarnApp::arguments());
    if (!Lesson)
        return 2;
    // Qt paints some pictures on its shared worker threads; kept waiting for work instead of expiring after
    // 30 s, they wake nobody once the window is idle.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);

    // The main window, with the lessons beside it or installed; it builds the About box and the legend when
    // first asked for.
    TQuelForm QuelForm(DataFolder(), *Lesson);
    QApplication::setWindowIcon(QuelForm.windowIcon()); // the dialogs share the window's icon, built once
    ExitAfterFirstPaintOf(*QuelForm.findChild<QWidget*>(QStringLiteral("ClientArea")));
    QuelForm.show();
    return TKelvarnApp::exec();
}
