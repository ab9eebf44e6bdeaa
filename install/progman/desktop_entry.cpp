// Desktop Entry and menu file texts: escaping of values, Exec quoting, and reading a key back.
#include "progman/desktop_entry.h"

#include <cstdint>

namespace install::progman {

namespace {

// Characters that make an Exec argument need quotes.
constexpr std::string_view ExecReserved = " \t\n\r\"'\\><~|&;$*?#()`";
// Characters escaped with '\' inside a quoted Exec argument.
constexpr std::string_view ExecQuotedEscapes = "\"`$\\";

// The result is a view into Text, not a copy, so it is valid only as long as the caller's buffer.
// Text that is empty or made up of Blanks alone gives an empty view.
std::string_view Trim(std::string_view Text, std::string_view Blanks) {
    const auto First = Text.find_first_not_of(Blanks);
    if (First == std::string_view::npos)
        return {};
    const auto Last = Text.find_last_not_of(Blanks);
    // Both positions are inclusive, hence the + 1: for " ab " First is 1 and Last is 2, which
    // gives a length of 2.
    return Text.substr(First, Last - First + 1);
}

std::string_view TrimBlanks(std::string_view Text) {
    return Trim(Text, " \t");
}

// Does no checking of its own: NumericReference has already refused surrogates and values above
// 0x10FFFF. The lead byte carries the top bits and each following byte six more, so 0x20AC becomes
// E2 82 AC.
void AppendUtf8(std::string& Out, std::uint32_t CodePoint) {
    if (CodePoint < 0x80) {
        Out += static_cast<char>(CodePoint);
    } else if (CodePoint < 0x800) {
        Out += static_cast<char>(0xC0 | (CodePoint >> 6));
        Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
    } else if (CodePoint < 0x10000) {
        Out += static_cast<char>(0xE0 | (CodePoint >> 12));
        Out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (CodePoint >> 18));
        Out += static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
    }
}

// A numeric character reference's value ("#65" or "#x41"), or nothing when it is not a valid one.
std::optional<std::uint32_t> NumericReference(std::string_view Ref) {
    if (Ref.size() < 2 || Ref[0] != '#')
        return std::nullopt;
    const bool Hex = Ref[1] == 'x' || Ref[1] == 'X';
    const std::string_view Digits = Ref.substr(Hex ? 2 : 1);
    // Eight digits at most keep the sum below within 32 bits: the largest hexadecimal value is
    // 0xFFFFFFFF, the largest decimal one 99999999. Leading zeros count as digits too.
    if (Digits.empty() || Digits.size() > 8)
        return std::nullopt;
    std::uint32_t Value = 0;
    for (const char C : Digits) {
        std::uint32_t Digit = 0;
        if (C >= '0' && C <= '9')
            Digit = static_cast<std::uint32_t>(C - '0');
        else if (Hex && C >= 'a' && C <= 'f')
            Digit = static_cast<std::uint32_t>(C - 'a' + 10);
        else if (Hex && C >= 'A' && C <= 'F')
            Digit = static_cast<std::uint32_t>(C - 'A' + 10);
        else
            return std::nullopt;
        // For "#x41" the value goes 0, 4, then 4 * 16 + 1 = 65.
        Value = Value * (Hex ? 16U : 10U) + Digit;
    }
    // Zero, surrogates and values past the last Unicode code point are no characters that UTF-8
    // text may carry, so UnescapeXml leaves such a reference as written.
    if (Value == 0 || Value > 0x10FFFF || (Value >= 0xD800 && Value <= 0xDFFF))
        return std::nullopt;
    return Value;
}

} // namespace

std::string EscapeStringValue(std::string_view Value) {
    const auto First = Value.find_first_not_of(' ');
    const auto Last = Value.find_last_not_of(' ');
    std::string Out;
    Out.reserve(Value.size());
    for (std::size_t I = 0; I < Value.size(); ++I) {
        switch (Value[I]) {
        case ' ':
            // Only blanks outside First..Last are escaped: " a b " becomes "\sa b\s". In a value
            // of nothing but blanks First is npos, and every blank becomes \s.
            Out += (First == std::string_view::npos || I < First || I > Last) ? "\\s" : " ";
            break;
        case '\\':
            Out += "\\\\";
            break;
        case '\t':
            Out += "\\t";
            break;
        case '\n':
            Out += "\\n";
            break;
        case '\r':
            Out += "\\r";
            break;
        default:
            Out += Value[I];
        }
    }
    return Out;
}

namespace {

// One element of a list value: a string value with its ';' escaped as well.
std::string EscapeListValue(std::string_view Value) {
    std::string Out;
    // The string escaping has to come first. "a;b" then gives "a\;b"; with ';' escaped beforehand,
    // its backslash would itself be doubled.
    for (const char C : EscapeStringValue(Value)) {
        if (C == ';')
            Out += '\\';
        Out += C;
    }
    return Out;
}

} // namespace

