/*
 * Keeps menus as trees of TMenuItem, each TMenu owning an ownerless root item whose sub-items are
 * the menu's entries, and turns key messages into item clicks. Every change to an item goes
 * through MenuChanged, which tells the backend which shown list to refresh and then raises the
 * owning menu's OnChange. Items and menus register in live sets from construction until
 * destruction, so code that runs user handlers can check afterwards whether an object was freed
 * meanwhile. The first construction of any item or menu installs hooks into the forms, which route
 * popups, shortcuts, Alt accelerators and menu bar height back here.
 */
#include "framework/menus.h"

#include <algorithm>
#include <unordered_set>

#include "framework/forms.h"
#include "framework/image_list.h"
#include "framework/menu_backend.h"
#include "framework/sysutils.h"
#include "framework/system_metrics.h"
#include "framework/window_backend.h"

using lumora_detail::IsLiveControl;

namespace {

// Registry of items constructed and not yet destroyed; IsLiveItem consults it after calls that may
// free items. As a function-local static it exists before its first use.
std::unordered_set<const TMenuItem*>& LiveItems() {
    static std::unordered_set<const TMenuItem*> s;
    return s;
}

std::unordered_set<const TMenu*>& LiveMenus() {
    static std::unordered_set<const TMenu*> s;
    return s;
}

// ---- Shortcut texts --------------------------------------------------------------------------

struct KeyName {
    Word Key;
    const char* Name;
};

// Names for the keys KeyText cannot build from a code range; searched linearly.
const KeyName kKeyNames[] = {
    {VK_BACK, "BkSp"},       {VK_TAB, "Tab"},         {VK_ESCAPE, "Esc"},      {VK_RETURN, "Enter"},
    {VK_SPACE, "Space"},     {VK_PRIOR, "PgUp"},      {VK_NEXT, "PgDn"},       {VK_END, "End"},
    {VK_HOME, "Home"},       {VK_LEFT, "Left"},       {VK_UP, "Up"},           {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"},       {VK_INSERT, "Ins"},      {VK_DELETE, "Del"},      {VK_PAUSE, "Pause"},
    {VK_MULTIPLY, "Num *"},  {VK_ADD, "Num +"},       {VK_SUBTRACT, "Num -"},  {VK_DECIMAL, "Num ."},
    {VK_DIVIDE, "Num /"},    {VK_OEM_1, ";"},         {VK_OEM_PLUS, "="},      {VK_OEM_COMMA, ","},
    {VK_OEM_MINUS, "-"},     {VK_OEM_PERIOD, "."},    {VK_OEM_2, "/"},         {VK_OEM_3, "`"},
    {VK_OEM_4, "["},         {VK_OEM_5, "\\"},        {VK_OEM_6, "]"},         {VK_OEM_7, "'"},
};

// Digit and letter codes are turned straight into their character; F keys and numpad keys are
// numbered from the first of their range, e.g. VK_F1 + 4 gives "F5". Unnamed keys give an empty
// string, which callers treat as having no text.
std::string KeyText(Word key) {
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, char(key));
    if (key >= VK_F1 && key <= VK_F24) return "F" + std::to_string(key - VK_F1 + 1);
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return "Num " + std::to_string(key - VK_NUMPAD0);
    for (const KeyName& k : kKeyNames)
        if (k.Key == key) return k.Name;
    return {};
}

// ---- Hooks into forms ------------------------------------------------------------------------

bool PopupShortCut(TCustomForm* Form, TMessage& Message) {
    // Walks from the focused control up through its parents, and the first live popup menu that
    // handles the message wins. Nothing happens when focus lies outside Form.
    TWinControl* focus = GetFocus();
    if (!focus || GetParentForm(focus) != Form) return false;
    for (TControl* c = focus; c; c = c->GetParent()) {
        TPopupMenu* p = c->GetPopupMenu();
        if (p && lumora_menus::IsLiveMenu(p) && p->IsShortCut(Message)) return true;
    }
    return false;
}

// Registered as a form shortcut handler: popup menus along the focus chain get the key before the
// form's main menu.
bool MenuShortCut(TCustomForm* Form, TMessage& Message) {
    if (PopupShortCut(Form, Message)) return true;
    TMainMenu* menu = Form->GetMenu();
    return menu && lumora_menus::IsLiveMenu(menu) && menu->IsShortCut(Message);
}

// Alt and a letter or digit opens the top item of the form's menu bar with that accelerator.
bool MenuAccelerator(TCustomForm* Form, TMessage& Message) {
    // Only the exact Alt state counts, so Shift+Alt+F is rejected. The first visible, enabled top
    // item whose caption hotkey matches wins: one with sub-items opens its drop-down, and the
    // backend's answer is returned; a leaf is clicked.
    TMainMenu* menu = Form->GetMenu();
    if (!menu || !lumora_menus::IsLiveMenu(menu)) return false;
    Word key = Word(Message.WParam);
    if (!((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) return false;
    if (KeyDataToShiftState(Message.LParam) != TShiftState{ssAlt}) return false;
    TMenuItem* root = menu->GetItems();
    for (int i = 0; i < root->GetCount(); ++i) {
        TMenuItem* item = root->GetItem(i);
        if (!item->GetVisible() || !item->GetEnabled() || !IsAccel(key, item->GetCaption())) continue;
        if (item->GetCount() > 0) return lumora_menus::OpenMenuBarItem(Form, item);
        item->Click();
        return true;
    }
    return false;
}

// Runs from every TMenuItem and TMenu constructor. The flag installs the hooks once, so
// MenuShortCut is never added as a shortcut handler twice.
void EnsureMenuHooks() {
    static bool done = false;
    if (done) return;
    done = true;
    // Returns false, leaving the popup unhandled, for a freed menu or one with AutoPopup off.
    // Records Control as the popup component before showing.
    TPopupMenuHooks::Popup = [](TPopupMenu* Menu, TControl* Control, TPoint ScreenPos) {
        if (!lumora_menus::IsLiveMenu(Menu) || !Menu->GetAutoPopup()) return false;
        Menu->SetPopupComponent(Control);
        Menu->Popup(ScreenPos.X, ScreenPos.Y);
        return true;
    };
    TCustomForm::MenuChangedHook = [](TCustomForm* Form, TMainMenu*) { lumora_menus::FormMenuChanged(Form); };
    // The classic height, or more where the system's menu font is taller: a bar too low for its
    // items would show none of them.
    TCustomForm::MenuBarHeightHook = [](TCustomForm* Form) -> Integer {
        TMainMenu* menu = Form->GetMenu();
        if (!menu || !lumora_menus::IsLiveMenu(menu) || !menu->HasVisibleItems()) return 0;
        // For example, a classic height of 20 and items needing 24 give 24; when the backend
        // cannot tell it returns 0 and 20 is used.
        return std::max(GetSystemMetrics(SM_CYMENU), lumora_menus::MenuBarItemsHeight(menu));
    };
    TCustomForm::MenuAcceleratorHook = MenuAccelerator;
    TCustomForm::AddShortCutHandler(MenuShortCut);
}

}  // namespace

namespace lumora_menus {

// Null is never live.
bool IsLiveItem(const TMenuItem* Item) { return Item && LiveItems().count(Item) > 0; }
bool IsLiveMenu(const TMenu* Menu) { return Menu && LiveMenus().count(Menu) > 0; }

}  // namespace lumora_menus

// ---- Shortcuts -------------------------------------------------------------------------------

std::string ShortCutToText(TShortCut ShortCut) {
    // The low byte holds the key and the upper bits hold the modifiers, which are written in the
    // fixed order Shift, Ctrl, Alt: Ctrl with S gives "Ctrl+S". A key with no name gives an empty
    // string, even when modifiers are set.
    std::string name = KeyText(Word(ShortCut & 0xFF));
    if (name.empty()) return {};
    std::string s;
    if (ShortCut & scShift) s += "Shift+";
    if (ShortCut & scCtrl) s += "Ctrl+";
    if (ShortCut & scAlt) s += "Alt+";
    return s + name;
}

// Strips modifier prefixes, case-insensitively and in any order, until none is left; a prefix is
// taken only when text remains after it. For example, "ctrl+Shift+f5" leaves "f5" with Ctrl and
// Shift set, which matches KeyText's "F5". "Shift+" alone keeps its whole text and parses to
// scNone.
TShortCut TextToShortCut(const std::string& Text) {
    std::string rest = Text;
    TShortCut mods = 0;
    for (bool found = true; found;) {
        found = false;
        for (auto [prefix, bit] : {std::pair<const char*, TShortCut>{"Shift+", scShift}, {"Ctrl+", scCtrl}, {"Alt+", scAlt}}) {
            size_t n = std::char_traits<char>::length(prefix);
            if (rest.size() > n && SameText(rest.substr(0, n), prefix)) {
                mods |= bit;
                rest = rest.substr(n);
                found = true;
            }
        }
    }
    // Scanning every code through KeyText also parses names built from ranges, such as letters and
    // F keys; the lowest code with a matching name wins.
    for (int key = 0x08; key <= 0xFF; ++key) {
        std::string name = KeyText(Word(key));
        if (!name.empty() && SameText(name, rest)) return TShortCut(mods | key);
    }
    // The keys the names above shorten, written out in full ("Escape" is Esc).
    static const KeyName fullNames[] = {{VK_ESCAPE, "Escape"}, {VK_BACK, "Backspace"}, {VK_INSERT, "Insert"},
                                        {VK_DELETE, "Delete"}, {VK_PRIOR, "PageUp"},   {VK_NEXT, "PageDown"}};
    for (const KeyName& k : fullNames)
        if (SameText(k.Name, rest)) return TShortCut(mods | k.Key);
    return scNone;
}

TShortCut ShortCutFromMessage(const TMessage& Message) {
    return ShortCut(Word(Message.WParam), KeyDataToShiftState(Message.LParam));
}

// A doubled "&&" becomes one "&" and a lone "&" is dropped: "&Save && Exit" gives "Save & Exit",
// and a trailing "&" vanishes.
std::string StripHotkey(const std::string& Text) {
    std::string s;
    s.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '&') {
            if (i + 1 < Text.size() && Text[i + 1] == '&') {
                s += '&';
                ++i;
            }
            continue;
        }
        s += Text[i];
    }
    return s;
}

