/*
 * Shows a model's state as a settings panel and passes button presses back to that model. Control
 * runs in a circle: a press calls the model, its stateChanged signal leads to refresh, and refresh
 * copies the whole state into the widgets, so no widget holds state of its own. Two message boxes
 * interrupt the circle, one before disconnecting and one when the model has a question. Both are
 * opened without blocking, share m_box so that one is up at a time, and report to the model from
 * their finished signal.
 */
#include "VaultSettingsSection.h"

#include "FolderPathRow.h"
#include "JobProgressRow.h"
#include "SettingsSection.h"

#include "chrome/DrawnTextLabel.h"
#include "settings/VaultSectionModel.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly {

VaultSettingsSection::VaultSettingsSection(VaultSectionModel &model, const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_activeBox(new QWidget)
    , m_pathRow(new FolderPathRow(theme))
    , m_disconnect(new QPushButton(QStringLiteral("Disconnect Vault")))
    , m_inactiveBox(new QWidget)
    , m_note(new QLabel(QStringLiteral("No vault configured. Notes are stored locally.")))
    , m_choose(new QPushButton(QStringLiteral("Choose Vault Folder...")))
    , m_progress(new JobProgressRow(theme))
    , m_result(new QLabel)
{
    // Parent of both state boxes, the progress row and the result line; it is filled first because
    // the section that frames it takes it as an argument.
    auto *content = new QWidget;
    auto *column = SettingsSection::contentColumn(content);

    auto *active = SettingsSection::contentColumn(m_activeBox);
    active->addWidget(m_pathRow);
    active->addWidget(m_disconnect, 0, Qt::AlignLeft);
    column->addWidget(m_activeBox);

    auto *inactive = SettingsSection::contentColumn(m_inactiveBox);
    m_note->setWordWrap(true);
    inactive->addWidget(m_note);
    inactive->addWidget(m_choose, 0, Qt::AlignLeft);
    column->addWidget(m_inactiveBox);

    m_progress->setText(QStringLiteral("Migrating notes to vault..."));
    column->addWidget(m_progress);
    m_result->setTextFormat(Qt::PlainText);
    m_result->setWordWrap(true);
    m_result->setFont(TextStyles::font(TextStyles::TextStyle::caption));
    column->addWidget(m_result);

    m_section = new SettingsSection(QStringLiteral("Vault"), content, nullptr, theme);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_section);

    connect(m_choose, &QPushButton::clicked, &m_model, &VaultSectionModel::choose);
    connect(m_disconnect, &QPushButton::clicked, this, &VaultSettingsSection::confirmDisconnect);
    connect(&m_model, &VaultSectionModel::stateChanged, this, &VaultSettingsSection::refresh);
    // Must come after m_section is created above: the initializer list leaves that pointer unset,
    // and setTheme uses it. The refresh that follows gives the widgets their first state, since
    // stateChanged only reports later ones.
    setTheme(theme);
    refresh();
}

void VaultSettingsSection::setTheme(const Theme &theme)
{
    m_section->setTheme(theme);
    m_pathRow->setTheme(theme);
    m_progress->setTheme(theme);
    // Changes one colour role in a copy of each label's palette, so the label's other colours stay
    // as they were.
    for (QLabel *label : {m_note, m_result}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, theme.color(Theme::secondary));
        label->setPalette(p);
    }
}

void VaultSettingsSection::refresh()
{
    // The two boxes get opposite conditions from the same flag, so exactly one of them is shown.
    m_activeBox->setVisible(m_model.isActive());
    m_inactiveBox->setVisible(!m_model.isActive());
    m_pathRow->setPath(m_model.path());
    m_choose->setEnabled(m_model.chooseEnabled());
    m_progress->setVisible(m_model.isMigrating());
    m_result->setVisible(m_model.result().has_value());
    m_result->setText(m_model.result().value_or(QString()));
    // stateChanged may arrive repeatedly while a question is pending; the test of m_box keeps each
    // arrival from stacking another box on the first.
    if (m_model.question() && !m_box)
        askAboutErrors();
}

void VaultSettingsSection::confirmDisconnect()
{
    if (m_box)
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Disconnect Vault?"),
                                QStringLiteral("Disconnect Vault?"), QMessageBox::NoButton, this);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QStringLiteral("Notes will revert to local-only storage. Files in the vault folder are kept."));
    QPushButton *disconnect = box->addButton(QStringLiteral("Disconnect"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    // Escape and Enter both lead to Cancel, so disconnecting takes a deliberate press of the other
    // button.
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    // The box deletes itself once closed, and the QPointer m_box then turns null, which lets the
    // next box open.
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, box, disconnect] {
        if (box->clickedButton() == disconnect)
            m_model.disconnectVault();
    });
    m_box = box;
    box->open();
}

void VaultSettingsSection::askAboutErrors()
{
    // Dereferenced without a test: call this only while the model has a question, as refresh does.
    const VaultSectionModel::Question question = *m_model.question();
    auto *box = new QMessageBox(QMessageBox::Warning, question.title, question.title, QMessageBox::NoButton, this);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QStringLiteral("Use the folder as the vault anyway?"));
    // Error texts name notes and files: shown as they are, never as markup.
    box->setDetailedText(question.details.join(QLatin1Char('\n')));
    QPushButton *use = box->addButton(QStringLiteral("Use Vault"), QMessageBox::AcceptRole);
    QPushButton *cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Names of notes and files drawn as the editor draws them.
    DrawnTextLabel::takeOver(box);
    // Any way of closing the box other than "Use Vault" answers false, so the model gets an answer
    // in every case.
    connect(box, &QMessageBox::finished, this, [this, box, use] { m_model.answerQuestion(box->clickedButton() == use); });
    m_box = box;
    box->open();
}

} // namespace tessaly

#include "moc_VaultSettingsSection.cpp"
