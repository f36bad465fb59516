// One registry of the editor's commands, keyed by command number: each
// command's text, prompt, tooltip, shortcuts, picture and enabling rule live
// here, and the menus, the toolbar and the pop-ups are built from it.
#pragma once

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <functional>
#include <map>

namespace velmora {

class ActionRegistry : public QObject {
    Q_OBJECT
public:
    explicit ActionRegistry(QObject* parent = nullptr);

    struct Command {
        int id = 0;
        QString text;    // menu text with its mnemonic and, after a tab, the shortcut
        QString prompt;  // the status-bar prompt
        QString tooltip; // the toolbar tooltip
        QList<QKeySequence> shortcuts;
        QIcon icon;
    };

    // Adds the command (objectName "a" + id); triggering it runs handler.
    QAction* add(const Command& command, std::function<void()> handler,
                 std::function<bool()> enabled = {});
    QAction* action(int id) const;
    // Runs the enabling rules of every command.
    void updateStates();
    // Triggers the command if it is enabled; false when it is not.
    bool trigger(int id);

private:
    std::map<int, QAction*> actions_;
    std::map<int, std::function<bool()>> rules_;
};

} // namespace velmora
