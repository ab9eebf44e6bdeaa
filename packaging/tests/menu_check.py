#!/usr/bin/python3
"""Checks that a desktop menu lists Kelvarn's item under Games, and that its icon is found at every size. The
menu and the icons are looked up the way desktops do, through XDG_DATA_DIRS and XDG_CONFIG_DIRS; the item and
the icons must come from the first folder of XDG_DATA_DIRS, the system being checked.

    menu_check.py MENU_FILE APP_ID
"""
import os
import sys

import xdg.IconTheme
import xdg.Menu

ICON_SIZES = (16, 32, 48, 64, 128, 256)


def items(menu, path):
    """Every item with its submenu path, as the menu file sorts them, before the layout inlines small submenus
    into their parent."""
    for entry in menu.MenuEntries:
        yield path, entry
    for submenu in menu.Submenus:
        yield from items(submenu, path + [submenu.Name])


def main():
    menu_file, app_id = sys.argv[1], sys.argv[2]
    found = [(path, entry) for path, entry in items(xdg.Menu.parse(menu_file), [])
             if entry.DesktopFileID == app_id + ".desktop"]
    if len(found) != 1:
        sys.exit(f"{app_id}.desktop appears {len(found)} times in the menu")
    path, entry = found[0]
    desktop = entry.DesktopEntry
    checked = os.environ["XDG_DATA_DIRS"].split(":")[0].rstrip("/") + "/"
    if not desktop.filename.startswith(checked):
        sys.exit(f"the item comes from {desktop.filename}, not from {checked}")
    print("menu:", " / ".join(path), "/", desktop.getName(), "- icon", desktop.getIcon())
    if not path or path[0] != "Games":
        sys.exit("the item is not under Games")
    for size in ICON_SIZES:
        icon = xdg.IconTheme.getIconPath(desktop.getIcon(), size, theme="hicolor")
        if icon is None or f"/{size}x{size}/" not in icon or not icon.startswith(checked):
            sys.exit(f"no {size} px icon {desktop.getIcon()} found: {icon}")
    print("icon found at every size")


if __name__ == "__main__":
    main()
