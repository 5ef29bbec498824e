#pragma once

#include <QObject>

namespace tessaly {

// The desktop's preference for light or dark, as the user set it for the
// whole desktop; never the appearance this application forces on itself.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isDark() const = 0;

Q_SIGNALS:
    // After the preference changed; isDark() answers with the new value.
    void darkChanged();
};

} // namespace tessaly
