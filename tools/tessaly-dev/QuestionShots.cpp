// The questions and notices the program puts over a window, as `tessaly-dev
// shot question` draws them: the question a tessaly: link raises (clicked,
// or sent by another program), the question before a link reads the
// clipboard, and the notice of a link's text that could not be stored.

#include "ShotView.h"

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
    const QString note = args.option(QStringLiteral("--note")).value_or(QStringLiteral("Groceries"));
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
        CallbackLinkQuestion question(nullptr, *link);
        return renderWidget(question, sized(question.sizeHint()));
    }
    std::unique_ptr<QMessageBox> box;
    if (kind == QLatin1String("clipboard")) {
        box.reset(ClipboardConsentQuestion::make(nullptr, QStringLiteral("add-text"), note));
    } else if (kind == QLatin1String("notice")) {
        box.reset(NoticeBox::make(nullptr, QStringLiteral("Text Not Added"),
                                  QStringLiteral("The text another program added to the note \u201c%1\u201d through a "
                                                 "link could not be stored, and was dropped: database is locked.")
                                      .arg(note)));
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
     QStringLiteral("[--kind link|clipboard|notice] [--url URL] [--launched] [--note TITLE] [--dark|--theme ID] "
                    "[--width W] [--height H]  (a link's question, the clipboard's, or the notice of a link's "
                    "text not stored; their own size where not given)"),
     drawQuestion},
};

} // namespace
} // namespace tessaly::dev
