/*
 * Keeps one notice as a JSON object in the settings until a later start takes it. keep() merges a
 * new notice into one still waiting, and take() hands over the result and clears the setting.
 */
#include "NextStartNotice.h"

#include "Settings.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tessaly {

namespace {

const QString noticeKey = QStringLiteral("noticeAtNextStart");

} // namespace

std::optional<NextStartNotice::Notice> NextStartNotice::stored() const
{
    const std::optional<QString> text = m_settings.stringValue(noticeKey);
    if (!text)
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(text->toUtf8()).object();
    const QJsonValue title = object.value(QLatin1String("title"));
    const QJsonValue message = object.value(QLatin1String("message"));
    // Title and message are required; a missing text simply reads as empty.
    if (!title.isString() || !message.isString())
        return std::nullopt;
    return Notice{title.toString(), message.toString(), object.value(QLatin1String("text")).toString()};
}

void NextStartNotice::keep(const Notice &notice)
{
    Notice kept = notice;
    if (const std::optional<Notice> earlier = stored()) {
        // The earlier title stays, and messages are joined oldest first with a blank line between.
        kept = Notice{earlier->title, earlier->message + QStringLiteral("\n\n") + notice.message, earlier->text};
        if (!kept.text.isEmpty() && !notice.text.isEmpty())
            kept.text += QStringLiteral("\n\n");
        kept.text += notice.text;
    }
    if (kept.text.size() > maximumKeptText) {
        qsizetype cut = maximumKeptText;
        // Never half a surrogate pair.
        if (kept.text.at(cut - 1).isHighSurrogate())
            --cut;
        const QString lostPart = kept.text.mid(cut);
        // Counted in code points, so a surrogate pair is reported as one lost character.
        const qsizetype lost = QStringView(lostPart).toUcs4().size();
        kept.text.truncate(cut);
        kept.text += QStringLiteral("\n\n[%1 more characters could not be kept]").arg(lost);
    }
    QJsonObject object{{QStringLiteral("title"), kept.title}, {QStringLiteral("message"), kept.message}};
    if (!kept.text.isEmpty())
        object.insert(QStringLiteral("text"), kept.text);
    m_settings.setString(noticeKey, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

std::optional<NextStartNotice::Notice> NextStartNotice::take()
{
    if (!m_settings.contains(noticeKey))
        return std::nullopt;
    const std::optional<Notice> notice = stored();
    // Removed even when stored() could not read it, so a damaged value does not linger.
    m_settings.remove(noticeKey);
    return notice;
}

} // namespace tessaly
