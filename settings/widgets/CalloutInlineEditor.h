#pragma once

#include "themes/Theme.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace tessaly {

class DrawnTextField;
class MarkupSettingsModel;
class PaintedButton;
class PrefixLineEdit;
class Theme;

// The form that edits one callout in place, for the open callout row or
// for the new-callout draft: prefix (custom callouts and drafts only) and
// name, colour swatches, the 32 icons, bold and italic, and a live preview.
// It keeps nothing: it shows the model's editor state and sends every edit
// to it.
class CalloutInlineEditor : public QWidget {
    Q_OBJECT
public:
    CalloutInlineEditor(MarkupSettingsModel &model, const Theme &theme, QWidget *parent = nullptr);

    void refresh(const Theme &theme);

    PrefixLineEdit *prefixField() const { return m_prefix; }
    DrawnTextField *nameField() const { return m_name; }
    const QList<PaintedButton *> &swatches() const { return m_swatches; }
    const QList<PaintedButton *> &iconCells() const { return m_icons; }
    PaintedButton *boldButton() const { return m_bold; }
    PaintedButton *italicButton() const { return m_italic; }
    QLabel *previewTitle() const { return m_previewTitle; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *caption(const QString &text);

    MarkupSettingsModel &m_model;
    Theme m_theme;
    QWidget *m_prefixGroup;
    PrefixLineEdit *m_prefix;
    DrawnTextField *m_name;
    QList<PaintedButton *> m_swatches;
    QList<PaintedButton *> m_icons;
    PaintedButton *m_bold;
    PaintedButton *m_italic;
    QWidget *m_preview;
    QLabel *m_previewIcon;
    QLabel *m_previewTitle;
    QLabel *m_previewBody;
    QList<QLabel *> m_captions;
};

} // namespace tessaly