// Returns the uppercased character after the first single "&", skipping doubled ones: "Save &&
// E&xit" gives 'X'. Gives 0 when there is none, including when the only "&" is the last character.
Char GetHotkey(const std::string& Text) {
    for (size_t i = 0; i + 1 < Text.size(); ++i) {
        if (Text[i] != '&') continue;
        if (Text[i + 1] == '&') {
            ++i;
            continue;
        }
        return Char(static_cast<unsigned char>(AsciiUpper(Text[i + 1])));
    }
    return 0;
}

// The key's low byte is uppercased and compared with the caption's hotkey; a caption with no
// hotkey never matches.
bool IsAccel(Word VK, const std::string& Str) {
    Char hot = GetHotkey(Str);
    return hot != 0 && hot == Char(static_cast<unsigned char>(AsciiUpper(char(VK & 0xFF))));
}

// ---- TMenuActionLink -------------------------------------------------------------------------

TMenuActionLink::TMenuActionLink(TMenuItem* AClient) : TActionLink(AClient), FClient(AClient) {}

// A property counts as linked only while the item's value still equals the action's, so a value
// changed on the item itself stops following the action. The same holds for the checks below.
bool TMenuActionLink::IsCaptionLinked() { return TActionLink::IsCaptionLinked() && FClient->GetCaption() == CustomAction()->GetCaption(); }
bool TMenuActionLink::IsCheckedLinked() { return TActionLink::IsCheckedLinked() && FClient->GetChecked() == CustomAction()->GetChecked(); }
bool TMenuActionLink::IsEnabledLinked() { return TActionLink::IsEnabledLinked() && FClient->GetEnabled() == CustomAction()->GetEnabled(); }
// The group index is linked only for radio items.
bool TMenuActionLink::IsGroupIndexLinked() {
    return FClient->GetRadioItem() && TActionLink::IsGroupIndexLinked() && FClient->GetGroupIndex() == CustomAction()->GetGroupIndex();
}
bool TMenuActionLink::IsHelpContextLinked() {
    return TActionLink::IsHelpContextLinked() && FClient->GetHelpContext() == CustomAction()->GetHelpContext();
}
bool TMenuActionLink::IsHintLinked() { return TActionLink::IsHintLinked() && FClient->GetHint() == CustomAction()->GetHint(); }
bool TMenuActionLink::IsImageIndexLinked() {
    return TActionLink::IsImageIndexLinked() && FClient->GetImageIndex() == CustomAction()->GetImageIndex();
}
bool TMenuActionLink::IsShortCutLinked() { return TActionLink::IsShortCutLinked() && FClient->GetShortCut() == CustomAction()->GetShortCut(); }
bool TMenuActionLink::IsVisibleLinked() { return TActionLink::IsVisibleLinked() && FClient->GetVisible() == CustomAction()->GetVisible(); }

