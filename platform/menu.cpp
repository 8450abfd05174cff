// The menu bar on the toolkit: one bar for the left-hand entries and, when the table asks for
// right-aligned entries, a second bar at the right end of the band (the toolkit has no
// right-aligned menu titles).
#include "platform/menu.h"

#include "core/error_text.h"
#include "platform/fltk_internal.h"

#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr int BAR_HEIGHT = 25;
constexpr int MAX_DEPTH = 8;

ErrorText<256> g_error;

// Whether `key` (the toolkit's key code: lower-case for letters) is the "&" letter of the text.
bool IsMnemonic(const char* text, int key) {
    const unsigned letter = Fl_Widget::label_shortcut(text);
    if (letter == 0 || letter >= 128) return false;
    return std::tolower(static_cast<int>(letter)) == key;
}

// A menu bar that binds no accelerator keys: of the keyboard it takes only Alt and a title's
// letter. Keys held in the render area are released before a menu grabs the keyboard.
class PlMenuBar : public Fl_Menu_Bar {
public:
    PlMenuBar(PlMainWindow* main, int x, int y, int w, int h) : Fl_Menu_Bar(x, y, w, h), m_main(main) {}

    int handle(int event) override {
        if (event == FL_SHORTCUT) return OpenByMnemonic() ? 1 : 0;
        if (event == FL_PUSH && menu() && menu()->text && m_main->m_area) m_main->m_area->ReleaseHeldKeys();
        return Fl_Menu_Bar::handle(event);
    }

    bool OpenByMnemonic() {
        if (!(Fl::event_state() & FL_ALT) || !visible_r() || !menu()) return false;
        for (const Fl_Menu_Item* m = menu(); m && m->text; m = m->next()) {
            if (!IsMnemonic(m->text, Fl::event_key())) continue;
            if (m_main->m_area) m_main->m_area->ReleaseHeldKeys();
            if (m->submenu())
                picked(menu()->pulldown(x(), y(), w(), h(), m, this, nullptr, 1));
            else
                picked(m);
            return true;
        }
        return false;
    }

private:
    PlMainWindow* m_main;
};

// The toolkit's item array for one bar; its storage never moves once the bar shows it.
struct BarItems {
    std::vector<Fl_Menu_Item> items;
};

Fl_Menu_Item MakeItem(const char* text, uint32_t command, int flags) {
    Fl_Menu_Item item;
    std::memset(&item, 0, sizeof item);
    item.text = text;
    item.user_data_ = reinterpret_cast<void*>(static_cast<uintptr_t>(command));
    item.flags = flags;
    return item;
}

// A plain key after the tab ("\tW") is shown as the item's shortcut.
int ShortcutFromText(const std::string& after) {
    if (after.size() != 1) return 0;
    const unsigned char c = static_cast<unsigned char>(after[0]);
    if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return c;
    return 0;
}

}  // namespace

struct PlMenuBars {
    PlMainWindow* main = nullptr;
    PlMenuBar* left = nullptr;
    PlMenuBar* right = nullptr;
    BarItems leftItems, rightItems;
    std::deque<std::string> labels;
};

