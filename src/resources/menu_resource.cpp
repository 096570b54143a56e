#include "resources/menu_resource.h"

namespace zd {

namespace {

const std::vector<MenuResource>& menuResources() {
    static const std::vector<MenuResource> menus = {
        {"ZDMENU",
         {
             {"&File",
              {
                  {"&New", IDM_NEW, false},
                  {"&Open...", IDM_OPEN, false},
                  {"&Save", IDM_SAVE, false},
                  {"Save &As...", IDM_SAVEAS, false},
                  {"", 0, true},
                  {"E&xit", IDM_EXIT, false},
              }},
             {"&Edit",
              {
                  {"&Undo\tAlt+Backspace", IDM_UNDO, false},
                  {"&Redo\tShift+Alt+Backspace", IDM_REDO, false},
              }},
             {"&Help", {{"&About...", IDM_ABOUT, false}}},
         }},
    };
    return menus;
}

}  // namespace

const MenuResource* findMenuResource(const std::string& name) {
    for (const MenuResource& menu : menuResources())
        if (menu.name == name) return &menu;
    return nullptr;
}

}  // namespace zd