std::string UnescapeStringValue(std::string_view Raw) {
    std::string Out;
    Out.reserve(Raw.size());
    for (std::size_t I = 0; I < Raw.size(); ++I) {
        // A backslash that ends the text has no partner and is kept as an ordinary character.
        if (Raw[I] != '\\' || I + 1 == Raw.size()) {
            Out += Raw[I];
            continue;
        }
        switch (Raw[I + 1]) {
        case 's':
            Out += ' ';
            break;
        case 'n':
            Out += '\n';
            break;
        case 't':
            Out += '\t';
            break;
        case 'r':
            Out += '\r';
            break;
        case '\\':
            Out += '\\';
            break;
        default:
            Out += Raw[I];
            continue;
        }
        // Steps over the second character of the pair, so that an escaped backslash followed by
        // 'n' reads as a backslash and an 'n', not as a line feed.
        ++I;
    }
    return Out;
}

std::string QuoteExecArgument(std::string_view Arg) {
    // An empty argument needs the quotes because it would otherwise vanish from the line. '%' is
    // not a reserved character here, so "50%" becomes 50%% without quotes.
    const bool NeedsQuotes = Arg.empty() || Arg.find_first_of(ExecReserved) != std::string_view::npos;
    std::string Out;
    if (NeedsQuotes)
        Out += '"';
    for (const char C : Arg) {
        if (C == '%')
            Out += "%%";
        else if (NeedsQuotes && ExecQuotedEscapes.find(C) != std::string_view::npos)
            Out += {'\\', C};
        else
            Out += C;
    }
    if (NeedsQuotes)
        Out += '"';
    return Out;
}

// Two layers of escaping add up. The argument a\b is first quoted as "a\\b", then the string
// escaping doubles each backslash again, giving "a\\\\b" in the file. Readers undo the layers in
// the opposite order.
std::string ExecValue(const std::vector<std::string>& Args) {
    std::string Line;
    for (const auto& Arg : Args) {
        if (!Line.empty())
            Line += ' ';
        Line += QuoteExecArgument(Arg);
    }
    return EscapeStringValue(Line);
}

std::string LauncherExecValue(const std::vector<std::string>& Args) {
    // Args must hold at least the program, since front() of an empty vector is undefined.
    const std::string& Program = Args.front();
    if (Program.find('%') == std::string::npos)
        return ExecValue(Args);
    std::vector<std::string> Started;
    if (Program.find('=') == std::string::npos)
        Started = {"env"};
    else
        Started = {"sh", "-c", "exec \"$0\" \"$@\""};
    // The program follows as a plain argument: /o/50%/run with argument a gives "env /o/50%%/run
    // a". In the sh form it becomes $0 and the arguments become $@, so the shell passes them on
    // without splitting them.
    Started.insert(Started.end(), Args.begin(), Args.end());
    return ExecValue(Started);
}

std::string EscapeXml(std::string_view Text) {
    std::string Out;
    Out.reserve(Text.size());
    // One pass over the input, so the '&' of an entity just written is not escaped a second time.
    for (const char C : Text) {
        switch (C) {
        case '&':
            Out += "&amp;";
            break;
        case '<':
            Out += "&lt;";
            break;
        case '>':
            Out += "&gt;";
            break;
        case '"':
            Out += "&quot;";
            break;
        case '\'':
            Out += "&apos;";
            break;
        default:
            Out += C;
        }
    }
    return Out;
}

