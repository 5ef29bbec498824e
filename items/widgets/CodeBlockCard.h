#pragma once

#include "code/CodeHighlighter.h"

#include <QTextLayout>
#include <QWidget>

#include <array>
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
// redraw highlights nothing again. Colours not kept yet come from the
// highlighter's thread: until they do the code shows plain.
//
// Laying the code out (shaping every line) is most of what a card costs, and
// the layouts that place a card ask its height several times, at its real
// width and at its default one. So the card keeps one layout, redone only
// when the code, its colours, its font or the width asked for change, and
// the code's height at the last few widths, kept until the code, its font or
// the weight, slant or underline of its colours change: colours that change
// only the ink keep every height, and the card recolours without asking its
// parents to place it again.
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

private:
    void recolor();
    // The code, its header or its font changed: every height is measured
    // again.
    void remeasure();
    // m_layout laid out at a card width; the code's height.
    int layOut(int width) const;
    // The code's height at a card width.
    int codeHeight(int width) const;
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
    // Whether a format changes the font (weight, slant, underline), which
    // may move where lines wrap.
    bool m_formatsShape = false;
    mutable QTextLayout m_layout;
    mutable int m_layoutWidth = -1; // the card width m_layout is laid out at
    mutable int m_layoutHeight = 0;
    // The code's height at a few card widths, the oldest replaced first.
    struct Measured {
        int width = -1;
        int height = 0;
    };
    mutable std::array<Measured, 3> m_measured;
    mutable size_t m_nextMeasured = 0;
};

} // namespace tessaly
