#!/usr/bin/python3
"""Prints the application menu the way the desktop's menu library reads it, for the menu tests.

One line per submenu ("M <menu name> <shown name>") followed by one line per launcher in it
("I <desktop file id> <name> <icon> <categories> <argument>..."). Every field is its UTF-8 text in hex ("-" when
empty). Exec is decoded here by the Desktop Entry rules themselves, strictly: a reserved character outside quotes,
an unknown escape or a field code other than %% is an error (exit status 2), so a bad quoting shows.
"""
import sys

import xdg.Menu

RESERVED = set(" \t\n\"'\\><~|&;$*?#()`")
QUOTED_ESCAPES = set("\"`$\\")
STRING_ESCAPES = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}


class BadValue(Exception):
    pass


def unescape(value):
    out, i = [], 0
    while i < len(value):
        c = value[i]
        if c == "\\":
            if i + 1 == len(value) or value[i + 1] not in STRING_ESCAPES:
                raise BadValue("unknown escape in %r" % value)
            out.append(STRING_ESCAPES[value[i + 1]])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def field_codes(arg):
    out, i = [], 0
    while i < len(arg):
        if arg[i] == "%":
            if arg[i + 1:i + 2] != "%":
                raise BadValue("field code in %r" % arg)
            out.append("%")
            i += 2
        else:
            out.append(arg[i])
            i += 1
    return "".join(out)


def exec_argv(raw):
    line, args, i = unescape(raw), [], 0
    while i < len(line):
        if line[i] == " ":
            i += 1
            continue
        arg = []
        if line[i] == '"':
            i += 1
            while True:
                if i == len(line):
                    raise BadValue("open quote in %r" % line)
                c = line[i]
                if c == '"':
                    i += 1
                    break
                if c == "\\":
                    if i + 1 == len(line) or line[i + 1] not in QUOTED_ESCAPES:
                        raise BadValue("bad escape in %r" % line)
                    arg.append(line[i + 1])
                    i += 2
                    continue
                if c in QUOTED_ESCAPES:
                    raise BadValue("unescaped %r inside quotes in %r" % (c, line))
                arg.append(c)
                i += 1
            if i < len(line) and line[i] != " ":
                raise BadValue("text after a quoted argument in %r" % line)
        else:
            while i < len(line) and line[i] != " ":
                if line[i] in RESERVED:
                    raise BadValue("unquoted reserved character in %r" % line)
                arg.append(line[i])
                i += 1
        args.append(field_codes("".join(arg)))
    return args


def field(text):
    return text.encode("utf-8").hex() or "-"


def show(menu):
    for entry in menu.getEntries():
        if isinstance(entry, xdg.Menu.Menu):
            shown = entry.Directory.DesktopEntry.get("Name") if entry.Directory else ""
            print("M", field(entry.Name), field(unescape(shown)))
            for item in entry.getEntries():
                if isinstance(item, xdg.Menu.MenuEntry):
                    desktop = item.DesktopEntry
                    print("I", field(item.DesktopFileID), field(unescape(desktop.get("Name"))),
                          field(unescape(desktop.get("Icon"))), field(desktop.get("Categories")),
                          *[field(arg) for arg in exec_argv(desktop.get("Exec"))])
            show(entry)


def main():
    try:
        show(xdg.Menu.parse(debug=True))
    except BadValue as error:
        print("bad value:", error, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
