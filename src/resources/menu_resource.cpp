/*
 * Holds the menu bar as nested static data, from menu to popups to items, and finds it by its
 * resource name. The order of the entries is the order in the vectors, and the identifiers tie
 * each command to the code that handles it.
 */
#include "resources/menu_resource.h"

namespace zd {

namespace {

// Built on the first call and never changed afterwards, so pointers to its elements stay valid
// until the program ends. An entry with empty text, identifier 0 and the last field true is a
// separator; the key after a tab is part of the text, and nothing here binds that key to the
// command.
const std::vector<MenuResource>& menuResources() {
    static const std::vector<MenuResource> menus = {
        {"ZDMENU",
         {
             {"&File",
              {
                  {"&New", IDM_NEW, false},
                  {"&Open...", IDM_OPEN, false},
                  {"&Save\tCtrl+S", IDM_SAVE, false},
                  {"Save &As...", IDM_SAVEAS, false},
                  {"", 0, true},
                  {"E&xit", IDM_EXIT, false},
              }},
             {"&Edit",
              {
                  {"&Undo\tAlt+Backspace", IDM_UNDO, false},
                  {"&Redo\tShift+Alt+Backspace", IDM_REDO, false},
                  {"", 0, true},
                  {"Cu&t\tCtrl+Shift+Insert", IDM_CUT, false},
                  {"&Copy\tCtrl+Insert", IDM_COPY, false},
                  {"&Paste\tShift+Insert", IDM_PASTE, false},
                  {"", 0, true},
                  {"Select &All\tCtrl+A", IDM_SELECT_ALL, false},
                  {"Select &None\tEsc", IDM_SELECT_NONE, false},
                  {"", 0, true},
                  {"New &Brush of Size...\tI", IDM_SIZED_BRUSH, false},
              }},
             {"&Build",
              {
                  {"&Compile\tF7", IDM_COMPILE, false},
                  {"&Run", IDM_RUN, false},
                  {"Ca&ncel", IDM_CANCEL_BUILD, false},
                  {"", 0, true},
                  {"Load &Point File...", IDM_LOAD_POINT_FILE, false},
                  {"C&lear Point File", IDM_CLEAR_POINT_FILE, false},
                  {"", 0, true},
                  {"&Settings...", IDM_BUILD_SETTINGS, false},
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
    // Names are compared exactly, so "zdmenu" does not find "ZDMENU".
    return nullptr;
}

}  // namespace zd
