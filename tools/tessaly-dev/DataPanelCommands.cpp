// The Data settings tab from the command line: a stand-in main window hosts
// a fresh Data panel, then each step runs as the user would, to the end of
// its job, and one JSON line tells what the panel and the window show.

#include "DevCommand.h"
#include "LightDesktop.h"
#include "TypedText.h"

#include "TessalyCore/JsonWriter.h"
#include "media/MediaLibrary.h"
#include "platform/DesktopAppearance.h"
#include "platform/FolderBookmark.h"
#include "platform/PaletteApplicationAppearance.h"
#include "platform/Settings.h"
#include "platform/VaultConfiguration.h"
#include "settings/FolderJobRunner.h"
#include "settings/StorageFolderEvents.h"
#include "settings/widgets/DataSettingsPanel.h"
#include "settings/widgets/FolderPathRow.h"
#include "settings/widgets/MediaStorageSettingsSection.h"
#include "settings/widgets/SettingsToggle.h"
#include "settings/widgets/VaultSettingsSection.h"
#include "shell/MainWindowController.h"
#include "themes/ThemeManager.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace tessaly;
using namespace tessaly::dev;

namespace {

// What a main window does when told of a folder change, and how often it was.
class StandInWindow : public QObject {
public:
    explicit StandInWindow(Settings &settings) : m_settings(settings)
    {
        // The address is resolved once before anything is listened to, so the first state line
        // already shows an external media folder saved earlier, while both counters are still 0.
        MainWindowController::resolveExternalMedia(m_settings);
        connect(&StorageFolderEvents::shared(), &StorageFolderEvents::vaultChanged, this, [this] {
            ++vaultTold;
            const std::optional<VaultConfiguration> vault = VaultConfiguration::load(m_settings);
            // The active vault URL becomes empty in two cases: no configuration can be loaded, or
            // access to its folder cannot be started.
            setActiveVaultURL(vault && FolderBookmark::startAccessing(vault->path()) ? vault->resolvedURL : QUrl());
        });
        connect(&StorageFolderEvents::shared(), &StorageFolderEvents::mediaStorageChanged, this, [this] {
            ++mediaTold;
            MainWindowController::resolveExternalMedia(m_settings);
        });
    }
    int vaultTold = 0;
    int mediaTold = 0;

private:
    Settings &m_settings;
};

// The prepared reply to the next folder dialog. No folder means the user cancels; vanish removes
// the folder once it has been chosen, before the panel hears of the choice.
struct Answer {
    std::optional<QString> folder;
    bool vanish = false;
};

class DataPanelSession {
public:
    DataPanelSession(Settings &settings, Settings &themeSettings, bool useVault)
        : m_settings(settings)
        , m_application(&m_desktop)
        , m_themes(themeSettings, m_desktop, m_application)
        , m_window(settings)
        , m_useVault(useVault)
    {
        m_host.resize(600, 1000);
        m_panel = new DataSettingsPanel(settings, m_themes, FolderJobRunner::shared(), &m_host);
        m_panel->resize(600, 1000);
        m_panel->setFolderChooser([this](auto done) {
            // Each answer serves one dialog. The exchange leaves an empty Answer behind, so a
            // chooser opened again without a new answer behaves as cancelled.
            const Answer answer = std::exchange(m_answer, {});
            if (!answer.folder)
                return done(std::nullopt);
            // Relative paths and symbolic links are resolved here; a path that does not exist
            // gives an empty string.
            const QString path = QFileInfo(*answer.folder).canonicalFilePath();
            const QByteArray data = FolderBookmark::bookmarkData(path);
            if (data.isEmpty())
                return done(std::nullopt); // not a folder: the dialog offers none
            // The bookmark is made before the folder is removed, so the panel receives a choice
            // that was good when picked and is gone when its job starts. QDir::rmdir() removes
            // only an empty folder, which run() has checked.
            if (answer.vanish)
                QDir().rmdir(path);
            done(ExportSettingsModel::ChosenFolder{path, data});
        });
        // With this attribute the widgets count as visible without a window appearing. They must
        // count as visible, because press() and clickButton() refuse hidden controls.
        m_host.setAttribute(Qt::WA_DontShowOnScreen);
        m_host.show();
        // Keyboard focus takes effect only inside the active window, and ttl-type depends on the
        // field gaining and losing it.
        QApplication::setActiveWindow(&m_host);
        settle();
    }