// Unlike the setters below, the value is pushed whenever an action is set, with no linked check.
void TMenuActionLink::SetAutoCheck(bool Value) {
    if (CustomAction()) FClient->SetAutoCheck(Value);
}
// Each setter forwards to the item only while the matching Is*Linked check holds.
void TMenuActionLink::SetCaption(const std::string& Value) {
    if (IsCaptionLinked()) FClient->SetCaption(Value);
}
void TMenuActionLink::SetChecked(bool Value) {
    if (IsCheckedLinked()) FClient->SetChecked(Value);
}
void TMenuActionLink::SetEnabled(bool Value) {
    if (IsEnabledLinked()) FClient->SetEnabled(Value);
}
void TMenuActionLink::SetGroupIndex(Integer Value) {
    if (IsGroupIndexLinked()) FClient->SetGroupIndex(Value);
}
void TMenuActionLink::SetHelpContext(Integer Value) {
    if (IsHelpContextLinked()) FClient->SetHelpContext(Value);
}
void TMenuActionLink::SetHint(const std::string& Value) {
    if (IsHintLinked()) FClient->SetHint(Value);
}
void TMenuActionLink::SetImageIndex(Integer Value) {
    if (IsImageIndexLinked()) FClient->SetImageIndex(Value);
}
void TMenuActionLink::SetShortCut(TShortCut Value) {
    if (IsShortCutLinked()) FClient->SetShortCut(Value);
}
void TMenuActionLink::SetVisible(bool Value) {
    if (IsVisibleLinked()) FClient->SetVisible(Value);
}

