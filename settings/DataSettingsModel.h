#pragma once

#include "MediaStorageModel.h"
#include "VaultSectionModel.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>

#include <optional>

namespace tessaly {

class FolderJobRunner;
class Settings;

// The Data settings tab: the copy format, the default time to live of new
// notes, and the vault and media storage sections. The panel is built anew
// each time its tab is selected and runs load() then.
//
// The copy format and the time to live are written only on the user's
// action, never while the controls are being filled: a stored value the
// picker does not know shows no selection and stays as it is.
//
// Main thread only.
class DataSettingsModel : public QObject {
    Q_OBJECT
public:
    static inline const QString copyFormatKey = QStringLiteral("copyFormat");
    static inline const QString ttlEnabledKey = QStringLiteral("defaultTTLEnabled");
    static inline const QString ttlDaysKey = QStringLiteral("defaultTTLDays");
    static constexpr int defaultTTLDays = 30;
    static constexpr int minimumTTLDays = 1;
    static constexpr int maximumTTLDays = 365;

    struct CopyFormatOption {
        QString title;
        QString value;
    };

    DataSettingsModel(Settings &settings, FolderJobRunner &runner, QObject *parent = nullptr);

    VaultSectionModel &vault() { return m_vault; }
    MediaStorageModel &media() { return m_media; }

    // The vault, then the external media folder, from the stored settings.
    void load();

    // "Plain Text", "Markdown", "Rich Text".
    static const QList<CopyFormatOption> &copyFormatOptions();
    // The option the stored value names ("markdown" when none is stored);
    // none for any other stored value.
    std::optional<int> copyFormatIndex() const;
    void chooseCopyFormat(int index);

    bool ttlEnabled() const;
    void setTTLEnabled(bool enabled);
    // The stored day count; 30 when none is stored or it is no whole number
    // a field can hold.
    int ttlDays() const;
    // The day count as the field shows it, in the locale's integer format.
    QString ttlText() const;
    // The field's text committed: by Return, which clamps to 1-365 (also a
    // number too large for an int), or by leaving the field, which stores
    // the number as typed. Text that is no whole number in the locale's
    // format, or left with a number beyond an int, stores nothing; false
    // then.
    bool commitTTLText(const QString &text, bool byReturn);
    // The stepper: one day up or down, within 1-365.
    void stepTTL(int delta);

    void setLocale(const QLocale &locale) { m_locale = locale; }
    const QLocale &locale() const { return m_locale; }

Q_SIGNALS:
    void valuesChanged();

private:
    void storeDays(int days);
    // For a whole number in the locale's format beyond what an int holds:
    // whether it is negative. None for anything else.
    std::optional<bool> outOfRangeSign(const QString &text) const;

    Settings &m_settings;
    VaultSectionModel m_vault;
    MediaStorageModel m_media;
    QLocale m_locale;
};

} // namespace tessaly
