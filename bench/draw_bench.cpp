// Time of the window's drawing in Qt's offscreen mode: a full DrawBoard(true) and the partial redraw of one
// move, each up to the client area painted on the window's surface.
//
//   bench_drawing [benchmark options]   (QT_QPA_PLATFORM defaults to offscreen)
//
// The window plays lesson 0 of the lessons beside kelvarn in the build tree. The counters check the work:
// "paints" is the client area's paint events per iteration and "pixels" the area they covered.
#include "shell/kelvarn_app.h"
#include "shell/main_form.h"

#include <QPaintEvent>
#include <QTest>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace kelvarn;

namespace {

// Counts the paint events of the client area and the pixels they cover.
class TPaintCounter : public QObject {
public:
    long Paints = 0;
    long Pixels = 0;

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint) {
            ++Paints;
            for (const QRect& Rect : static_cast<QPaintEvent*>(Event)->region())
                Pixels += static_cast<long>(Rect.width()) * Rect.height();
        }
        return false;
    }
};

// The shown main window, its lesson started, with the paint counter on its client area.
class TShownForm {
public:
    TShownForm() : Form(KELVARN_DATA_FOLDER) {
        Form.show();
        if (!QTest::qWaitForWindowExposed(&Form))
            throw std::runtime_error("the window was not shown");
        QCoreApplication::processEvents();
        Form.findChild<QWidget*>(QStringLiteral("ClientArea"))->installEventFilter(&Counter);
    }

    // Lets the window handle what is waiting: the paint of what the drawing marked as changed.
    void Show() { QCoreApplication::processEvents(); }

    void Report(benchmark::State& State) const {
        const auto PerIteration = [&State](long Value) {
            return benchmark::Counter(static_cast<double>(Value), benchmark::Counter::kAvgIterations);
        };
        State.counters["paints"] = PerIteration(Counter.Paints);
        State.counters["pixels"] = PerIteration(Counter.Pixels);
    }

    TQuelForm Form;
    TPaintCounter Counter;
};

void BM_DrawBoardFull(benchmark::State& State) {
    TShownForm Shown;
    for (auto _ : State) {
        Shown.Form.DrawBoard(true);
        Shown.Show();
    }
    Shown.Report(State);
}
BENCHMARK(BM_DrawBoardFull);

// The key pair that moves the player one cell and back on the started lesson, or {0, 0} when none does.
std::array<int, 2> BackAndForthKeys(TQuelForm& Form) {
    constexpr int Left = 37, Up = 38, Right = 39, Down = 40;
    for (const std::array<int, 2> Pair :
         {std::array{Right, Left}, std::array{Left, Right}, std::array{Down, Up}, std::array{Up, Down}}) {
        Form.ResetBtnClick();
        const TGameRec& Game = Form.BoardModel().Game;
        const int StartX = Game.PlayerX, StartY = Game.PlayerY;
        for (int Key : Pair) {
            int Code = Key;
            Form.FormKeyDown(Code);
        }
        const bool Back = !Game.Dead && Game.PlayerX == StartX && Game.PlayerY == StartY;
        int Code = Pair[0];
        Form.FormKeyDown(Code); // back where it started, the player must also have left
        if (Back && !Game.Dead && (Game.PlayerX != StartX || Game.PlayerY != StartY)) {
            Form.ResetBtnClick();
            return Pair;
        }
    }
    return {0, 0};
}

// One key press that moves the player, as the window handles it: the turn, then the drawing of the changed
// cells and their paint. The player walks one cell and back; the first two steps, untimed, may dig the way.
void BM_DrawOneMove(benchmark::State& State) {
    TShownForm Shown;
    const std::array<int, 2> Keys = BackAndForthKeys(Shown.Form);
    if (Keys[0] == 0) {
        State.SkipWithError("the player cannot move on lesson 0");
        return;
    }
    for (int Key : Keys) {
        int Code = Key;
        Shown.Form.FormKeyDown(Code);
    }
    Shown.Show();
    Shown.Counter.Paints = Shown.Counter.Pixels = 0;
    std::size_t Next = 0;
    for (auto _ : State) {
        int Code = Keys[Next];
        Shown.Form.FormKeyDown(Code);
        Shown.Show();
        Next ^= 1;
    }
    if (Shown.Form.BoardModel().Game.Dead)
        State.SkipWithError("the player died while walking");
    Shown.Report(State);
}
BENCHMARK(BM_DrawOneMove);

} // namespace

int main(int Argc, char** Argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TKelvarnApp App(Argc, Argv);
    // An error box would wait for a click that never comes: the message ends the run instead.
    SetErrorBoxHandler([](const QString& Message) {
        std::fprintf(stderr, "bench_drawing: %s\n", qPrintable(Message));
        std::exit(1);
    });
    benchmark::Initialize(&Argc, Argv);
    if (benchmark::ReportUnrecognizedArguments(Argc, Argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