// ---- TMenuItem -------------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {
    // The hooks are installed before the item joins the live set.
    EnsureMenuHooks();
    LiveItems().insert(this);
}

// After BeforeDestruction the item is already out of the live set, so the backend hears of its
// destruction only once.
TMenuItem::~TMenuItem() {
    if (LiveItems().count(this)) {
        // Destroyed with a bare delete.
        LiveItems().erase(this);
        lumora_menus::ItemDestroyed(this);
    }
    delete FActionLink;
}

// Detaches from the parent first, refreshing the parent only if it is still live. Then frees the
// sub-items last to first. Leaving the live set and telling the backend here keeps the destructor
// from doing so again.
void TMenuItem::BeforeDestruction() {
    if (FParent) {
        TMenuItem* parent = FParent;
        auto it = std::find(parent->FItems.begin(), parent->FItems.end(), this);
        if (it != parent->FItems.end()) parent->FItems.erase(it);
        FParent = nullptr;
        if (LiveItems().count(parent)) parent->MenuChanged(true);
    }
    while (!FItems.empty()) {
        TMenuItem* child = FItems.back();
        FItems.pop_back();
        // With FParent cleared, the child's own BeforeDestruction neither searches this list nor
        // refreshes this item.
        child->FParent = nullptr;
        child->Free();
    }
    LiveItems().erase(this);
    lumora_menus::ItemDestroyed(this);
    TComponent::BeforeDestruction();
}

