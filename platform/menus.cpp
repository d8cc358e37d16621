/*
 * Turns a flat table into nested Qt menus and later reaches the items by command id. Each action
 * carries its id and its check state as properties, and the accessors find it again through
 * findItem. Clicks and accelerator keys both end in the window's command(), with a different code
 * for each.
 */
#include "platform/menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace {

// Searches the whole menu tree, and the first match wins if an id occurs twice. Id 0 finds
// nothing, because actions without the property, such as separators, also read as 0.
QAction* findItem(PlatformWindow* window, int id)
{
    if (!window || !window->menuBar())
        return nullptr;
    for (QAction* action : window->menuBar()->findChildren<QAction*>())
        if (action->property("velmoraId").toInt() == id && id != 0)
            return action;
    return nullptr;
}

// The check mark is the program's to set: a triggered item keeps its state
// until the program changes it.
void showCheck(QAction* action, bool checked)
{
    action->setCheckable(checked);
    action->setChecked(checked);
    // Qt's own checked flag flips on a click, so the program's state is kept separately.
    action->setProperty("velmoraChecked", checked);
}

} // namespace

void attachMenu(PlatformWindow* window, const std::vector<MenuLine>& table)
{
    auto* bar = new QMenuBar(window);
    // The innermost open submenu is at the back: the rows popup A, popup B, end, item C put C into
    // A.
    std::vector<QMenu*> open;
    for (const MenuLine& menuItem : table) {
        switch (menuItem.entry) {
        case MenuEntry::popup: {
            QMenu* menu = open.empty() ? bar->addMenu(QString::fromUtf8(menuItem.text))
                                       : open.back()->addMenu(QString::fromUtf8(menuItem.text));
            menu->menuAction()->setEnabled(!(menuItem.state & miGrey));
            open.push_back(menu);
            break;
        }
        case MenuEntry::end:
            if (!open.empty())
                open.pop_back();
            break;
        case MenuEntry::separator:
            if (!open.empty())
                open.back()->addSeparator();
            break;
        case MenuEntry::item: {
            if (open.empty())
                break;
            QString text = QString::fromUtf8(menuItem.text);
            // Text after the tab is only displayed by Qt; installMenuAccelerators makes the key
            // work.
            if (menuItem.keyHint)
                text += '\t' + QString::fromUtf8(menuItem.keyHint);
            QAction* action = open.back()->addAction(text);
            action->setProperty("velmoraId", menuItem.id);
            action->setEnabled(!(menuItem.state & miGrey));
            showCheck(action, menuItem.state & miChecked);
            const int id = menuItem.id;
            QObject::connect(action, &QAction::triggered, window, [window, action, id] {
                // Qt has already toggled a checkable item here, so the stored state is put back
                // before the handler can look at it.
                showCheck(action, action->property("velmoraChecked").toBool());
                window->command(id, 0);
            });
            break;
        }
        }
    }
    window->setMenuBar(bar);
}

QAction* menuItem(PlatformWindow* window, int id)
{
    return findItem(window, id);
}

std::string menuItemText(PlatformWindow* window, int id)
{
    QAction* action = findItem(window, id);
    return action ? action->text().toStdString() : std::string();
}

void checkMenuItem(PlatformWindow* window, int id, bool checked)
{
    if (QAction* action = findItem(window, id))
        showCheck(action, checked);
}

bool menuItemChecked(PlatformWindow* window, int id)
{
    QAction* action = findItem(window, id);
    return action && action->property("velmoraChecked").toBool();
}

void enableMenuItem(PlatformWindow* window, int id, bool enabled)
{
    if (QAction* action = findItem(window, id))
        action->setEnabled(enabled);
}

bool menuItemEnabled(PlatformWindow* window, int id)
{
    QAction* action = findItem(window, id);
    if (!action || !action->isEnabled())
        return false;
    // Greying a submenu leaves its items' own flags unchanged, so every menu up the parent chain
    // has to be asked.
    for (QObject* holder = action->parent(); holder; holder = holder->parent())
        if (auto* menu = qobject_cast<QMenu*>(holder); menu && !menu->menuAction()->isEnabled())
            return false;
    return true;
}

void enableMenuPopupOf(PlatformWindow* window, int id, bool enabled)
{
    // The action's parent is the innermost submenu; outer ones stay as they are.
    if (QAction* action = findItem(window, id))
        if (auto* menu = qobject_cast<QMenu*>(action->parent()))
            menu->menuAction()->setEnabled(enabled);
}

void installMenuAccelerators(PlatformWindow* window, const std::vector<MenuLine>& table)
{
    for (const MenuLine& line : table) {
        if (line.entry != MenuEntry::item || !line.keyHint)
            continue;
        auto* shortcut = new QShortcut(QKeySequence(QString::fromUtf8(line.keyHint)), window);
        shortcut->setContext(Qt::ApplicationShortcut);
        const int id = line.id;
        QObject::connect(shortcut, &QShortcut::activated, window, [window, id] {
            // Only an existing grey item blocks the key; an id without a menu item still sends its
            // command.
            if (findItem(window, id) && !menuItemEnabled(window, id))
                return;
            window->command(id, kAccelerator);
        });
    }
}
