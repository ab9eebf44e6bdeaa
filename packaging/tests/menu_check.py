#!/usr/bin/python3
"""Checks that a desktop menu lists Kelvarn's item under Games, and optionally that its icon is found at every
size. The menu and the icons are looked up the way desktops do, through XDG_DATA_DIRS and XDG_CONFIG_DIRS.

    menu_check.py MENU_FILE APP_ID ICONS_EXPECTED(0|1)
"""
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
    menu_file, app_id, icons_expected = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
    found = [(path, entry) for path, entry in items(xdg.Menu.parse(menu_file), [])
             if entry.DesktopFileID == app_id + ".desktop"]
    if len(found) != 1:
        sys.exit(f"{app_id}.desktop appears {len(found)} times in the menu")
    path, entry = found[0]
    desktop = entry.DesktopEntry
    print("menu:", " / ".join(path), "/", desktop.getName(), "- icon", desktop.getIcon())
    if not path or path[0] != "Games":
        sys.exit("the item is not under Games")
    if icons_expected:
        for size in ICON_SIZES:
            icon = xdg.IconTheme.getIconPath(desktop.getIcon(), size, theme="hicolor")
            if icon is None or f"/{size}x{size}/" not in icon:
                sys.exit(f"no {size} px icon {desktop.getIcon()} found: {icon}")
        print("icon found at every size")


if __name__ == "__main__":
    main()