void TMenuItem::SetCaption(const std::string& Value) {
    if (FCaption == Value) return;
    FCaption = Value;
    MenuChanged(false);
}

void TMenuItem::SetChecked(bool Value) {
    if (FChecked == Value) return;
    FChecked = Value;
    // Checking a radio item unchecks the others in its group; the nested SetChecked(false) calls
    // do not recurse further.
    if (Value && FRadioItem) TurnSiblingsOff();
    MenuChanged(false);
}

// Only direct siblings that are radio items with the same GroupIndex are affected; each one that
// changes raises its own MenuChanged.
void TMenuItem::TurnSiblingsOff() {
    if (!FParent) return;
    for (TMenuItem* item : FParent->FItems)
        if (item != this && item->FRadioItem && item->FGroupIndex == FGroupIndex) item->SetChecked(false);
}

void TMenuItem::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    FEnabled = Value;
    MenuChanged(false);
}

void TMenuItem::SetVisible(bool Value) {
    if (FVisible == Value) return;
    FVisible = Value;
    MenuChanged(false);
}

// At most one sibling stays default. The old default is cleared without its own notification;
// MenuChanged refreshes the parent's list, which shows both items.
void TMenuItem::SetDefault(bool Value) {
    if (FDefault == Value) return;
    if (Value && FParent)
        for (TMenuItem* item : FParent->FItems)
            if (item != this && item->FDefault) {
                item->FDefault = false;
            }
    FDefault = Value;
    MenuChanged(false);
}

void TMenuItem::SetRadioItem(bool Value) {
    if (FRadioItem == Value) return;
    FRadioItem = Value;
    // A checked item that becomes a radio item, or that moves into a group below, unchecks the
    // group's other items, so it stays the checked one.
    if (FChecked && FRadioItem) TurnSiblingsOff();
    MenuChanged(false);
}

void TMenuItem::SetGroupIndex(Integer Value) {
    if (FGroupIndex == Value) return;
    FGroupIndex = Value;
    if (FChecked && FRadioItem) TurnSiblingsOff();
    MenuChanged(false);
}

void TMenuItem::SetAutoCheck(bool Value) { FAutoCheck = Value; }

void TMenuItem::SetShortCut(TShortCut Value) {
    if (FShortCut == Value) return;
    FShortCut = Value;
    MenuChanged(false);
}

void TMenuItem::SetHint(const std::string& Value) { FHint = Value; }

void TMenuItem::SetImageIndex(Integer Value) {
    if (FImageIndex == Value) return;
    FImageIndex = Value;
    MenuChanged(false);
}

TBasicAction* TMenuItem::GetAction() const { return FActionLink ? FActionLink->GetAction() : nullptr; }

// Null drops the link. Otherwise the link is created once and reused, and properties are copied
// with CheckDefaults set while the action is loading. FreeNotification lets Notification drop the
// link when the action is freed.
void TMenuItem::SetAction(TBasicAction* Value) {
    if (!Value) {
        delete FActionLink;
        FActionLink = nullptr;
        return;
    }
    if (!FActionLink) FActionLink = new TMenuActionLink(this);
    FActionLink->SetAction(Value);
    ActionChange(Value, Value->GetComponentState().Contains(csLoading));
    Value->FreeNotification(this);
}

