/*
 * Creates the program's actions from command descriptions and finds them again by number. add
 * stores each action and, if given, a rule that says when it is available; updateStates applies
 * the rules to the actions, and trigger runs a command by number.
 */
#include "velmora/ui/action_registry.h"

namespace velmora {

ActionRegistry::ActionRegistry(QObject* parent) : QObject(parent) {}

QAction* ActionRegistry::add(const Command& command, std::function<void()> handler,
                             std::function<bool()> enabled) {
    // The registry is the parent, so Qt deletes the actions along with it.
    auto* a = new QAction(command.icon, command.text, this);
    a->setObjectName(QStringLiteral("a%1").arg(command.id));
    a->setData(command.id);
    a->setStatusTip(command.prompt);
    // The toolbar shows the short name under the picture, without the
    // mnemonic and the shortcut.
    const QString shortName = command.tooltip.isEmpty()
                                  ? QString(command.text).remove('&').section('\t', 0, 0)
                                  : command.tooltip;
    // A text of "&Open\tCtrl+O" without a tooltip gives "Open".
    a->setToolTip(shortName);
    a->setIconText(shortName);
    if (!command.shortcuts.isEmpty()) {
        a->setShortcuts(command.shortcuts);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    // The handler must not be empty, since calling an empty std::function throws.
    connect(a, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    actions_[command.id] = a;
    if (enabled) {
        rules_[command.id] = std::move(enabled);
    }
    return a;
}

QAction* ActionRegistry::action(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void ActionRegistry::updateStates() {
    for (auto& [id, rule] : rules_) {
        // add stores the action before its rule, so every id with a rule has an action here.
        actions_[id]->setEnabled(rule());
    }
}

bool ActionRegistry::trigger(int id) {
    QAction* a = action(id);
    if (!a) {
        return false;
    }
    auto it = rules_.find(id);
    // The rule is asked again because the action's enabled state dates from the last updateStates.
    if (it != rules_.end() && !it->second()) {
        return false;
    }
    a->trigger();
    return true;
}

} // namespace velmora
