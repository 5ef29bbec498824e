#pragma once

#include "rendered/widgets/AttributedText.h"

#include "TessalyCore/InlineFormatter.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace tessaly {

// The look an item's text is asked for in.
struct AttributedTextRequest {
    QString text;
    QString fontFamily; // empty: the system font
    std::optional<QColor> foregroundColor;
    std::optional<QString> fontWeight; // "ultraLight" ... "black"; absent = regular
    qreal fontSize = 13;
    bool isItalic = false;
    bool isStrikethrough = false;
    std::optional<QColor> renderedTextColor;
    bool inlineFormattingDisabled = false;
    bool smartTypography = false;

    bool operator==(const AttributedTextRequest &other) const = default;
};

// Turns the raw text of one item into the text the rendered pane draws:
// inline emphasis and code spans, typography, the item's font, weight,
// italic, strikethrough and colour, colour swatches and small capitals, and
// links shown under short labels that keep their full address: the address
// as written, which the typography never reaches.
class AttributedTextBuilder {
public:
    AttributedTextBuilder() = delete;

    // Cached in RenderCache::shared(); the returned value is never changed afterwards.
    static std::shared_ptr<const AttributedText> make(const AttributedTextRequest &request);
    // The same, always built afresh (the caches' miss path).
    static AttributedText build(const AttributedTextRequest &request);

    // A font weight by name ("ultraLight", "thin", "light", "regular",
    // "medium", "semibold", "bold", "heavy", "black"); anything else is
    // regular.
    static QFont::Weight fontWeight(const std::optional<QString> &name);
    // The font of the whole text before inline formats.
    static QFont baseFont(const QString &family, const std::optional<QString> &weight, qreal size, bool isItalic);

    // The font of an inline format over text in the base font: code is the
    // monospaced system font at the same size and regular weight.
    static QFont inlineFont(const QFont &base, InlineStyle style);

    // The short label a link is shown under: no scheme, query, fragment or
    // final slash, at most 50 characters (host, "/…" and the end of the
    // path when longer); none when that would change nothing. Characters
    // are user-perceived characters.
    static std::optional<QString> linkDisplayText(const QUrl &url, const QString &matched);
    // A zero width space after every "_" and "-", where a label may wrap.
    static QString insertBreakOpportunities(const QString &text);
};

} // namespace tessaly