// Anything other than a TCustomAction is ignored. With CheckDefaults, a property is copied only
// while the item holds its default value (empty caption, unchecked, enabled, help context 0, empty
// hint, image -1, scNone, visible), so a caption "Open" set on the item survives an action caption
// "Load". The group index is copied only for radio items.
void TMenuItem::ActionChange(TObject* Sender, bool CheckDefaults) {
    auto* a = dynamic_cast<TCustomAction*>(Sender);
    if (!a) return;
    if (!CheckDefaults || !FAutoCheck) SetAutoCheck(a->GetAutoCheck());
    if (!CheckDefaults || FCaption.empty()) SetCaption(a->GetCaption());
    if (!CheckDefaults || !FChecked) SetChecked(a->GetChecked());
    if (!CheckDefaults || FEnabled) SetEnabled(a->GetEnabled());
    if (!CheckDefaults || FHelpContext == 0) SetHelpContext(a->GetHelpContext());
    if (!CheckDefaults || FHint.empty()) SetHint(a->GetHint());
    if (FRadioItem && (!CheckDefaults || FGroupIndex == 0)) SetGroupIndex(a->GetGroupIndex());
    if (!CheckDefaults || FImageIndex == -1) SetImageIndex(a->GetImageIndex());
    if (!CheckDefaults || FShortCut == scNone) SetShortCut(a->GetShortCut());
    if (!CheckDefaults || FVisible) SetVisible(a->GetVisible());
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && FActionLink && AComponent == FActionLink->GetAction()) SetAction(nullptr);
}

TMenuItem* TMenuItem::GetItem(int Index) const {
    if (Index < 0 || Index >= GetCount()) throw EMenuError("Menu index out of range");
    return FItems[size_t(Index)];
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TMenuItem::Add(TMenuItem* Item) { Insert(GetCount(), Item); }

// A null item is ignored, and an item that already has a parent throws. Index may equal the count,
// which appends; Add relies on this.
void TMenuItem::Insert(int Index, TMenuItem* Item) {
    if (!Item) return;
    if (Item->FParent) throw EMenuError("Menu inserted twice");
    if (Index < 0 || Index > GetCount()) throw EMenuError("Menu index out of range");
    InsertAt(Index, Item);
}

// Performs no checks. A checked radio item inserted here unchecks its new siblings in the same
// group.
void TMenuItem::InsertAt(int Index, TMenuItem* Item) {
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
    if (Item->FChecked && Item->FRadioItem) Item->TurnSiblingsOff();
    MenuChanged(true);
}

// Detaches the item without freeing it.
void TMenuItem::Delete(int Index) {
    if (Index < 0 || Index >= GetCount()) throw EMenuError("Menu index out of range");
    TMenuItem* item = FItems[size_t(Index)];
    FItems.erase(FItems.begin() + Index);
    item->FParent = nullptr;
    MenuChanged(true);
}

void TMenuItem::Remove(TMenuItem* Item) {
    int i = IndexOf(Item);
    if (i < 0) throw EMenuError("Sub-menu is not in menu");
    Delete(i);
}

// Unlike Delete, this frees each sub-item, last to first, and refreshes once at the end.
void TMenuItem::Clear() {
    while (!FItems.empty()) {
        TMenuItem* item = FItems.back();
        FItems.pop_back();
        item->FParent = nullptr;
        item->Free();
    }
    MenuChanged(true);
}

// Compares captions without hotkey markers, so "&File" is found by "File". Only direct sub-items
// are searched, and the first match wins.
TMenuItem* TMenuItem::Find(const std::string& Caption) const {
    std::string want = StripHotkey(Caption);
    for (TMenuItem* item : FItems)
        if (SameText(StripHotkey(item->FCaption), want)) return item;
    return nullptr;
}

int TMenuItem::GetMenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }

// Does nothing without a parent. Out-of-range values are clamped: with 3 items, 10 becomes 2 and
// -5 becomes 0. Because the value is clamped to count - 1, inserting after the erase leaves the
// item exactly at that index.
void TMenuItem::SetMenuIndex(int Value) {
    if (!FParent) return;
    TMenuItem* parent = FParent;
    int count = parent->GetCount();
    Value = std::clamp(Value, 0, count - 1);
    int now = GetMenuIndex();
    if (now == Value) return;
    parent->FItems.erase(parent->FItems.begin() + now);
    parent->FItems.insert(parent->FItems.begin() + Value, this);
    parent->MenuChanged(true);
}

// This file sets FMenu only on the root that TMenu creates, so an item in a detached subtree gives
// null.
TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* item = this;
    while (item->FParent) item = item->FParent;
    return item->FMenu;
}