namespace {

// Copies the entries of one pop-up (from `i` up to its PL_MENU_END) into `out`, each item a
// check-box item; returns the index after that END, or -1 for a malformed table.
int BuildPopup(const PlMenuItem* items, int i, int depth, PlMenuBars& bars, std::vector<Fl_Menu_Item>& out) {
    if (depth > MAX_DEPTH) return -1;
    for (;;) {
        const PlMenuItem& e = items[i];
        if (e.kind == PL_MENU_END) {
            out.push_back(MakeItem(nullptr, 0, 0));
            return i + 1;
        }
        if (!e.text || (e.kind != PL_MENU_POPUP && e.kind != PL_MENU_ITEM)) return -1;
        std::string text = e.text;
        const size_t tab = text.find('\t');
        int shortcut = 0;
        if (tab != std::string::npos) {
            shortcut = ShortcutFromText(text.substr(tab + 1));
            text.erase(tab);
            // The toolkit leaves almost no gap between the longest text and the key column.
            if (shortcut) text += "   ";
        }
        bars.labels.push_back(text);
        const char* label = bars.labels.back().c_str();
        if (e.kind == PL_MENU_POPUP) {
            out.push_back(MakeItem(label, 0, FL_SUBMENU));
            i = BuildPopup(items, i + 1, depth + 1, bars, out);
            if (i < 0) return -1;
            continue;
        }
        Fl_Menu_Item item = MakeItem(label, e.command, FL_MENU_TOGGLE | (e.checked ? FL_MENU_VALUE : 0));
        item.shortcut_ = shortcut;
        out.push_back(item);
        ++i;
    }
}

// Builds the bar entries (up to the table's final END) into the two item arrays.
bool BuildBars(const PlMenuItem* items, PlMenuBars& bars) {
    bool right = false;
    int i = 0;
    for (;;) {
        const PlMenuItem& e = items[i];
        if (e.kind == PL_MENU_END) break;
        if (!e.text || (e.kind != PL_MENU_POPUP && e.kind != PL_MENU_ITEM)) return false;
        right = right || e.rightAligned;
        std::vector<Fl_Menu_Item>& out = right ? bars.rightItems.items : bars.leftItems.items;
        bars.labels.push_back(e.text);
        const char* label = bars.labels.back().c_str();
        if (e.kind == PL_MENU_POPUP) {
            out.push_back(MakeItem(label, 0, FL_SUBMENU));
            i = BuildPopup(items, i + 1, 1, bars, out);
            if (i < 0) return false;
        } else {
            out.push_back(MakeItem(label, e.command, e.checked ? FL_MENU_VALUE : 0));
            ++i;
        }
    }
    bars.leftItems.items.push_back(MakeItem(nullptr, 0, 0));
    bars.rightItems.items.push_back(MakeItem(nullptr, 0, 0));
    return true;
}

void Picked(Fl_Widget* widget, void* data) {
    PlMenuBars* bars = static_cast<PlMenuBars*>(data);
    Fl_Menu_Item* item = const_cast<Fl_Menu_Item*>(static_cast<Fl_Menu_Bar*>(widget)->mvalue());
    if (!item || item->submenu()) return;
    // The toolkit has just flipped the check box; the mark belongs to the application.
    if (item->flags & FL_MENU_TOGGLE) item->flags ^= FL_MENU_VALUE;
    const uint32_t command = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(item->user_data_));
    PlPostMessage(bars->main->m_owner, WM_COMMAND, command & 0xFFFF, 0);
}

PlMenuBar* MakeBar(PlMenuBars& bars, BarItems& items) {
    if (items.items.size() <= 1) return nullptr;  // only the terminator
    Fl_Group::current(nullptr);
    PlMenuBar* bar = new PlMenuBar(bars.main, 0, 0, 1, BAR_HEIGHT);
    bar->box(FL_FLAT_BOX);
    bar->down_box(FL_FLAT_BOX);
    bar->when(FL_WHEN_RELEASE_ALWAYS);
    bar->menu(items.items.data());
    bar->callback(Picked, &bars);
    bars.main->add(bar);
    return bar;
}

int RightBarWidth(PlMenuBar* bar) {
    // As the bar draws its titles: 6 pixels in, then each title's width and 16.
    int w = 6;
    for (const Fl_Menu_Item* m = bar->menu(); m && m->text; m = m->next()) w += m->measure(nullptr, bar) + 16;
    return w;
}

// Every item with the command, in both bars.
template <class Fn>
int ForEachItem(PlWindow window, uint32_t command, Fn fn) {
    PlMainWindow* m = PlMainOf(window);
    if (!m || !m->m_menus) return 0;
    int found = 0;
    for (BarItems* items : {&m->m_menus->leftItems, &m->m_menus->rightItems}) {
        for (Fl_Menu_Item& item : items->items) {
            if (!item.text || (item.flags & FL_SUBMENU)) continue;
            if (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(item.user_data_)) != command) continue;
            fn(item, found++);
        }
    }
    return found;
}

}  // namespace

