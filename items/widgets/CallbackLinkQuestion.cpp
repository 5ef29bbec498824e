/*
 * Asks whether a link's action may run and send its answer to another program. The constructor
 * words the question from the link, in one form when the note is missing and another otherwise,
 * and lists the addresses the answer would go to. ask() runs the dialog modally and returns true
 * only when it is accepted; a missing window, a gate that cannot be taken, a rejection and a
 * window closed meanwhile all come back as false.
 */
#include "CallbackLinkQuestion.h"

#include "chrome/DrawnTextDelegate.h"
#include "chrome/DrawnTextLabel.h"
#include "chrome/PressGuard.h"
#include "chrome/QuestionGate.h"
#include "platform/QuestionText.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStringList>
#include <QStyle>

#include <algorithm>

namespace tessaly {

namespace {

// The note a link names that no note is, as the question names it: "a
// note titled “Plan”", "a note with the id 7".
QString linkNoteNotFound(const CallbackLink &link)
{
    // By what the action looks the note up by, in its order.
    if (link.uuid)
        return QStringLiteral("a note with the uuid ") + QuestionText::quoted(*link.uuid);
    // Reached only without a uuid, so a link that gives both the id 7 and a title is described as
    // "a note with the id 7".
    if (link.id)
        return QStringLiteral("a note with the id %1").arg(*link.id);
    if (link.title)
        return QStringLiteral("a note titled ") + QuestionText::quoted(*link.title);
    return QStringLiteral("a note");
}

} // namespace

QString CallbackLinkQuestion::answerContents(const CallbackLink &link)
{
    // What each action's answer carries (URLActionHandler).
    const QString &action = link.action;
    if (action == QLatin1String("get"))
        return QStringLiteral("holds the note's text, its title, uuid and dates");
    if (action == QLatin1String("list")) {
        QString listed = QStringLiteral("holds the title, uuid and dates of every note outside the trash");
        // An absent query and an empty one both leave the sentence at every note, with no title
        // condition.
        if (link.query && !link.query->isEmpty())
            listed += QStringLiteral(" whose title contains ") + QuestionText::quoted(*link.query);
        return listed;
    }
    if (action == QLatin1String("search"))
        return QStringLiteral("holds nothing from your notes");
    if (action == QLatin1String("create") || action == QLatin1String("open") || action == QLatin1String("add-text")
        || action == QLatin1String("export"))
        return QStringLiteral("holds the note's title and uuid");
    // An action without a branch above gets the broadest wording, so the question does not
    // understate what may be sent.
    return QStringLiteral("may hold the note's text");
}

CallbackLinkQuestion::CallbackLinkQuestion(QWidget *window, const CallbackLink &link, std::chrono::milliseconds quiet)
    : QDialog(window)
    , m_text(new DrawnTextLabel(QString(), this))
    , m_informative(new DrawnTextLabel(QString(), this))
    , m_addresses(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Run Link Action"));
    setWindowModality(Qt::WindowModal);
    new PressGuard(this, quiet);

    auto *icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize, iconSize));

    // Both labels show words taken from the link, so they are set to plain text and markup in a
    // title or action name stays literal.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_informative->setTextFormat(Qt::PlainText);
    m_informative->setWordWrap(true);
    // Only a link the user clicked is "this link": another program's
    // request says whose it is.
    const bool clicked = link.requester.isEmpty();
    const QString asker =
        clicked ? QStringLiteral("This link runs") : QuestionText::shown(link.requester) + QStringLiteral(" asks to run");
    // "list" and "search" act on no one note.
    const bool actsOnANote = link.action != QLatin1String("list") && link.action != QLatin1String("search");
    QStringList addresses = link.answers;
    if (actsOnANote && link.noteMissing) {
        // The action finds no note and fails before it changes anything:
        // what the question names is the note the link asked for, and only
        // the failure address hears, of the failure alone.
        m_text->setText(QStringLiteral("%1 the action %2 on %3, but there is no such note: the action %4 nothing.")
                            .arg(asker, QuestionText::quoted(link.action), linkNoteNotFound(link),
                                 clicked ? QStringLiteral("changes") : QStringLiteral("would change")));
        // The ordinary answer addresses are dropped here, as only the failure address applies.
        // Without one the list is empty, which changes the sentence below and hides the list
        // widget.
        addresses = link.failureAnswer ? QStringList{*link.failureAnswer} : QStringList{};
        m_informative->setText(addresses.isEmpty()
                                   ? QStringLiteral("No answer goes to another program.")
                                   : QStringLiteral("The answer, which says only that the note was not found, goes to:"));
    } else {
        // Stays empty for "list" and "search". Otherwise it brings its own leading space, so the
        // sentence closes up correctly either way.
        QString note;
        if (actsOnANote) {
            note = link.note.isEmpty() ? QStringLiteral(" on no note named")
                                       : QStringLiteral(" on the note ") + QuestionText::quoted(link.note);
        }
        // The verb follows the asker: "This link runs … and sends", but "… asks to run … and
        // send".
        m_text->setText(QStringLiteral("%1 the action %2%3 and send%4 the answer to another program.")
                            .arg(asker, QuestionText::quoted(link.action), note,
                                 clicked ? QStringLiteral("s") : QString()));
        m_informative->setText(QStringLiteral("The answer, which %1, goes to:").arg(answerContents(link)));
    }

    // One row per address, cut in the middle to the list's width as well,
    // so that the scheme and the end both show.
    m_addresses->setTextElideMode(Qt::ElideMiddle);
    // A view does not take ownership of its delegate, so the list is made its parent as well.
    m_addresses->setItemDelegate(new DrawnTextDelegate(Qt::ElideMiddle, m_addresses));
    m_addresses->setWordWrap(false);
    m_addresses->setUniformItemSizes(true);
    m_addresses->setSelectionMode(QAbstractItemView::NoSelection);
    m_addresses->setFocusPolicy(Qt::NoFocus);
    m_addresses->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const QString &answer : addresses)
        m_addresses->addItem(QuestionText::shown(answer));
    m_addresses->setVisible(!addresses.isEmpty());
    const int rows = std::clamp(int(addresses.size()), 1, shownAddressRows);
    // With no rows sizeHintForRow() gives -1, so the font height stands in. Addresses beyond
    // shownAddressRows are reached by scrolling.
    const int rowHeight = std::max(m_addresses->sizeHintForRow(0), fontMetrics().height());
    m_addresses->setFixedHeight(rows * rowHeight + 2 * m_addresses->frameWidth() + 4);
    m_addresses->setMinimumWidth(fontMetrics().averageCharWidth() * 60);

    auto *buttons = new QDialogButtonBox(this);
    m_allow = buttons->addButton(QStringLiteral("Allow"), QDialogButtonBox::AcceptRole);
    m_deny = buttons->addButton(QStringLiteral("Don't Allow"), QDialogButtonBox::RejectRole);
    // Without auto-default, Allow does not become the default button by taking focus; Don't Allow
    // remains it, and is given the focus at the end.
    m_allow->setAutoDefault(false);
    m_deny->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(m_text, 0, 1);
    grid->addWidget(m_informative, 1, 1);
    grid->addWidget(m_addresses, 2, 1);
    grid->addWidget(buttons, 3, 0, 1, 2);
    // Ties the dialog to its layout's size hint, so it cannot be resized by hand and the fixed
    // list height and minimum width above shape it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    m_deny->setFocus();
}

