/*
 * Keeps the copy format and the default time to live in the settings and owns the vault and media
 * sections next to them. The getters read the settings on every call and cache nothing. A write
 * comes back to the controls through Settings::changed, which the constructor turns into
 * valuesChanged(). Typed day counts pass through commitTTLText() and stepper clicks through
 * stepTTL(); both end in storeDays().
 */
#include "DataSettingsModel.h"

#include "platform/Settings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaly {

DataSettingsModel::DataSettingsModel(Settings &settings, FolderJobRunner &runner, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_vault(settings, runner)
    , m_media(settings, runner)
{
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        if (key == copyFormatKey || key == ttlEnabledKey || key == ttlDaysKey)
            Q_EMIT valuesChanged();
    });
}

void DataSettingsModel::load()
{
    m_vault.load();
    m_media.load();
}

const QList<DataSettingsModel::CopyFormatOption> &DataSettingsModel::copyFormatOptions()
{
    static const QList<CopyFormatOption> options{
        {QStringLiteral("Plain Text"), QStringLiteral("plain")},
        {QStringLiteral("Markdown"), QStringLiteral("markdown")},
        {QStringLiteral("Rich Text"), QStringLiteral("richText")},
    };
    return options;
}

std::optional<int> DataSettingsModel::copyFormatIndex() const
{
    // A missing key means Markdown, index 1 of the options. A key that is present but holds no
    // text, or an unknown name, gives no selection instead, so the picker does not pretend to know
    // it.
    if (!m_settings.contains(copyFormatKey))
        return 1;
    const std::optional<QString> stored = m_settings.stringValue(copyFormatKey);
    if (!stored)
        return std::nullopt;
    const QList<CopyFormatOption> &options = copyFormatOptions();
    for (int i = 0; i < options.size(); ++i) {
        if (options.at(i).value == *stored)
            return i;
    }
    return std::nullopt;
}

void DataSettingsModel::chooseCopyFormat(int index)
{
    if (index < 0 || index >= copyFormatOptions().size())
        return;
    m_settings.setString(copyFormatKey, copyFormatOptions().at(index).value);
}

bool DataSettingsModel::ttlEnabled() const { return m_settings.boolValue(ttlEnabledKey, false); }

void DataSettingsModel::setTTLEnabled(bool enabled) { m_settings.setBool(ttlEnabledKey, enabled); }

int DataSettingsModel::ttlDays() const
{
    // The range is tested before the cast, since converting a double beyond int is undefined
    // behaviour. 30.5 or NaN gives 30, while a stored 400 is returned as it is: the 1-365 limits
    // apply on commit and step, not on reading.
    const std::optional<double> stored = m_settings.numberValue(ttlDaysKey);
    if (!stored || !std::isfinite(*stored) || std::trunc(*stored) != *stored
        || *stored < double(std::numeric_limits<int>::min()) || *stored > double(std::numeric_limits<int>::max()))
        return defaultTTLDays;
    return int(*stored);
}

QString DataSettingsModel::ttlText() const { return m_locale.toString(ttlDays()); }

bool DataSettingsModel::commitTTLText(const QString &text, bool byReturn)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const int typed = m_locale.toInt(trimmed, &ok);
    if (ok) {
        // With "400" typed, Return stores 365 and leaving the field stores 400.
        storeDays(byReturn ? std::clamp(typed, minimumTTLDays, maximumTTLDays) : typed);
        return true;
    }
    // A whole number too large for the field still has a side to clamp to.
    if (byReturn) {
        if (const std::optional<bool> negative = outOfRangeSign(trimmed)) {
            storeDays(*negative ? minimumTTLDays : maximumTTLDays);
            return true;
        }
    }
    // Nothing stored; the field goes back to the stored count.
    Q_EMIT valuesChanged();
    return false;
}

std::optional<bool> DataSettingsModel::outOfRangeSign(const QString &text) const
{
    // Digits with the locale's signs and group separators only: no fraction,
    // no exponent.
    QString digits = text;
    for (const QString &mark : {m_locale.negativeSign(), m_locale.positiveSign(), m_locale.groupSeparator()}) {
        if (!mark.isEmpty())
            digits.remove(mark);
    }
    // In a locale with "." as decimal sign, "1.5" still holds the point here and is refused, while
    // "3,000,000,000" is reduced to digits and goes on to the size test.
    if (digits.isEmpty() || !std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    bool ok = false;
    const double value = m_locale.toDouble(text, &ok);
    if (!ok || !std::isfinite(value) || std::abs(value) <= double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return value < 0;
}

void DataSettingsModel::stepTTL(int delta)
{
    // The sum is formed in 64 bits because a stored count may lie near the int limits. A stored
    // 400 stepped down gives 399, which the clamp turns into 365.
    storeDays(int(std::clamp<qint64>(qint64(ttlDays()) + delta, minimumTTLDays, maximumTTLDays)));
}

void DataSettingsModel::storeDays(int days)
{
    // Compared before the write; afterwards the two would match whatever had been stored.
    const bool same = m_settings.numberValue(ttlDaysKey) == std::optional<double>(days);
    m_settings.setNumber(ttlDaysKey, days);
    // The field shows the stored count again even when nothing changed
    // ("045" typed over 45).
    if (same)
        Q_EMIT valuesChanged();
}

} // namespace tessaly

#include "moc_DataSettingsModel.cpp"