void PlMenuPlaceBars(PlMenuBars* bars, int width) {
    int rightWidth = 0;
    if (bars->right) {
        rightWidth = std::min(width, RightBarWidth(bars->right));
        bars->right->resize(width - rightWidth, 0, rightWidth, BAR_HEIGHT);
    }
    if (bars->left) bars->left->resize(0, 0, std::max(1, width - rightWidth), BAR_HEIGHT);
    if (bars->main->shown()) bars->main->redraw();
}

bool PlMenuOpenByMnemonic(PlMenuBars* bars) {
    if (bars->left && bars->left->OpenByMnemonic()) return true;
    return bars->right && bars->right->OpenByMnemonic();
}

void PlMenuDestroyBars(PlMenuBars* bars) {
    if (!bars) return;
    for (PlMenuBar* bar : {bars->left, bars->right}) {
        if (!bar) continue;
        bars->main->remove(bar);
        delete bar;
    }
    delete bars;
}

int PlSetMenu(PlWindow window, const PlMenuItem* items) {
    PlMainWindow* m = PlMainOf(window);
    if (!m) {
        g_error.set("no toolkit window for the menu");
        return 1;
    }
    PlMenuBars* bars = nullptr;
    if (items) {
        bars = new PlMenuBars;
        bars->main = m;
        if (!BuildBars(items, *bars)) {
            delete bars;
            g_error.set("malformed menu table");
            return 1;
        }
        bars->left = MakeBar(*bars, bars->leftItems);
        bars->right = MakeBar(*bars, bars->rightItems);
    }
    PlMenuDestroyBars(m->m_menus);
    m->m_menus = bars;
    g_error.clear();
    m->SetTopBand(bars && (bars->left || bars->right) ? BAR_HEIGHT : 0);  // places the bars, sends WM_SIZE
    return 0;
}

int PlCheckMenuItem(PlWindow window, uint32_t command, bool checked) {
    int previous = -1;
    ForEachItem(window, command, [&](Fl_Menu_Item& item, int index) {
        if (index == 0) previous = (item.flags & FL_MENU_VALUE) ? 1 : 0;
        if (checked)
            item.flags |= FL_MENU_VALUE;
        else
            item.flags &= ~FL_MENU_VALUE;
    });
    return previous;
}

bool PlIsMenuItemChecked(PlWindow window, uint32_t command) {
    bool checked = false;
    ForEachItem(window, command, [&](Fl_Menu_Item& item, int index) {
        if (index == 0) checked = (item.flags & FL_MENU_VALUE) != 0;
    });
    return checked;
}

int PlEnableMenuItem(PlWindow window, uint32_t command, bool enabled) {
    return ForEachItem(window, command, [&](Fl_Menu_Item& item, int) {
        if (enabled)
            item.flags &= ~FL_MENU_INACTIVE;
        else
            item.flags |= FL_MENU_INACTIVE;
    });
}

bool PlIsMenuItemEnabled(PlWindow window, uint32_t command) {
    bool enabled = false;
    ForEachItem(window, command, [&](Fl_Menu_Item& item, int index) {
        if (index == 0) enabled = (item.flags & FL_MENU_INACTIVE) == 0;
    });
    return enabled;
}

int PlSetMenuItemText(PlWindow window, uint32_t command, const char* text) {
    PlMainWindow* m = PlMainOf(window);
    if (!m || !m->m_menus || !text) return 0;
    std::string label = text;
    const size_t tab = label.find('\t');
    if (tab != std::string::npos) {
        const bool shortcut = ShortcutFromText(label.substr(tab + 1)) != 0;
        label.erase(tab);
        if (shortcut) label += "   ";
    }
    m->m_menus->labels.push_back(label);
    const char* stored = m->m_menus->labels.back().c_str();
    return ForEachItem(window, command, [&](Fl_Menu_Item& item, int) { item.text = stored; });
}

int PlMenuBarHeight(PlWindow window) {
    PlMainWindow* m = PlMainOf(window);
    return m ? m->TopBand() : 0;
}

const char* PlMenuGetError() { return g_error.get(); }
