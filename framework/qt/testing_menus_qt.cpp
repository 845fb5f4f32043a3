// The test toolkit's part for menus: what the open menus and menu bars show, and input to them
// made as Qt makes it.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include "framework/menus.h"
#include "framework/sysutils.h"
#include "framework/testing/ui_test.h"
#include "framework/qt/menus_qt.h"
#include "framework/qt/window_qt.h"

namespace {

// The innermost open menu is the active popup; when no popup is open, or the popup is not a QMenu,
// the result is null.
QMenu* InnermostMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

uitest::TShownMenuItem Describe(QAction* a) {
    uitest::TShownMenuItem s;
    s.Separator = a->isSeparator();
    QString text = a->text();
    // The shortcut follows a tab in the action text: "Open\tCtrl+O" gives the Caption "Open" and
    // the ShortCut "Ctrl+O"; text without a tab has no shortcut.
    int tab = text.indexOf('\t');
    s.Caption = (tab < 0 ? text : text.left(tab)).toStdString();
    if (tab >= 0) s.ShortCut = text.mid(tab + 1).toStdString();
    s.Enabled = a->isEnabled();
    s.Checked = a->isChecked();
    // An item is reported as Radio only when it is both checked and in an action group, so an
    // unchecked radio item reports as a plain item.
    s.Radio = a->isChecked() && a->actionGroup() != nullptr;
    // A bold font is what marks the default item.
    s.Default = a->font().bold();
    s.SubMenu = a->menu() != nullptr;
    return s;
}

std::vector<uitest::TShownMenuItem> DescribeAll(QWidget* w) {
    std::vector<uitest::TShownMenuItem> v;
    // Hidden actions are left out, so the list matches what the user sees.
    if (!w) return v;
    for (QAction* a : w->actions())
        if (a->isVisible()) v.push_back(Describe(a));
    return v;
}

QAction* FindAction(QWidget* w, const std::string& Caption) {
    if (!w) return nullptr;
    for (QAction* a : w->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        // Both sides pass through StripHotkey and Trim before they are compared, and the first
        // visible match wins.
        if (Trim(StripHotkey(Describe(a).Caption)) == Trim(StripHotkey(Caption))) return a;
    }
    return nullptr;
}

void ClickAt(QWidget* w, QPoint p) {
    // A handler may delete the widget; the guard then stops the later events from being sent to
    // it.
    QPointer<QWidget> guard = w;
    QPointF local(p), global(w->mapToGlobal(p));
    // A move comes before the press, so the pointer is over the point first, as with real input.
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    if (!guard) return;
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    if (!guard) return;
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

}  // namespace

namespace uitest {

void WhenMenuOpens(std::function<void()> Action) {
    Start();
    // An empty action removes the hook.
    if (!Action) {
        lumora_qt::SetMenuOpenHook(nullptr);
        return;
    }
    // The hook runs the action while the menu is open, then closes every open popup, so the menu
    // does not stay open after the action.
    lumora_qt::SetMenuOpenHook([Action] {
        Action();
        CloseMenus();
    });
}

bool MenuOpen() { return InnermostMenu() != nullptr; }

std::vector<TShownMenuItem> OpenMenuItems() { return DescribeAll(InnermostMenu()); }

void ChooseMenuItem(const std::string& Caption) {
    QMenu* menu = InnermostMenu();
    if (!menu) throw EInvalidOperation("No menu is open");
    QAction* a = FindAction(menu, Caption);
    if (!a) throw EInvalidOperation("The open menu has no item " + Caption);
    // The click lands at the centre of the item's rectangle; a disabled item that matches the
    // caption is still clicked.
    ClickAt(menu, menu->actionGeometry(a).center());
    ProcessEvents();
}

void MenuKey(Word Key, TShiftState Shift) {
    QMenu* menu = InnermostMenu();
    if (!menu) throw EInvalidOperation("No menu is open");
    Qt::KeyboardModifiers mods;
    if (Shift.Contains(ssShift)) mods |= Qt::ShiftModifier;
    if (Shift.Contains(ssCtrl)) mods |= Qt::ControlModifier;
    if (Shift.Contains(ssAlt)) mods |= Qt::AltModifier;
    QString text;
    // Letters give lower-case text: the key 'A' (65) gives "a" (97); keys not listed here are sent
    // with empty text.
    if (Key >= 'A' && Key <= 'Z') text = QString(QChar(Key + 32));
    else if (Key >= '0' && Key <= '9') text = QString(QChar(Key));
    else if (Key == VK_RETURN) text = "\r";
    else if (Key == VK_ESCAPE) text = QString(QChar(27));
    // The release is sent only if the menu survived the press.
    QPointer<QMenu> guard = menu;
    QKeyEvent press(QEvent::KeyPress, lumora_qt::QtKeyOf(Key), mods, text);
    QApplication::sendEvent(menu, &press);
    if (guard) {
        QKeyEvent release(QEvent::KeyRelease, lumora_qt::QtKeyOf(Key), mods, text);
        QApplication::sendEvent(menu, &release);
    }
    ProcessEvents();
}

void CloseMenus() {
    // The limit of 16 ends the loop if closing a popup leaves it active or opens another.
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* w = QApplication::activePopupWidget();
        if (!w) break;
        w->close();
    }
}

std::vector<TShownMenuItem> MenuBarItems(TCustomForm* Form) {
    QMenuBar* bar = lumora_qt::MenuBarOf(Form);
    // A bar that is missing or hidden reports no items.
    if (!bar || !bar->isVisible()) return {};
    return DescribeAll(bar);
}

TRect MenuBarItemRect(TCustomForm* Form, const std::string& Caption) {
    QMenuBar* bar = lumora_qt::MenuBarOf(Form);
    QAction* a = bar && bar->isVisible() ? FindAction(bar, Caption) : nullptr;
    if (!a) return {};
    const QRect r = bar->actionGeometry(a);
    // An item the bar has no room for is behind its extension button.
    if (!r.isValid() || !bar->rect().contains(r)) return {};
    // The rectangle is returned in screen coordinates; an empty TRect means the item was not found
    // or is not shown.
    const QPoint at = bar->mapToGlobal(r.topLeft());
    return {at.x(), at.y(), at.x() + r.width(), at.y() + r.height()};
}

void ClickMenuBar(TCustomForm* Form, const std::string& Caption) {
    Start();
    QMenuBar* bar = lumora_qt::MenuBarOf(Form);
    if (!bar || !bar->isVisible()) throw EInvalidOperation("The form shows no menu bar");
    QAction* a = FindAction(bar, Caption);
    if (!a) throw EInvalidOperation("The menu bar has no item " + Caption);
    // Clicking a bar item lets Qt's own handling open its menu.
    ClickAt(bar, bar->actionGeometry(a).center());
    ProcessEvents();
}

}  // namespace uitest
