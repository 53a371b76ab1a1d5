#include "platform/vcl/Menus.h"

#include <QShortcut>

namespace vcl {

TMainMenu::TMainMenu(TForm* form) : QObject(form), bar_(form->menuBar())
{
    // A desktop's global menu would take the bar out of the window and move every control up.
    bar_->setNativeMenuBar(false);
    // F10 opens the bar's first menu, as on the platform the program was made for; Qt leaves it
    // to the keyboard's Alt key alone, which a screen reader may keep for itself.
    connect(new QShortcut(QKeySequence(Qt::Key_F10), form), &QShortcut::activated, this, [this] {
        for (QAction* menu : bar_->actions()) {
            if (menu->isVisible() && menu->isEnabled()) {
                bar_->setActiveAction(menu);
                return;
            }
        }
    });
}

TMenuItem::TMenuItem(TMainMenu* bar, const QString& caption)
    : QObject(bar), menu_(bar->Bar()->addMenu(caption)), action_(menu_->menuAction())
{
    // A menu opens as a window of its own, which takes none of the form's font by itself.
    menu_->setFont(bar->Bar()->font());
}

TMenuItem::TMenuItem(TMenuItem* menu, const QString& caption, const QKeySequence& shortCut)
    : QObject(menu), action_(menu->Menu()->addAction(caption))
{
    action_->setShortcut(shortCut);
    connect(action_, &QAction::triggered, this, [this] { Fire(OnClick); });
}

void TMenuItem::SetChecked(bool checked)
{
    // A mark shows only on an item that can carry one.
    if (checked)
        action_->setCheckable(true);
    action_->setChecked(checked);
}

} // namespace vcl
