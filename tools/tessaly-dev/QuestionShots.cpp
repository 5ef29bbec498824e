// The questions and notices the program puts over a window, as `tessaly-dev
// shot question` draws them: the question a tessaly: link raises (clicked,
// or sent by another program; naming a note there is or one there is not),
// the question before a link reads the clipboard, and the notice of a
// link's text that could not be stored, with the text.

#include "ShotView.h"

#include "export/URLActionHandler.h"
#include "items/CallbackLink.h"
#include "items/widgets/CallbackLinkQuestion.h"
#include "shell/widgets/ClipboardConsentQuestion.h"
#include "shell/widgets/NoticeBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QUrl>

#include <memory>

namespace tessaly::dev {
namespace {

const QString defaultLink = QStringLiteral(
    "tessaly://x-callback-url/add-text?title=Plan%CD%8F&text=milk&x-success=caller://x-callback-url/done&x-error=caller://x-callback-url/failed");

QImage drawQuestion(Args &args)
{
    shotTheme(args);
    const QString kind = args.option(QStringLiteral("--kind")).value_or(QStringLiteral("link"));
    const QString url = args.option(QStringLiteral("--url")).value_or(defaultLink);
    const bool launched = args.flag(QStringLiteral("--launched"));
    const bool missing = args.flag(QStringLiteral("--missing"));
    const bool answered = args.flag(QStringLiteral("--answered"));
    const QString note = args.option(QStringLiteral("--note")).value_or(QStringLiteral("Groceries"));
    const QString text = args.option(QStringLiteral("--text")).value_or(QStringLiteral("- milk\n- eggs\n- bread"));
    // A side not given is the view's own.
    const QSize given = shotSize(args, QSize());
    args.finish();
    const auto sized = [&given](const QSize &own) {
        return QSize(given.width() > 0 ? given.width() : own.width(), given.height() > 0 ? given.height() : own.height());
    };
    if (kind == QLatin1String("link")) {
        std::optional<CallbackLink> link = CallbackLink::of(QUrl(url));
        if (!link)
            throw UsageError(QStringLiteral("--url: not a link that asks: %1").arg(url));
        if (launched)
            link->requester = QStringLiteral("A program that started Tessaly with a link");
        // As a window finds it: no note is the one the link names.
        link->noteMissing = missing;
        CallbackLinkQuestion question(nullptr, *link);
        return renderWidget(question, sized(question.sizeHint()));
    }
    std::unique_ptr<QMessageBox> box;
    if (kind == QLatin1String("clipboard")) {
        box.reset(ClipboardConsentQuestion::make(nullptr, QStringLiteral("add-text"), note, answered));
    } else if (kind == QLatin1String("notice")) {
        box.reset(NoticeBox::make(
            nullptr, URLActionHandler::notAddedNotice(
                         {{note, text}},
                         QStringLiteral("SQLite error 5: database is locked - while executing `BEGIN IMMEDIATE`"))));
    } else {
        throw UsageError(QStringLiteral("--kind: link, clipboard or notice, not %1").arg(kind));
    }
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    // A message box takes its size as it shows.
    box->setAttribute(Qt::WA_DontShowOnScreen);
    box->show();
    QApplication::processEvents();
    return renderWidget(*box, sized(box->size()));
}

const ShotRegistrar questionShots{
    {QStringLiteral("question"),
     QStringLiteral("[--kind link|clipboard|notice] [--url URL] [--launched] [--missing] [--answered] [--note TITLE] "
                    "[--text TEXT] [--dark|--theme ID] [--width W] [--height H]  (a link's question (--missing: no "
                    "note is the one it names), the clipboard's (--answered: the request gets an answer), or the "
                    "notice of a link's text not stored (the text, TEXT); their own size where not given)"),
     drawQuestion},
};

} // namespace
} // namespace tessaly::dev
