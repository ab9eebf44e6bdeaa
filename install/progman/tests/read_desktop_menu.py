#!/usr/bin/python3
"""Prints the application menu as a desktop's own menu library builds it from that desktop's menu file.

    read_desktop_menu.py LIBRARY MENU-FILE

LIBRARY is gmenu (GNOME's, also for LXDE and LXQt), cmenu (Cinnamon's), matemenu (MATE's), garcon (XFCE's)
or kde (KDE's kbuildsycoca5, run on the menu file found in XDG_CONFIG_DIRS). One line per launcher the menu
shows: "<desktop file id> <name> <file> <submenu> <its submenu>...", the submenus from the top down by their
shown names, each field its UTF-8 text in hex ("-" when empty); kde gives no name and no file. Launchers the
library hides (NoDisplay, a TryExec that fails, an entry GLib cannot load) are not shown. Exit status 3 when
the library is not installed.
"""
import os
import subprocess
import sys


def field(text):
    return (text or "").encode("utf-8").hex() or "-"


def show(desktop_id, name, path, menus):
    print(*[field(text) for text in [desktop_id, name, path] + menus])


def show_tree(library, menu_file):
    import gi
    name, version = {"gmenu": ("GMenu", "3.0"), "cmenu": ("CMenu", "3.0"), "matemenu": ("MateMenu", "2.0")}[library]
    try:
        gi.require_version(name, version)
    except ValueError:
        return 3
    module = getattr(__import__("gi.repository", fromlist=[name]), name)
    tree = module.Tree.new_for_path(menu_file, module.TreeFlags.NONE)
    tree.load_sync()

    def walk(directory, path):
        items = directory.iter()
        while True:
            kind = items.next()
            if kind == module.TreeItemType.INVALID:
                return
            if kind == module.TreeItemType.DIRECTORY:
                sub = items.get_directory()
                walk(sub, path + [sub.get_name()])
            elif kind == module.TreeItemType.ENTRY:
                entry = items.get_entry()
                show(entry.get_desktop_file_id(), entry.get_app_info().get_name(), entry.get_desktop_file_path(),
                     path)

    walk(tree.get_root_directory(), [])
    return 0


def show_garcon(menu_file):
    import gi
    try:
        gi.require_version("Garcon", "1.0")
    except ValueError:
        return 3
    from gi.repository import Garcon, Gio
    menu = Garcon.Menu.new(Gio.File.new_for_path(menu_file))
    menu.load(None)

    def walk(submenu, path):
        for element in submenu.get_elements():
            if isinstance(element, Garcon.Menu):
                walk(element, path + [element.get_name()])
            elif isinstance(element, Garcon.MenuItem) and not element.get_no_display() and not element.get_hidden():
                show(element.get_desktop_id(), element.get_name(), element.get_file().get_path(), path)

    walk(menu, [])
    return 0


def show_kde():
    # kbuildsycoca5 --menutest prints "menu path<TAB>desktop file id<TAB>..." for every launcher it files.
    try:
        run = subprocess.run(["kbuildsycoca5", "--noincremental", "--menutest"], capture_output=True, text=True,
                             check=False)
    except FileNotFoundError:
        return 3
    for line in run.stdout.splitlines():
        parts = line.split("\t")
        if len(parts) >= 2:
            show(parts[1], "", "", [part for part in parts[0].split("/") if part])
    return 0


def main():
    library, menu_file = sys.argv[1], sys.argv[2]
    if library == "kde":
        return show_kde()
    if library == "garcon":
        return show_garcon(menu_file)
    return show_tree(library, os.path.abspath(menu_file))


if __name__ == "__main__":
    sys.exit(main())
