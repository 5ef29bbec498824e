#pragma once

#include "TessalyCore/CalloutDefinition.h"

#include <QWidget>

class QLabel;

namespace tessaly {

class CalloutInlineEditor;
class MarkupSettingsModel;
class SymbolButton;
class Theme;

// One stored callout in the "Callouts" section: its icon, the prefix its
// lines start with, its name, a chevron and a remove button on one line
// that opens the inline editor when clicked. While the stored callouts
// cannot be read the row only shows the callout.
class CalloutSettingsRow : public QWidget {
    Q_OBJECT
public:
    CalloutSettingsRow(MarkupSettingsModel &model, const QString &calloutId, const Theme &theme,
                       QWidget *parent = nullptr);

    const QString &calloutId() const { return m_id; }
    void refresh(const Theme &theme);

    QWidget *line() const { return m_line; }
    QLabel *prefixLabel() const { return m_prefix; }
    QLabel *nameLabel() const { return m_name; }
    SymbolButton *removeButton() const { return m_remove; }
    CalloutInlineEditor *editor() const { return m_editor; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MarkupSettingsModel &m_model;
    QColor m_divider;
    QString m_id;
    QWidget *m_line;
    QLabel *m_icon;
    QLabel *m_prefix;
    QLabel *m_name;
    SymbolButton *m_chevron;
    SymbolButton *m_remove;
    CalloutInlineEditor *m_editor = nullptr;
};

} // namespace tessaly
