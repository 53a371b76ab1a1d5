// A window's menu bar with its menus and their items. An "&" in a caption marks the access key:
// Alt with it opens a menu on the bar, the key alone picks an item in an open menu.
#pragma once

#include "platform/vcl/Forms.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace vcl {

class TMainMenu : public QObject {
public:
    // Becomes the form's menu bar, above its client area.
    explicit TMainMenu(TForm* form);
    QMenuBar* Bar() const { return bar_; }

private:
    QMenuBar* bar_;
};

class TMenuItem : public QObject {
public:
    // A menu on the bar.
    TMenuItem(TMainMenu* bar, const QString& caption);
    // An item of a menu. Its shortcut works wherever the focus is in the form and is shown
    // beside the caption.
    TMenuItem(TMenuItem* menu, const QString& caption, const QKeySequence& shortCut = {});

    QString Caption() const { return action_->text(); }
    QKeySequence ShortCut() const { return action_->shortcut(); }
    bool Enabled() const { return action_->isEnabled(); }
    void SetEnabled(bool enabled) { action_->setEnabled(enabled); }
    // A check mark beside the caption; with AutoCheck a click turns it over before OnClick runs.
    bool Checked() const { return action_->isChecked(); }
    void SetChecked(bool checked);
    void SetAutoCheck(bool autoCheck) { action_->setCheckable(autoCheck); }
    // The menu this item opens, or null for an item that runs a command.
    QMenu* Menu() const { return menu_; }
    QAction* Action() const { return action_; }

    TNotifyEvent OnClick;

private:
    QMenu* menu_ = nullptr;
    QAction* action_;
};

} // namespace vcl
