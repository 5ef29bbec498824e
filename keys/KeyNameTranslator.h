#pragma once

#include <QTranslator>

namespace tessaly {

// Makes Qt's own key texts (menu shortcuts, QKeySequence::NativeText) call
// the Meta key what the desktop calls it, "Super", as the settings do
// (KeyCombo::displayString). Every other text is left to the next
// translator. Installed once on the application.
class KeyNameTranslator : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
};

} // namespace tessaly