    // Does one step: the branch reads its own arguments from args and checks them before it
    // touches a control, so a usage error leaves the panel as it was. Control then passes to
    // settle(), which brings the step's jobs to their end before state() is read.
    void run(const QString &step, Args &args)
    {
        VaultSettingsSection *vault = m_panel->vaultSection();
        MediaStorageSettingsSection *media = m_panel->mediaSection();
        // Stores the reply that the chooser set in the constructor will give, so it has to run
        // before the click that opens the chooser.
        auto folderAnswer = [&](bool vanish) {
            const QString folder = args.positional(QStringLiteral("DIR"));
            // Hidden and system entries count too, so a folder holding only a dot file is refused;
            // otherwise rmdir() would fail and the folder would not vanish.
            if (vanish && (!QFileInfo(folder).isDir() || !QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)))
                throw UsageError(QStringLiteral("%1 must be an empty folder").arg(folder));
            // The word cancel is special only for the plain steps. A folder of that name can be
            // given as ./cancel, and a vanishing step takes cancel as a folder name.
            m_answer = Answer{folder == QLatin1String("cancel") && !vanish ? std::nullopt : std::optional(folder), vanish};
        };
        if (step == QLatin1String("copy-format")) {
            const QString value = args.positional(QStringLiteral("VALUE"));
            QComboBox *picker = m_panel->copyFormatPicker();
            const int index = picker->findData(value);
            if (index < 0)
                throw UsageError(QStringLiteral("copy-format takes plain, markdown or richText: %1").arg(value));
            picker->setCurrentIndex(index);
            // QComboBox emits activated only for a user's choice, not for setCurrentIndex(), so
            // the signal is sent by hand to complete the imitation.
            Q_EMIT picker->activated(index);
        } else if (step == QLatin1String("ttl-toggle")) {
            QTest::mouseClick(m_panel->ttlToggle(), Qt::LeftButton, {}, QPoint(5, 5));
        } else if (step == QLatin1String("ttl-type")) {
            const QString text = args.positional(QStringLiteral("TEXT"));
            const QString how = args.positional(QStringLiteral("return|focus"));
            if (how != QLatin1String("return") && how != QLatin1String("focus"))
                throw UsageError(QStringLiteral("ttl-type ends in return or focus: %1").arg(how));
            QLineEdit *field = m_panel->ttlField();
            // Nothing is clicked here: press() only stops the step when the field is hidden or
            // disabled.
            press(field);
            field->setFocus();
            // Selecting and deleting first makes the text replace the old value: with 30 in the
            // field, typing 45 gives 45 and not 3045. Unlike setText(), del() counts as a user's
            // edit.
            field->selectAll();
            field->del();
            typeText(*field, text);
            // These are the two ways a QLineEdit finishes editing: the Return key, or losing the
            // focus, here to the copy format picker.
            if (how == QLatin1String("return"))
                QTest::keyClick(field, Qt::Key_Return);
            else
                m_panel->copyFormatPicker()->setFocus();
        } else if (step == QLatin1String("ttl-step")) {
            const QString way = args.positional(QStringLiteral("up|down"));
            if (way != QLatin1String("up") && way != QLatin1String("down"))
                throw UsageError(QStringLiteral("ttl-step goes up or down: %1").arg(way));
            clickButton(way == QLatin1String("up") ? m_panel->stepUpButton() : m_panel->stepDownButton());
        } else if (step == QLatin1String("vault-choose") || step == QLatin1String("vault-choose-vanishing")) {
            folderAnswer(step.endsWith(QLatin1String("vanishing")));
            clickButton(vault->chooseButton());
        } else if (step == QLatin1String("vault-disconnect")) {
            clickButton(vault->disconnectButton());
            // The alert is looked up only after the click, so the click has to return while the
            // alert is still open.
            answerBox(vault->openBox(), QStringLiteral("Disconnect"));
        } else if (step == QLatin1String("media-choose") || step == QLatin1String("media-choose-vanishing")) {
            folderAnswer(step.endsWith(QLatin1String("vanishing")));
            clickButton(media->chooseButton());
        } else if (step == QLatin1String("media-use-internal")) {
            clickButton(media->useInternalButton());
        } else if (step == QLatin1String("media-change") || step == QLatin1String("media-change-vanishing")) {
            folderAnswer(step.endsWith(QLatin1String("vanishing")));
            clickButton(media->changeButton());
        } else if (step == QLatin1String("media-clear")) {
            clickButton(media->clearButton());
            // Clearing takes two clicks. If the first does not bring up the confirm button,
            // clickButton() throws instead of passing over the question.
            clickButton(media->confirmButton());
        } else {
            throw UsageError(QStringLiteral("unknown step: %1").arg(step));
        }
        settle();
    }