QString CallbackLinkQuestion::text() const { return m_text->text() + QLatin1Char('\n') + m_informative->text(); }

bool CallbackLinkQuestion::ask(QWidget *window, const CallbackLink &link)
{
    return ask(window, link, PressGuard::defaultQuiet);
}

bool CallbackLinkQuestion::ask(QWidget *window, const CallbackLink &link, std::chrono::milliseconds quiet)
{
    // The window is tested first, so a null one returns without taking the gate.
    if (!window || !QuestionGate::take(QStringLiteral("Run Link Action")))
        return false;
    // Set up only after the gate was taken, so a refused take releases nothing. From here on, each
    // return gives the gate back.
    const auto release = qScopeGuard(&QuestionGate::release);
    // exec() runs an event loop in which the parent window can be destroyed along with this child.
    // The QPointer then turns null, where a plain pointer would dangle.
    QPointer<CallbackLinkQuestion> question = new CallbackLinkQuestion(window, link, quiet);
    const int result = question->exec();
    // A window that closed meanwhile took the question with it.
    if (!question)
        return false;
    // The dialog would otherwise live as long as its parent window. The outcome was copied into
    // `result` beforehand.
    delete question;
    return result == QDialog::Accepted;
}

} // namespace tessaly

#include "moc_CallbackLinkQuestion.cpp"
