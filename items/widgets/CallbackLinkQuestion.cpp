#include "CallbackLinkQuestion.h"

#include "chrome/PressGuard.h"
#include "chrome/QuestionGate.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>

#include <unicode/uchar.h>

#include <algorithm>

namespace tessaly {

namespace {

QString quoted(const QString &text) { return QStringLiteral("\u201c%1\u201d").arg(text); }

bool showsNothing(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_NotAssigned:
    case QChar::Other_Surrogate:
        return true;
    default:
        // The marks and fillers a text shows nothing of though they are
        // no controls (U+034F, the variation selectors, U+3164, ...):
        // "Plan" and "Plan\u034f" are two titles that look alike.
        return u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
    }
}

bool isConjoiningJamo(char32_t c)
{
    return (c >= 0x1100 && c <= 0x11ff) || (c >= 0xa960 && c <= 0xa97f) || (c >= 0xd7b0 && c <= 0xd7ff);
}

// Whether composing a text could take the character into another or put
// another in its place: a combining mark, a jamo that joins a syllable, or
// a character whose composed form is another ("\u212b", the angstrom sign,
// is "\u00c5").
bool changesWhenComposed(char32_t c)
{
    if (QChar::isMark(c) || isConjoiningJamo(c))
        return true;
    const QString alone = QString::fromUcs4(&c, 1);
    return alone.normalized(QString::NormalizationForm_C) != alone;
}

QString escaped(char32_t c)
{
    switch (c) {
    case U'\n':
        return QStringLiteral("\\n");
    case U'\r':
        return QStringLiteral("\\r");
    case U'\t':
        return QStringLiteral("\\t");
    case U'\\':
        return QStringLiteral("\\\\");
    default:
        break;
    }
    if (c < 0x100)
        return QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    if (c < 0x10000)
        return QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    return QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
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
        if (link.query && !link.query->isEmpty())
            listed += QStringLiteral(" whose title contains ") + quoted(shownText(*link.query));
        return listed;
    }
    if (action == QLatin1String("search"))
        return QStringLiteral("holds nothing from your notes");
    if (action == QLatin1String("create") || action == QLatin1String("open") || action == QLatin1String("add-text")
        || action == QLatin1String("export"))
        return QStringLiteral("holds the note's title and uuid");
    return QStringLiteral("may hold the note's text");
}

QString CallbackLinkQuestion::shownText(const QString &text, int maximumLength)
{
    // A text in another form than the composed one ("Cafe\u0301" for
    // "Caf\u00e9") looks like the text composed, which may be another
    // note's title: what composing would change is escaped in it.
    const bool composed = text.normalized(QString::NormalizationForm_C) == text;
    // Counted in characters as shown: cut where a whole character or escape
    // ends, never inside one.
    QStringList pieces;
    for (const char32_t c : text.toUcs4()) {
        if (c == U'\\' || showsNothing(c) || (!composed && changesWhenComposed(c)))
            pieces.push_back(escaped(c));
        else
            pieces.push_back(QString::fromUcs4(&c, 1));
    }
    qsizetype length = 0;
    for (const QString &piece : pieces)
        length += piece.size();
    if (length <= maximumLength)
        return pieces.join(QString());
    const qsizetype keep = std::max<qsizetype>(maximumLength - 1, 0);
    QString head;
    qsizetype first = 0;
    while (first < pieces.size() && head.size() + pieces[first].size() <= (keep + 1) / 2)
        head += pieces[first++];
    QString tail;
    qsizetype last = pieces.size();
    while (last > first && tail.size() + pieces[last - 1].size() <= keep / 2)
        tail.prepend(pieces[--last]);
    return head + QStringLiteral("\u2026") + tail;
}

CallbackLinkQuestion::CallbackLinkQuestion(QWidget *window, const CallbackLink &link, std::chrono::milliseconds quiet)
    : QDialog(window)
    , m_text(new QLabel(this))
    , m_informative(new QLabel(this))
    , m_addresses(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Run Link Action"));
    setWindowModality(Qt::WindowModal);
    new PressGuard(this, quiet);

    auto *icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize, iconSize));

    // "list" and "search" act on no one note.
    const bool actsOnANote = link.action != QLatin1String("list") && link.action != QLatin1String("search");
    QString note;
    if (actsOnANote) {
        note = link.note.isEmpty() ? QStringLiteral(" on no note named")
                                   : QStringLiteral(" on the note ") + quoted(shownText(link.note));
    }
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    // Only a link the user clicked is "this link": another program's
    // request says whose it is.
    const QString asker = link.requester.isEmpty() ? QStringLiteral("This link runs")
                                                   : shownText(link.requester) + QStringLiteral(" asks to run");
    m_text->setText(QStringLiteral("%1 the action %2%3 and send%4 the answer to another program.")
                        .arg(asker, quoted(shownText(link.action)), note,
                             link.requester.isEmpty() ? QStringLiteral("s") : QString()));
    m_informative->setTextFormat(Qt::PlainText);
    m_informative->setWordWrap(true);
    m_informative->setText(QStringLiteral("The answer, which %1, goes to:").arg(answerContents(link)));

    // One row per address, cut in the middle to the list's width as well,
    // so that the scheme and the end both show.
    m_addresses->setTextElideMode(Qt::ElideMiddle);
    m_addresses->setWordWrap(false);
    m_addresses->setUniformItemSizes(true);
    m_addresses->setSelectionMode(QAbstractItemView::NoSelection);
    m_addresses->setFocusPolicy(Qt::NoFocus);
    m_addresses->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const QString &answer : link.answers)
        m_addresses->addItem(shownText(answer));
    const int rows = std::clamp(int(link.answers.size()), 1, shownAddressRows);
    const int rowHeight = std::max(m_addresses->sizeHintForRow(0), fontMetrics().height());
    m_addresses->setFixedHeight(rows * rowHeight + 2 * m_addresses->frameWidth() + 4);
    m_addresses->setMinimumWidth(fontMetrics().averageCharWidth() * 60);

    auto *buttons = new QDialogButtonBox(this);
    m_allow = buttons->addButton(QStringLiteral("Allow"), QDialogButtonBox::AcceptRole);
    m_deny = buttons->addButton(QStringLiteral("Don't Allow"), QDialogButtonBox::RejectRole);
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
    if (!window || !QuestionGate::take(QStringLiteral("Run Link Action")))
        return false;
    const auto release = qScopeGuard(&QuestionGate::release);
    QPointer<CallbackLinkQuestion> question = new CallbackLinkQuestion(window, link, quiet);
    const int result = question->exec();
    // A window that closed meanwhile took the question with it.
    if (!question)
        return false;
    delete question;
    return result == QDialog::Accepted;
}

} // namespace tessaly

#include "moc_CallbackLinkQuestion.cpp"