    QString state(const std::optional<QString> &step)
    {
        const VaultSectionModel &vault = m_panel->model().vault();
        const MediaStorageModel &media = m_panel->model().media();
        const QUrl external = activeExternalMediaURL();
        JsonWriter json;
        json.add(QStringLiteral("step"), step)
            .add(QStringLiteral("copyFormat"), m_settings.stringValue(DataSettingsModel::copyFormatKey))
            .add(QStringLiteral("ttlEnabled"), m_settings.boolValue(DataSettingsModel::ttlEnabledKey, false))
            .add(QStringLiteral("ttlRowShown"), m_panel->ttlRow()->isVisible())
            .add(QStringLiteral("ttlField"), m_panel->ttlField()->text())
            .addRaw(QStringLiteral("vault"), JsonWriter()
                                                 .add(QStringLiteral("active"), vault.isActive())
                                                 .add(QStringLiteral("path"), vault.path())
                                                 .add(QStringLiteral("result"), vault.result())
                                                 .toString())
            .addRaw(QStringLiteral("media"), JsonWriter()
                                                 .add(QStringLiteral("active"), media.isExternalActive())
                                                 .add(QStringLiteral("path"), media.externalPath())
                                                 .add(QStringLiteral("result"), media.result())
                                                 .add(QStringLiteral("confirming"), media.isConfirmingClear())
                                                 .toString());
        // By now settle() has answered the question and the model no longer holds it, so the copy
        // kept in m_asked is reported.
        if (m_asked) {
            json.addRaw(QStringLiteral("question"), JsonWriter()
                                                        .add(QStringLiteral("title"), m_asked->title)
                                                        .addRaw(QStringLiteral("details"), JsonWriter::array(m_asked->details))
                                                        .toString());
        } else {
            json.addNull(QStringLiteral("question"));
        }
        // These counts run over the whole session and are not reset by a step: after two vault
        // changes the line says 2.
        json.addRaw(QStringLiteral("told"), JsonWriter()
                                                .add(QStringLiteral("vault"), m_window.vaultTold)
                                                .add(QStringLiteral("media"), m_window.mediaTold)
                                                .toString())
            .add(QStringLiteral("activeExternalMedia"),
                 external.isEmpty() ? std::nullopt : std::optional(external.toLocalFile()));
        return json.toString();
    }

private:
    // Shown and enabled, as a user needs it; else the step cannot be done.
    static void press(QWidget *control)
    {
        if (!control->isVisible() || !control->isEnabled())
            throw CommandFailure(QStringLiteral("the control \"%1\" is hidden or disabled")
                                     .arg(control->accessibleName().isEmpty() ? control->objectName()
                                                                              : control->accessibleName()));
    }
    static void clickButton(QAbstractButton *button)
    {
        // QAbstractButton::click() does nothing on a disabled button but works on a hidden one, so
        // both are checked to fail where a user could not click.
        if (!button->isVisible() || !button->isEnabled())
            throw CommandFailure(QStringLiteral("the button \"%1\" is hidden or disabled").arg(button->text()));
        button->click();
    }
    static void answerBox(QMessageBox *box, const QString &text)
    {
        if (!box)
            throw CommandFailure(QStringLiteral("no alert is open"));
        // The label must match exactly, so a changed button text in the alert has to be changed in
        // the callers too.
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == text)
                return button->click();
        }
        throw CommandFailure(QStringLiteral("the alert has no button \"%1\"").arg(text));
    }
    // Runs the step's job to its end and answers the question it may ask.
    void settle()
    {
        // Cleared first, so that a state line shows a question only if it came up during its own
        // step.
        m_asked.reset();
        // An answer may start another job, and that job may ask again, so the loop goes on until
        // the model has no question. If several are asked, m_asked keeps the last.
        for (;;) {
            FolderJobRunner::shared().waitForIdle();
            QApplication::processEvents();
            const auto &question = m_panel->model().vault().question();
            if (!question)
                break;
            // The copy is taken before the click, since answering is what makes the model drop its
            // question.
            m_asked = question;
            answerBox(m_panel->vaultSection()->openBox(), m_useVault ? QStringLiteral("Use Vault") : QStringLiteral("Cancel"));
        }
        QApplication::processEvents();
    }

    // The order of the members matters: the desktop, the appearance and the themes are each built
    // from those before them, and m_host, declared later, is destroyed before them together with
    // the panel it parents.
    Settings &m_settings;
    LightDesktop m_desktop;
    PaletteApplicationAppearance m_application;
    ThemeManager m_themes;
    StandInWindow m_window;
    bool m_useVault;
    QWidget m_host;
    DataSettingsPanel *m_panel;
    Answer m_answer;
    std::optional<VaultSectionModel::Question> m_asked;
};