// A disabled item does nothing. AutoCheck toggles before the handler runs, so OnClick sees the new
// state. The action executes only when there is no OnClick.
void TMenuItem::Click() {
    if (!FEnabled) return;
    if (FAutoCheck) SetChecked(!FChecked);
    if (OnClick)
        OnClick(this);
    else if (FActionLink)
        FActionLink->Execute(this);
}

void TMenuItem::InitiateAction() {
    if (FActionLink) FActionLink->Update();
}

// Iterates over a copy because an action's Update may change the list, and skips items freed
// meanwhile. Only direct sub-items are updated.
void TMenuItem::InitiateActions() {
    std::vector<TMenuItem*> items = FItems;
    for (TMenuItem* item : items)
        if (LiveItems().count(item)) item->InitiateAction();
}

// The list that shows this item belongs to its parent, or to the item itself when it is a root.
// Rebuild also refreshes the item's own sub-item list. For a root this makes one backend call in
// either case.
void TMenuItem::MenuChanged(bool Rebuild) {
    TMenuItem* shownIn = FParent ? FParent : this;
    lumora_menus::ItemsChanged(shownIn);
    if (Rebuild && FParent) lumora_menus::ItemsChanged(this);
    if (TMenu* menu = GetParentMenu()) menu->MenuChanged(menu, this, Rebuild);
}

// ---- TMenu -----------------------------------------------------------------------------------

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner) {
    EnsureMenuHooks();
    LiveMenus().insert(this);
    // The root item has no owner; the menu frees it itself, and FMenu links it back to the menu.
    FItems = new TMenuItem(nullptr);
    FItems->FMenu = this;
}

TMenu::~TMenu() {
    if (LiveMenus().count(this)) {
        LiveMenus().erase(this);
        lumora_menus::MenuDestroyed(this);
    }
    // FItems is already null after BeforeDestruction, so the root is freed once.
    if (FItems) {
        FItems->FMenu = nullptr;
        FItems->Free();
    }
}

// The menu leaves the live set first, so IsShortCut and the hooks see it gone. Nulling FItems and
// clearing the root's FMenu before freeing it keeps the destructor from freeing it again and stops
// teardown from reaching this menu's OnChange.
void TMenu::BeforeDestruction() {
    LiveMenus().erase(this);
    lumora_menus::MenuDestroyed(this);
    TComponent::BeforeDestruction();
    // Forms showing the menu let it go.
    for (int i = 0; i < Screen->GetCustomFormCount(); ++i) {
        TCustomForm* f = Screen->GetCustomForm(i);
        if (static_cast<TMenu*>(f->GetMenu()) == this) f->SetMenu(nullptr);
    }
    TMenuItem* items = FItems;
    FItems = nullptr;
    items->FMenu = nullptr;
    items->Free();
}

// Moves the free notification to the new list, then asks the backend to refresh the root's list.
void TMenu::SetImages(TCustomImageList* Value) {
    if (FImages == Value) return;
    if (FImages) FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (FImages) FImages->FreeNotification(this);
    if (FItems) lumora_menus::ItemsChanged(FItems);
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages) SetImages(nullptr);
}

namespace {

// Searches depth first, checking an item before its sub-items, so a match under an earlier top
// item beats a later one. Items are searched whether or not they are visible or enabled.
TMenuItem* FindByShortCut(TMenuItem* Parent, TShortCut ShortCut) {
    for (int i = 0; i < Parent->GetCount(); ++i) {
        TMenuItem* item = Parent->GetItem(i);
        if (item->GetShortCut() == ShortCut) return item;
        if (TMenuItem* sub = FindByShortCut(item, ShortCut)) return sub;
    }
    return nullptr;
}

enum class ClickResult { Disabled, Clicked, ShortCutMoved };

// Recurses to the root first, so each ancestor runs InitiateActions on its sub-items and then
// Click, top down, before the item itself. A disabled or freed ancestor stops the chain with
// Disabled. Only the item at Level 0 checks whether its shortcut is still ShortCut.
ClickResult ClickDown(TMenuItem* Item, int Level, TShortCut ShortCut) {
    ClickResult r = ClickResult::Clicked;
    if (TMenuItem* parent = Item->GetParent()) r = ClickDown(parent, Level + 1, ShortCut);
    if (r != ClickResult::Clicked || !lumora_menus::IsLiveItem(Item)) return r == ClickResult::Clicked ? ClickResult::Disabled : r;
    if (!Item->GetEnabled()) return ClickResult::Disabled;
    bool moved = false;
    Application->Guard(Item, [&] {
        Item->InitiateActions();
        if (!lumora_menus::IsLiveItem(Item)) return;
        // The parents' OnClick (or the item's action) may have taken the shortcut elsewhere.
        if (Level == 0 && Item->GetShortCut() != ShortCut)
            moved = true;
        else
            Item->Click();
    });
    return moved ? ClickResult::ShortCutMoved : ClickResult::Clicked;
}

}  // namespace

