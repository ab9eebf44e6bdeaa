// What the tutorial session asks of a front end that shows the lessons with their texts.
#pragma once

#include <string>

namespace kelvarn {

// The window implements it; the replay tool and the benchmarks, which show no lesson text, have none.
class TLessonView {
public:
    virtual ~TLessonView() = default;
    // A board is about to be started: what the board before it left beside the playfield goes.
    virtual void ClearAroundBoard() = 0;
    // The lesson text file FileName is to be shown, just before the first full drawing of the lesson that was
    // started. When it throws, that drawing does not run and the command ends there.
    virtual void ReadLessonText(const std::string& FileName) = 0;
};

} // namespace kelvarn
