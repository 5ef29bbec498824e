#pragma once

#include "items/CodeHighlighter.h"

#include <QTextLayout>
#include <QWidget>

#include <memory>
#include <optional>

namespace tessaly {

class ItemViewContext;

// The card of a code block: on the code block colour with rounded corners,
// an optional header (the block's name in small capitals at the leading
// edge, its language at the trailing edge) over the code in the monospaced
// font, wrapping, coloured by the highlighter in the theme's code style, or
// plain in the text colour when the highlighter has no answer.
//
// Colours are kept per text, language and theme (CodeColoring), so a
// redraw highlights nothing again; the code is laid out again only when its
// text, colours, size or width change. Colours not kept yet come from the
// highlighter's thread: until they do the code shows plain.
class CodeBlockCard : public QWidget {
    Q_OBJECT
public:
    explicit CodeBlockCard(ItemViewContext &context, QWidget *parent = nullptr);

    void setCode(const QString &code, const std::optional<QString> &language, const std::optional<QString> &name);
    const QString &code() const { return m_code; }
    const std::optional<QString> &language() const { return m_language; }
    const std::optional<QString> &name() const { return m_name; }

    // Shown when a name is given (even an empty one) or a non-empty language.
    bool hasHeader() const;
    // The header's texts as drawn: the name in capitals, the language.
    QString headerName() const;
    QString headerLanguage() const;
    // Whether the highlighter's colours are shown (else the plain form).
    bool isColored() const { return m_colors != nullptr; }
    // The colour drawn at a position of the code.
    QColor colorAt(int position) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void recolor();
    // Lays the code out at a card width; the code's height.
    int layOut(QTextLayout &layout, int width) const;
    int headerHeight() const;
    QFont codeFont() const;
    QFont nameFont() const;
    QFont languageFont() const;
    double fontSize() const;

    ItemViewContext &m_context;
    QString m_code;
    std::optional<QString> m_language;
    std::optional<QString> m_name;
    bool m_hasCode = false;
    std::shared_ptr<const CodeHighlighter::Highlighted> m_colors;
    QList<QTextLayout::FormatRange> m_formats;
    mutable QTextLayout m_layout;
    mutable int m_layoutWidth = -1;
    mutable int m_layoutHeight = 0;
};

} // namespace tessaly
