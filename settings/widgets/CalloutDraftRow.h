#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tessaly {

class CalloutInlineEditor;
class MarkupSettingsModel;
class Theme;

// The row of a callout being made: "New Callout" with "Cancel" and "Add",
// over the inline editor of the draft. Nothing is stored before "Add",
// which stays off until the draft has a name and a free usable prefix.
class CalloutDraftRow : public QWidget {
    Q_OBJECT
public:
    CalloutDraftRow(MarkupSettingsModel &model, const Theme &theme, QWidget *parent = nullptr);

    void refresh(const Theme &theme);

    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *addButton() const { return m_add; }
    CalloutInlineEditor *editor() const { return m_editor; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MarkupSettingsModel &m_model;
    QColor m_divider;
    QLabel *m_title;
    QPushButton *m_cancel;
    QPushButton *m_add;
    CalloutInlineEditor *m_editor;
};

} // namespace tessaly
