// The errors a script can raise; its strings follow the 255-character limit of text/text_limit.h.
#pragma once

#include "text/text_limit.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace install {

// A run of digits in the script whose value does not fit a 32-bit signed integer.
class EScriptConvertError : public std::runtime_error {
public:
    explicit EScriptConvertError(std::string_view Digits)
        : std::runtime_error("'" + std::string(Digits) + "' is not a valid integer value") {}
};

// Reading the open script failed. An install that went on as if the script had ended would report success for
// a partial install, so this is an error.
class EScriptReadError : public std::runtime_error {
public:
    explicit EScriptReadError(std::string_view Path)
        : std::runtime_error("Error reading script file \"" + std::string(Path) + "\"") {}
};

// The start-up call met a command of an install section before the end of a defaults section (a script
// without one, or with its install section first): the install call goes on from where the start-up call
// stopped and would never carry that command out, so the install would report success having done none of it.
class EInstallSectionSkipped : public std::runtime_error {
public:
    EInstallSectionSkipped()
        : std::runtime_error("the install section must follow a defaults section and its \"end\"") {}
};

} // namespace install
