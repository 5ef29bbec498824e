/*
 * Builds the menus from the list AppCommands makes, and throws them all away to build again
 * whenever a setting, shortcut, note, pane or updater signal says that items may differ; no item
 * is updated in place. Items with the action role run their own trigger, the rest go to runRole(),
 * which quits or hands an edit command to the focused text input. The application-wide filter lets
 * such an input keep its editing keys ahead of the menu shortcuts.
 */
#include "MainMenuBar.h"

#include "chrome/TextInput.h"
#include "keys/ShortcutStore.h"
#include "platform/Settings.h"
#include "platform/Updater.h"
#include "shell/MainWindowController.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tessaly {

namespace {

bool isMenuSetting(const QString &key)
{
    static const QStringList keys{QStringLiteral("shortcutGeneration"), QStringLiteral("showRenderedPane"),
                                  QStringLiteral("showTextPane"), QStringLiteral("renderedFontSize"),
                                  QStringLiteral("editorFontSize")};
    return keys.contains(key);
}

} // namespace

MainMenuBar::MainMenuBar(MainWindowController &controller, Settings &settings, ShortcutStore &shortcuts,
                         Updater *updater, QWidget *window)
    : QMenuBar(window)
    , m_controller(controller)
    , m_settings(settings)
    , m_shortcuts(shortcuts)
    , m_updater(updater)
    , m_window(window)
{
    connect(&settings, &Settings::changed, this, [this](const QString &key) {
        if (isMenuSetting(key))
            rebuild();
    });
    connect(&shortcuts, &ShortcutStore::customBindingsChanged, this, &MainMenuBar::rebuild);
    connect(&controller, &MainWindowController::currentNoteChanged, this, &MainMenuBar::rebuild);
    connect(&controller, &MainWindowController::paneSettingsChanged, this, &MainMenuBar::rebuild);
    if (updater)
        connect(updater, &Updater::canCheckForUpdatesChanged, this, &MainMenuBar::rebuild);
    // Key events go to the focused widget, not to this bar, so the filter sits on the application.
    qApp->installEventFilter(this);
    rebuild();
}

void MainMenuBar::rebuild()
{
    // Taken off the window before the new ones come: an old action left there would hold the same
    // keys as its successor, and Qt triggers neither of two ambiguous shortcuts.
    for (QAction *action : std::as_const(m_windowActions))
        m_window->removeAction(action);
    m_windowActions.clear();
    clear();

    AppCommands::Context context;
    context.actions = &m_controller.actions();
    context.shortcuts = &m_shortcuts;
    context.settings = &m_settings;
    if (m_updater) {
        context.canCheckForUpdates = m_updater->canCheckForUpdates();
        context.checkForUpdates = [updater = m_updater] {
            if (updater)
                updater->checkForUpdates();
        };
    }
    context.importNote = [controller = &m_controller] { controller->fileActions().importFile(); };

    QMap<QString, QMenu *> menus;
    for (const AppCommands::Item &item : AppCommands::build(context)) {
        // The reference writes a new menu back into the map, so later items of that name join it:
        // items for File, Edit, File give two menus, ordered by first appearance.
        QMenu *&menu = menus[item.menu];
        if (!menu)
            menu = addMenu(item.menu);
        if (item.role == AppCommands::Role::separator) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(item.title);
        action->setEnabled(item.enabled);
        if (item.shortcut)
            action->setShortcut(QKeySequence(*item.shortcut));
        if (item.role == AppCommands::Role::action) {
            // Captured by value, since the item list is gone once the loop ends.
            connect(action, &QAction::triggered, this, [trigger = item.trigger] {
                if (trigger)
                    trigger();
            });
        } else {
            connect(action, &QAction::triggered, this, [this, role = item.role] { runRole(role); });
        }
        // With the action on the window too, its shortcut works even while the bar is hidden.
        m_window->addAction(action);
        m_windowActions.append(action);
    }
}

void MainMenuBar::runRole(AppCommands::Role role)
{
    if (role == AppCommands::Role::quit) {
        // Every window writes its note on the way out.
        QCoreApplication::quit();
        return;
    }
    QWidget *focus = QApplication::focusWidget();
    if (!isTextInput(focus))
        return;
    const char *slot = nullptr;
    switch (role) {
    case AppCommands::Role::undo:
        slot = "undo";
        break;
    case AppCommands::Role::redo:
        slot = "redo";
        break;
    case AppCommands::Role::cut:
        slot = "cut";
        break;
    case AppCommands::Role::copy:
        slot = "copy";
        break;
    case AppCommands::Role::paste:
        slot = "paste";
        break;
    case AppCommands::Role::selectAll:
        slot = "selectAll";
        break;
    default:
        return;
    }
    // A combo box has no undo or cut slot of its own; its line edit does.
    if (auto *combo = qobject_cast<QComboBox *>(focus))
        focus = combo->lineEdit();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(focus); spin && role == AppCommands::Role::selectAll) {
        spin->selectAll();
        return;
    }
    // Called by name because the line edit and the text edits share these slots but no base class
    // that declares them.
    QMetaObject::invokeMethod(focus, slot);
}

bool MainMenuBar::eventFilter(QObject *watched, QEvent *event)
{
    // A text input in this window takes the keys it edits with before any
    // menu shortcut sees them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *widget = qobject_cast<QWidget *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        // An accepted override comes back as an ordinary key press without the shortcuts being
        // tried, so the undo key in a text input undoes there, while on other widgets it stays
        // free for the menu.
        if (widget && widget->window() == m_window && isTextInput(widget)
            && (key->matches(QKeySequence::DeleteStartOfWord) || key->matches(QKeySequence::Undo)
                || key->matches(QKeySequence::Redo) || key->matches(QKeySequence::Copy)
                || key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Paste)
                || key->matches(QKeySequence::SelectAll))) {
            event->accept();
            return true;
        }
    }
    return QMenuBar::eventFilter(watched, event);
}

} // namespace tessaly

#include "moc_MainMenuBar.cpp"
