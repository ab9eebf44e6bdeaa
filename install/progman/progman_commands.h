// The program-group command language: "[CreateGroup(name)][ShowGroup(name,n)][AddItem(cmd,name,icon)]".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace install::progman {

enum class TProgmanVerb { CreateGroup, ShowGroup, AddItem };

// One command with its arguments as written between the commas. An argument that begins with '"' keeps its
// quotes here: the command that uses it takes the value with Unquoted.
struct TProgmanCommand {
    TProgmanVerb Verb;
    std::vector<std::string> Args;

    bool operator==(const TProgmanCommand&) const = default;
};

// Parses a whole execute string: commands in brackets, blanks and line ends allowed between them. Verbs are
// compared without regard to case. Inside the parentheses ',' separates arguments and ")]" ends the command;
// an argument that begins with '"' is protected up to the next single '"' (a doubled quote inside stands for
// one), so that it may hold ',' and ")]".
// Accepted forms: CreateGroup(name), ShowGroup(name,n) with n from 1 to 8, AddItem(cmd[,name[,icon]]); a
// group name may hold commas (up to ShowGroup's last comma everything is the name). Nothing at all, an
// unknown verb, a wrong number of arguments, an unclosed quote or bracket, a control character other than TAB
// inside an argument, or any other text between commands makes the whole string fail to parse.
std::optional<std::vector<TProgmanCommand>> ParseProgmanCommands(std::string_view Text);

// An argument's value: when the whole argument is one quoted stretch, what stands between the quotes with
// each doubled quote read as one ("a,b" gives a,b; "say ""hi""" gives say "hi"); otherwise as written.
std::string Unquoted(std::string_view Arg);

// Part as an argument that reads back (Unquoted) as Part: quoted, its quotes doubled, when it holds a comma
// or a quote, else as it is.
std::string QuotedArgument(std::string_view Part);

} // namespace install::progman