std::string UnescapeXml(std::string_view Text) {
    static constexpr std::pair<std::string_view, char> Entities[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    std::string Out;
    std::size_t I = 0;
    while (I < Text.size()) {
        const auto End = Text.find(';', I);
        // End is merely the next ';' and may belong to a later reference. In "a & b &lt; c" the
        // first '&' pairs with the ';' of &lt;, matches nothing and is copied alone; the scan then
        // still reaches &lt; and decodes it.
        if (Text[I] != '&' || End == std::string_view::npos) {
            Out += Text[I++];
            continue;
        }
        const std::string_view Ref = Text.substr(I + 1, End - I - 1);
        bool Known = false;
        for (const auto& [Entity, Char] : Entities) {
            if (Ref == Entity) {
                Out += Char;
                Known = true;
            }
        }
        if (!Known) {
            if (const auto CodePoint = NumericReference(Ref)) {
                AppendUtf8(Out, *CodePoint);
                Known = true;
            }
        }
        if (Known) {
            // Going on behind the ';' means decoded text is not decoded again: "&amp;lt;" gives
            // "&lt;", not "<".
            I = End + 1;
        } else {
            Out += Text[I++];
        }
    }
    return Out;
}

std::string LauncherFileText(const TLauncher& Launcher) {
    std::string Text = "[Desktop Entry]\nType=Application\n";
    // SameLauncher reads Name and Exec back through DesktopEntryValue to find the launcher of an
    // earlier install, so both must come back unchanged from what is written here.
    Text += "Name=" + EscapeStringValue(Launcher.Name) + "\n";
    if (!Launcher.Comment.empty())
        Text += "Comment=" + EscapeStringValue(Launcher.Comment) + "\n";
    // Menus hide a launcher whose program is gone.
    Text += "TryExec=" + EscapeStringValue(Launcher.Exec.front()) + "\n";
    // LauncherExecValue has already string-escaped its result; escaping it again here would double
    // the backslashes. TryExec above names the program itself even when Exec starts it through env
    // or sh.
    Text += "Exec=" + LauncherExecValue(Launcher.Exec) + "\n";
    if (!Launcher.Icon.empty())
        Text += "Icon=" + EscapeStringValue(Launcher.Icon) + "\n";
    Text += "Terminal=false\n";
    // GroupLaunchers compares the whole Categories value with the category plus ";". A second
    // category here would keep it from recognising the launchers of a main category.
    Text += "Categories=" + Launcher.Category + ";\n";
    if (!Launcher.Keywords.empty()) {
        Text += "Keywords=";
        for (const std::string& Keyword : Launcher.Keywords)
            Text += EscapeListValue(Keyword) + ";";
        Text += "\n";
    }
    if (!Launcher.WmClass.empty())
        Text += "StartupWMClass=" + EscapeStringValue(Launcher.WmClass) + "\n";
    return Text;
}

// CreateGroup compares the Name read back from this text with the group's name to tell whether an
// id already belongs to that group.
std::string DirectoryFileText(std::string_view Name) {
    return "[Desktop Entry]\nType=Directory\nName=" + EscapeStringValue(Name) + "\n";
}

// OwnMenuLaunchers rebuilds this text and compares it with the file character for character. Any
// change to the layout, even to the indentation, makes RemoveMenuFiles take menus written earlier
// for foreign ones and leave them in place.
std::string MergedMenuText(std::string_view MenuName, std::string_view DirectoryFile, std::string_view AppDir,
                           const std::vector<std::string>& DesktopFiles) {
    std::string Text = "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
                       "<Menu>\n"
                       "    <Name>Applications</Name>\n"
                       "    <Menu>\n";
    Text += "        <Name>" + EscapeXml(MenuName) + "</Name>\n";
    Text += "        <Directory>" + EscapeXml(DirectoryFile) + "</Directory>\n";
    if (!AppDir.empty())
        Text += "        <AppDir>" + EscapeXml(AppDir) + "</AppDir>\n";
    Text += "        <Include>\n";
    for (const auto& File : DesktopFiles)
        Text += "            <Filename>" + EscapeXml(File) + "</Filename>\n";
    Text += "        </Include>\n"
            "    </Menu>\n"
            "</Menu>\n";
    return Text;
}

std::optional<std::string> DesktopEntryValue(std::string_view FileText, std::string_view Key) {
    bool InDesktopEntry = false;
    while (!FileText.empty()) {
        const auto LineEnd = FileText.find('\n');
        std::string_view Line = FileText.substr(0, LineEnd);
        // A last line without a line feed is still read; the rest then becomes empty and ends the
        // loop.
        FileText = LineEnd == std::string_view::npos ? std::string_view{} : FileText.substr(LineEnd + 1);
        if (!Line.empty() && Line.back() == '\r')
            Line.remove_suffix(1);
        Line = TrimBlanks(Line);
        if (Line.empty() || Line.front() == '#')
            continue;
        if (Line.front() == '[') {
            // Every group header sets the flag anew, so a Name in another group, such as an
            // action's, is not taken for the entry's own.
            InDesktopEntry = Line == "[Desktop Entry]";
            continue;
        }
        const auto Equals = Line.find('=');
        // The whole key must match, so "Name[de]" does not answer for "Name", and the first match
        // wins. The value is trimmed before it is unescaped, which lets blanks written as \s
        // survive.
        if (InDesktopEntry && Equals != std::string_view::npos && TrimBlanks(Line.substr(0, Equals)) == Key)
            return UnescapeStringValue(TrimBlanks(Line.substr(Equals + 1)));
    }
    return std::nullopt;
}

std::vector<std::string> MenuElementTexts(std::string_view FileText, std::string_view Element) {
    // Matches the bare tag only; an element written with attributes is not found.
    const std::string Open = "<" + std::string(Element) + ">";
    const std::string Close = "</" + std::string(Element) + ">";
    std::vector<std::string> Texts;
    std::size_t I = 0;
    while (I < FileText.size()) {
        const auto Comment = FileText.find("<!--", I);
        const auto Start = FileText.find(Open, I);
        if (Start == std::string_view::npos)
            break;
        // Without a further comment, Comment is npos, the largest value, and this test fails.
        // Otherwise a comment that opens before the element is skipped whole, along with any
        // elements inside it.
        if (Comment < Start) {
            const auto CommentEnd = FileText.find("-->", Comment + 4);
            // An unclosed comment or element ends the search, and the texts found so far are
            // returned.
            if (CommentEnd == std::string_view::npos)
                break;
            I = CommentEnd + 3;
            continue;
        }
        const auto End = FileText.find(Close, Start + Open.size());
        if (End == std::string_view::npos)
            break;
        const auto Inner = FileText.substr(Start + Open.size(), End - Start - Open.size());
        // Trimming comes before unescaping, so white space written as a character reference is
        // kept. The texts stay in file order, which OwnMenuLaunchers needs to rebuild the same
        // menu.
        Texts.push_back(UnescapeXml(Trim(Inner, " \t\r\n")));
        I = End + Close.size();
    }
    return Texts;
}

} // namespace install::progman