TMenuItem* TMenu::FindItem(TShortCut ShortCut) const {
    if (!FItems || ShortCut == scNone) return nullptr;
    return FindByShortCut(FItems, ShortCut);
}

// Returns true whenever an item with the shortcut was found, even a disabled one, so the key
// counts as handled. When a parent's click moves the shortcut, the search repeats at most 8 times
// and stops once this menu is freed.
bool TMenu::IsShortCut(TMessage& Message) {
    TShortCut sc = ShortCutFromMessage(Message);
    if (sc == scNone) return false;
    TMenuItem* item = nullptr;
    // A parent's OnClick may move the shortcut to another item: look again then.
    for (int guard = 0; guard < 8; ++guard) {
        item = FindItem(sc);
        if (!item) return false;
        if (ClickDown(item, 0, sc) != ClickResult::ShortCutMoved) break;
        if (!lumora_menus::IsLiveMenu(this)) break;
    }
    return item != nullptr;
}

void TMenu::MenuChanged(TObject* Sender, TMenuItem* Source, bool Rebuild) {
    if (OnChange) OnChange(Sender, Source, Rebuild);
}

// ---- TMainMenu -------------------------------------------------------------------------------

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}

bool TMainMenu::HasVisibleItems() const {
    TMenuItem* root = GetItems();
    if (!root) return false;
    for (int i = 0; i < root->GetCount(); ++i)
        if (root->GetItem(i)->GetVisible()) return true;
    return false;
}

// Forms get CM_MENUCHANGED only when the bar's visibility flips, when the first top item is shown
// or the last one hidden, not on every caption change.
void TMainMenu::MenuChanged(TObject* Sender, TMenuItem* Source, bool Rebuild) {
    TMenu::MenuChanged(Sender, Source, Rebuild);
    bool visible = HasVisibleItems();
    if (visible == FHadVisibleItems) return;
    FHadVisibleItems = visible;
    // The bar appears or goes: the forms' client areas change.
    for (int i = 0; i < Screen->GetCustomFormCount(); ++i) {
        TCustomForm* f = Screen->GetCustomForm(i);
        if (f->GetMenu() == this) f->Perform(CM_MENUCHANGED);
    }
}

// ---- TPopupMenu ------------------------------------------------------------------------------

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

TPopupMenu::~TPopupMenu() = default;

// The free notification lets Notification clear the pointer when the component is freed.
void TPopupMenu::SetPopupComponent(TComponent* Value) {
    if (FPopupComponent == Value) return;
    if (FPopupComponent) FPopupComponent->RemoveFreeNotification(this);
    FPopupComponent = Value;
    if (FPopupComponent) FPopupComponent->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TMenu::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

void TPopupMenu::DoPopup(TObject* Sender) {
    if (OnPopup) OnPopup(Sender);
}

// OnPopup may free the menu, so liveness is checked before showing it; the backend call returns
// when the popup closes.
void TPopupMenu::Popup(Integer X, Integer Y) {
    FPopupPoint = {X, Y};
    DoPopup(this);
    if (!lumora_menus::IsLiveMenu(this)) return;
    lumora_menus::PopupMenu(this, {X, Y});
}
