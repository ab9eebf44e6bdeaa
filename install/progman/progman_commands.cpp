// The program-group command language: "[CreateGroup(name)][ShowGroup(name,n)][AddItem(cmd,name,icon)]".
#include "progman/progman_commands.h"

#include "text/letter_case.h"

#include <array>
#include <cctype>
#include <limits>

namespace install::progman {

namespace {

// The end of the quoted stretch that begins at Start (a '"'): the index of its closing quote, a doubled quote
// inside standing for one; npos when it is not closed.
std::size_t QuotedStretchEnd(std::string_view Text, std::size_t Start) {
    for (std::size_t I = Start + 1; I < Text.size(); ++I) {
        if (Text[I] != '"')
            continue;
        if (I + 1 < Text.size() && Text[I + 1] == '"') {
            ++I;
            continue;
        }
        return I;
    }
    return std::string_view::npos;
}

struct TVerbForm {
    std::string_view Name;
    TProgmanVerb Verb;
    std::size_t MinArgs;
    std::size_t MaxArgs;
};

constexpr std::size_t AnyCount = std::numeric_limits<std::size_t>::max();

// A group name may hold commas: the commas of CreateGroup and all but the last of ShowGroup belong to the
// name.
constexpr std::array<TVerbForm, 3> VerbForms = {{
    {"CreateGroup", TProgmanVerb::CreateGroup, 1, AnyCount},
    {"ShowGroup", TProgmanVerb::ShowGroup, 2, AnyCount},
    {"AddItem", TProgmanVerb::AddItem, 1, 3},
}};

bool IsControl(char C) {
    const auto U = static_cast<unsigned char>(C);
    return (U < 0x20 && C != '\t') || U == 0x7F;
}

bool IsShowCommand(std::string_view Arg) {
    return Arg.size() == 1 && Arg[0] >= '1' && Arg[0] <= '8';
}

// Reads commands one at a time from the execute string.
class TCommandReader {
public:
    explicit TCommandReader(std::string_view Commands) : Text(Commands) {}

    bool AtEnd() {
        while (Pos < Text.size() && std::string_view(" \t\r\n").find(Text[Pos]) != std::string_view::npos)
            ++Pos;
        return Pos == Text.size();
    }

    // "[" verb [ "(" args ")" ] "]"
    std::optional<TProgmanCommand> ReadCommand() {
        if (!Take('['))
            return std::nullopt;
        const std::size_t VerbStart = Pos;
        while (Pos < Text.size() && std::isalpha(static_cast<unsigned char>(Text[Pos])))
            ++Pos;
        const auto Form = FindForm(Text.substr(VerbStart, Pos - VerbStart));
        if (!Form)
            return std::nullopt;
        std::vector<std::string> Args;
        if (Take('(')) {
            if (!ReadArgs(Args))
                return std::nullopt;
        } else if (!Take(']')) {
            return std::nullopt;
        }
        if (Args.size() < Form->MinArgs || Args.size() > Form->MaxArgs)
            return std::nullopt;
        if (Form->Verb == TProgmanVerb::ShowGroup && !IsShowCommand(Args.back()))
            return std::nullopt;
        if (Form->Verb != TProgmanVerb::AddItem)
            JoinGroupName(Args, Form->Verb == TProgmanVerb::ShowGroup ? 1 : 0);
        return TProgmanCommand{Form->Verb, std::move(Args)};
    }

private:
    static const TVerbForm* FindForm(std::string_view Verb) {
        for (const auto& Form : VerbForms) {
            if (SameLetters(Verb, Form.Name))
                return &Form;
        }
        return nullptr;
    }

    // Joins the arguments before the last Kept ones back into one, commas included.
    static void JoinGroupName(std::vector<std::string>& Args, std::size_t Kept) {
        while (Args.size() > Kept + 1) {
            Args[0] += "," + Args[1];
            Args.erase(Args.begin() + 1);
        }
    }

    bool Take(char C) {
        if (Pos < Text.size() && Text[Pos] == C) {
            ++Pos;
            return true;
        }
        return false;
    }

    bool AtCommandEnd() const { return Text.substr(Pos, 2) == ")]"; }

    // The arguments after "(", through the closing ")]".
    bool ReadArgs(std::vector<std::string>& Args) {
        for (;;) {
            std::string Arg;
            if (!ReadArg(Arg))
                return false;
            Args.push_back(std::move(Arg));
            if (AtCommandEnd()) {
                Pos += 2;
                return true;
            }
            ++Pos; // the ',' that ended the argument
        }
    }

    // One argument up to the ',' or ")]" that ends it (left in place).
    bool ReadArg(std::string& Arg) {
        if (Pos < Text.size() && Text[Pos] == '"') {
            const auto Close = QuotedStretchEnd(Text, Pos);
            if (Close == std::string_view::npos)
                return false;
            Arg.assign(Text.substr(Pos, Close + 1 - Pos));
            Pos = Close + 1;
        }
        while (Pos < Text.size() && Text[Pos] != ',' && !AtCommandEnd())
            Arg += Text[Pos++];
        if (Pos == Text.size())
            return false;
        for (const char C : Arg) {
            if (IsControl(C))
                return false;
        }
        return true;
    }

    std::string_view Text;
    std::size_t Pos = 0;
};

} // namespace

std::optional<std::vector<TProgmanCommand>> ParseProgmanCommands(std::string_view Text) {
    TCommandReader Reader(Text);
    std::vector<TProgmanCommand> Commands;
    while (!Reader.AtEnd()) {
        auto Command = Reader.ReadCommand();
        if (!Command)
            return std::nullopt;
        Commands.push_back(std::move(*Command));
    }
    if (Commands.empty())
        return std::nullopt;
    return Commands;
}

std::string Unquoted(std::string_view Arg) {
    if (Arg.size() < 2 || Arg.front() != '"' || QuotedStretchEnd(Arg, 0) != Arg.size() - 1)
        return std::string(Arg);
    std::string Value;
    for (std::size_t I = 1; I + 1 < Arg.size(); ++I) {
        Value += Arg[I];
        if (Arg[I] == '"')
            ++I; // the second quote of a doubled one
    }
    return Value;
}

std::string QuotedArgument(std::string_view Part) {
    if (Part.find_first_of(",\"") == std::string_view::npos)
        return std::string(Part);
    std::string Quoted = "\"";
    for (const char C : Part) {
        Quoted += C;
        if (C == '"')
            Quoted += '"';
    }
    return Quoted + '"';
}

} // namespace install::progman