int dataPanel(Args &args)
{
    const QString answer = args.option(QStringLiteral("--answer")).value_or(QStringLiteral("cancel"));
    if (answer != QLatin1String("use") && answer != QLatin1String("cancel"))
        throw UsageError(QStringLiteral("--answer is use or cancel: %1").arg(answer));
    // The theme's own settings apart, so that drawing never writes the user's.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw CommandFailure(QStringLiteral("cannot make a temporary folder"));
    Settings themeSettings(scratch.filePath(QStringLiteral("settings.json")));
    // The steps work on the shared settings, so what they change is changed there; only the theme
    // has its own file. The scratch folder is declared first and so outlives both its settings and
    // the session.
    DataPanelSession session(Settings::shared(), themeSettings, answer == QLatin1String("use"));
    writeLine(session.state(std::nullopt));
    // Steps and their arguments share one list. For "vault-choose /a media-clear" this takes
    // vault-choose, run() takes /a, and the next round finds media-clear.
    while (const std::optional<QString> step = args.optionalPositional()) {
        if (step->startsWith(QLatin1String("--")))
            throw UsageError(QStringLiteral("options go before the steps: %1").arg(*step));
        session.run(*step, args);
        // Written after each step, so when a later step throws, the lines of the earlier ones have
        // already been written.
        writeLine(session.state(*step));
    }
    // Reading positionals passes over words such as --foo, so an unknown option is still in the
    // list and is rejected here, after the steps.
    args.finish();
    return 0;
}

const CommandRegistrar dataPanelCommands{
    {QStringLiteral("data-panel"),
     QStringLiteral("[--answer use|cancel] [STEP...]; steps: copy-format VALUE, ttl-toggle, ttl-type TEXT return|focus, "
                    "ttl-step up|down, vault-choose DIR|cancel, vault-disconnect, media-choose DIR|cancel, "
                    "media-use-internal, media-change DIR|cancel, media-clear, vault-choose-vanishing DIR, "
                    "media-choose-vanishing DIR, media-change-vanishing DIR"),
     dataPanel, widgetApplication},
};

} // namespace
