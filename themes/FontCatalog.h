#pragma once

#include <QFont>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessaly {

// The fixed font families the user may choose for the text pane and the
// rendered pane, each list cut down to the families installed here, and the
// small font constants several views share.
class FontCatalog {
public:
    enum class Category { system, monospaced, sansSerif, serif };
    static QString rawValue(Category category);
    static std::optional<Category> categoryFromRawValue(const QString &rawValue);
    static const QList<Category> &allCategories();

    struct FontEntry {
        QString family; // as the font database names it
        QString displayName;
        Category category;
        bool operator==(const FontEntry &other) const { return family == other.family; }
    };
    struct EditorFonts {
        QList<FontEntry> system;
        QList<FontEntry> open;
    };
    struct RenderedFontGroups {
        QList<FontEntry> system;
        QList<FontEntry> monospaced;
        QList<FontEntry> sansSerif;
        QList<FontEntry> serif;
    };

    using FamilySource = std::function<QStringList()>;

    // The catalog over the installed families of the font database; needs a
    // GUI application. Created on first use.
    static FontCatalog &shared();

    // The source is asked once, at the first list asked for; later installs
    // show only after a restart.
    explicit FontCatalog(FamilySource installedFamilies);

    // The fixed lists, keeping only installed families (exact, case-sensitive
    // names), in their fixed order.
    EditorFonts editorFonts();
    RenderedFontGroups renderedFonts();

    // The system font at 13 points, medium: the symbol buttons of the hover
    // toolbars. Needs a GUI application.
    static const QFont &toolbarIconFont();
    static constexpr QFont::Weight titleWeight = QFont::Bold;
    static constexpr QFont::Weight editorTitleWeight = QFont::Medium;
    static constexpr QFont::Weight blockLabelWeight = QFont::Medium;
    static constexpr QFont::Weight tableHeaderWeight = QFont::Medium;

    // The faces some item views ask for by name: the seven-segment digits of
    // timers and their phase names (a face the program carries itself), and
    // the serif face of math.
    static inline const QString timerDigitsFamily = QStringLiteral("DSEG7 Modern");
    static inline const QString timerLabelFamily = QStringLiteral("Share Tech");
    static inline const QString mathFamily = QStringLiteral("LM Roman 10");

    // A font of a named family at a size in pixels; the system font at that
    // size when the family is not installed. The faces the program carries
    // are registered on the first call. Needs a GUI application.
    static QFont namedFont(const QString &family, qreal size, QFont::Weight weight = QFont::Normal);
    // Whether the family can be drawn in (installed or carried).
    static bool hasFamily(const QString &family);

private:
    QList<FontEntry> installed(const QStringList &families, Category category);

    FamilySource m_source;
    std::optional<QSet<QString>> m_installed;
};

} // namespace tessaly
