#pragma once

#include "settings/Acknowledgement.h"
#include "settings/FontLicense.h"

#include <QList>
#include <QWidget>

class QLabel;
class QToolButton;

namespace tessaly {

class AcknowledgementRow;
class Theme;

// The "ACKNOWLEDGEMENTS" block at the foot of the About tab: a disclosure
// button that opens the libraries and font families the program carries,
// each a row of its own that opens to its licence text, and a rule below.
// Everything starts closed; any number of rows may be open at once. The
// lists are read from the resource root when the view is made (nothing is
// kept between views); a list that is empty leaves out its header.
class AcknowledgementsView : public QWidget {
    Q_OBJECT
public:
    explicit AcknowledgementsView(const Theme &theme, const QString &root = Acknowledgement::bundledRoot,
                                  QWidget *parent = nullptr);

    const QList<Acknowledgement> &libraries() const { return m_libraries; }
    const QList<FontLicense> &fonts() const { return m_fonts; }

    bool isExpanded() const;
    void setExpanded(bool expanded);
    QToolButton *disclosure() const { return m_disclosure; }
    // The group headers shown ("LIBRARIES", "FONTS"), in order.
    QList<QLabel *> headers() const { return m_headers; }
    // Library rows first, then font rows.
    const QList<AcknowledgementRow *> &rows() const { return m_rows; }
    QWidget *content() const { return m_content; }
    void setTheme(const Theme &theme);

private:
    QList<Acknowledgement> m_libraries;
    QList<FontLicense> m_fonts;
    QToolButton *m_disclosure;
    QWidget *m_content;
    QWidget *m_rule;
    QList<QLabel *> m_headers;
    QList<AcknowledgementRow *> m_rows;
};

} // namespace tessaly
