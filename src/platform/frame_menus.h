// The main window's own menus and buttons, and how those of the active window join them.
#pragma once

#include "platform/command.h"

namespace orvane {

// The entries that change as the user works.
struct FrameLists {
  MenuItem recentFiles;
  MenuItems windows;
};

MenuItems FrameMenuBar(const MenuItems& viewMenus, const FrameLists& lists);
MenuItems FrameToolbar(const MenuItems& viewButtons);
MenuItems FrameContextMenu(const FrameLists& lists);

}  // namespace orvane
