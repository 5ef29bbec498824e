#pragma once

#include <QWidget>

namespace tessaly {

class ItemViewContext;

// The card that stands where a web picture or web video would be while
// loading remote media is switched off ("allowRemoteMedia"): a globe, the
// address on one line (cut short in the middle) and "Remote media —
// loading disabled" under it, on a faint rounded card as wide as the pane.
// Nothing is fetched. It answers no click.
class RemoteMediaPlaceholder : public QWidget {
    Q_OBJECT
public:
    RemoteMediaPlaceholder(ItemViewContext &context, const QString &url, QWidget *parent = nullptr);

    const QString &url() const { return m_url; }
    // The address as drawn in a width, cut short in the middle when it
    // does not fit.
    QString shownURL(int width) const;

    static inline const QString notice = QStringLiteral("Remote media \u2014 loading disabled");

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Layout;
    Layout layout(int width) const;

    ItemViewContext &m_context;
    QString m_url;
};

} // namespace tessaly
