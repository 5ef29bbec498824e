#pragma once

#include "Chunk.h"
#include "MarkdownFlavor.h"
#include "RenderedBuild.h"
#include "RenderedSection.h"
#include "SectionBuilder.h"
#include "TypographyLocale.h"

#include "TessalyCore/FindDirective.h"
#include "TessalyCore/PrefixMapping.h"
#include "database/ValueObservation.h"
#include "rendered/CachedQuote.h"
#include "storage/DisplayPreference.h"
#include "storage/NoteItem.h"
#include "vault/VaultSettings.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QFutureWatcher>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tessaly {

class WindowContext;

// What the rendered pane of one window shows: the open note's items
// regrouped into sections, category groups and chunks, the note's display
// preference and find directives, and a line index that lets the pane follow
// the editor's cursor. It observes the open note's items in the database and
// rebuilds after each delivery that brings something new.
//
// Every failure of a database or vault step is logged; those that lose an
// edit or leave the pane stale are also reported through failed(), with a
// message the window can show. The window's services come from its
// WindowContext, read at each use.
//
// Main thread only. Every property signals only when its value changed.
class RenderedViewModel : public QObject {
    Q_OBJECT
public:
    using Chunk = tessaly::Chunk;
    // Answers the language of a code block's text, or none.
    using LanguageDetection = std::function<std::optional<QString>(const QString &)>;

    // Reads "prefixMapping", "inlineFormattingDisabled" and the display
    // defaults from the context's settings; detects code languages with
    // highlight.js.
    explicit RenderedViewModel(WindowContext &context, QObject *parent = nullptr);
    ~RenderedViewModel() override;

    void setLanguageDetection(LanguageDetection detection)
    {
        m_detectLanguage = std::move(detection);
        clearReuse(); // sections built so far carry the former's languages
    }

    const QList<RenderedSection> &sections() const { return m_sections; }
    const std::optional<DisplayPreference> &displayPreference() const { return m_displayPreference; }
    const QSet<QString> &collapsedSections() const { return m_collapsedSections; }
    const QList<FindDirective> &findDirectives() const { return m_findDirectives; }
    // The setting "prefixMapping", or the default mapping.
    PrefixMapping prefixMapping() const;
    // Counts the rebuilds caused by the observation that changed anything.
    qint64 rebuildGeneration() const { return m_rebuildGeneration; }

    // Set when another note starts being watched, read by the pane at the
    // rebuild that shows it; or when the window asks for it (a note shown
    // again from the database), signalled (scrollToTopRequested): the same
    // note may rebuild to nothing new, and a flag left for the next rebuild
    // would be spent by the first edit instead of following its caret. The
    // pane clears it once it has jumped to the top.
    bool shouldScrollToTop() const { return m_shouldScrollToTop; }
    void requestScrollToTop()
    {
        m_shouldScrollToTop = true;
        Q_EMIT scrollToTopRequested();
    }
    void clearShouldScrollToTop() { m_shouldScrollToTop = false; }

    const std::optional<VaultSettings> &vaultSettings() const { return m_vaultSettings; }
    void setVaultSettings(const std::optional<VaultSettings> &settings);

    std::optional<qint64> noteId() const { return m_noteId; }
    bool isObserving() const { return m_observation.isActive(); }

    // Watches the note's items in the context's database: every delivery,
    // the first one included, asks for one rebuild, made on a worker thread
    // and applied on the main thread. A rebuild asked for while another runs
    // waits for it, and the one that ran is then dropped unapplied, as is
    // every build outdated by a synchronous rebuild or another observation.
    // Cancels the previous observation; a note switch sets shouldScrollToTop.
    // A failed delivery is reported.
    void startObserving(qint64 noteId);
    // Whether a rebuild asked for by the observation is not applied yet.
    bool isBuilding() const { return m_buildRunning || m_pendingBuild.has_value(); }
    // Reads the items once and rebuilds; rebuildGeneration stays. Does nothing
    // without a note; a failed read is reported.
    void reload();
    // Resolves the preference and the find directives, then rebuilds unless
    // the items and the preference hash as at the last rebuild. True when it
    // rebuilt. Synchronous: a rebuild of the observation not applied yet is
    // dropped.
    bool rebuild(const QList<NoteItem> &items);
    // The first line of the chunk that shows the line, or of the last shown
    // chunk before it; none before every shown item.
    std::optional<qint64> anchorLine(qint64 editorLine) const;

    // Display preference edits of the open note; none without a note. A
    // failed save is reported; the pane keeps showing the edit.
    void toggleCollapsed(const QString &heading);
    void setCategoryOrder(const QStringList &order);
    void toggleUplifted(const QString &key);
    void toggleHidden(const QString &key);
    // Copies the user's display defaults into vaultSettings and the vault's
    // settings file; nothing without a vault. A failed write is reported;
    // vaultSettings keeps the new values.
    void writeVaultDisplayDefaults();

    // The stock service's current quotes, or none without a service.
    QuoteTable stockQuotes() const { return m_quoteSource ? m_quoteSource() : QuoteTable(); }
    // Where stockQuotes() comes from: the window sets the stock service's
    // cache; empty means no service.
    void setStockQuoteSource(std::function<QuoteTable()> source) { m_quoteSource = std::move(source); }

    // The locale whose quotation marks and separators the exports use: the
    // current one at each use, unless one is set.
    void setLocale(const std::optional<QLocale> &locale) { m_locale = locale; }
    TypographyLocale typographyLocale() const { return TypographyLocale(m_locale.value_or(QLocale())); }

    // The shown note as one Markdown document in the flavour, with or
    // without media lines; smart typography by the setting
    // "smartTypography" (on unless it holds false).
    QString renderedMarkdown(MarkdownFlavor flavor, bool includeMedia) const;
    // The shown note as an HTML fragment; typography and inline formatting
    // by "smartTypography" and "inlineFormattingDisabled" (each true unless
    // it holds false).
    QString renderedHTML() const;

    static QList<RenderedSection> buildSections(const QList<NoteItem> &items, const QSet<QString> &hidden,
                                                const QStringList &categoryOrder, const QSet<QString> &uplifted);

Q_SIGNALS:
    void sectionsChanged();
    void displayPreferenceChanged();
    void collapsedSectionsChanged();
    void findDirectivesChanged();
    void rebuildGenerationChanged();
    void vaultSettingsChanged();
    void noteIdChanged();
    void scrollToTopRequested();

    // A database or vault step failed (already logged): what failed and why,
    // in words the window can show. Emitted once per failed step.
    void failed(const QString &message);

private:
    // Logs the failure at the given level with its log line (a printf
    // format whose one %s is the reason) and emits failed() with what went
    // wrong and why.
    void report(QtMsgType level, const char *logLine, const QString &what, const QString &reason);
    void resolvePreference();
    void setDisplayPreference(const DisplayPreference &preference);
    void setCollapsedSections(const QSet<QString> &collapsed);
    void setFindDirectives(QList<FindDirective> directives);
    // Resolves the preference and gathers what a build reads besides the
    // items.
    RenderedBuild::Input buildInput(QList<NoteItem> items);
    // Detects the code languages of the sections the build made anew, in
    // them and in its Reuse; whether any was found.
    bool finishFresh(RenderedBuild::Result &result) const;
    // Shows these sections instead, the replaced ones let go on a worker.
    void takeSections(QList<RenderedSection> sections);
    // Applies a build that is not outdated; true when it rebuilt.
    bool applyBuild(RenderedBuild::Result result);
    // The observation's rebuilds.
    void requestBuild(QList<NoteItem> items);
    void startPendingBuild();
    void buildFinished();
    // Drops the rebuilds not applied yet.
    void dropBuilds();
    void clearReuse();
    // Whether displayPreference is the open note's (not yet the previous
    // note's, right after a switch).
    bool holdsOpenNotesPreference() const;
    DisplayPreference editBase() const;
    void savePreference(const DisplayPreference &preference);
    // Reads the items and rebuilds; a failed read is reported.
    void rebuildFromDatabase();

    WindowContext &m_context;
    LanguageDetection m_detectLanguage;

    QList<RenderedSection> m_sections;
    std::optional<DisplayPreference> m_displayPreference;
    QSet<QString> m_collapsedSections;
    QList<FindDirective> m_findDirectives;
    qint64 m_rebuildGeneration = 0;
    quint64 m_lastItemsHash = 0;
    quint64 m_lastPrefHash = 0;
    // Each shown line with the first line of its chunk, by line.
    std::vector<std::pair<qint64, qint64>> m_anchors;
    // The last build's sections with their items, for the next rebuild; lent
    // to the build that runs.
    SectionBuilder::Reuse m_reuse;
    // Counts the clears of m_reuse: a build that ran meanwhile brings back
    // what is no longer to be reused.
    quint64 m_reuseEpoch = 0;
    // Counts the rebuilds asked for: only the build of the last one applies.
    quint64 m_buildSerial = 0;
    struct Build {
        quint64 serial = 0;
        quint64 reuseEpoch = 0;
        RenderedBuild::Result result;
    };
    QFutureWatcher<Build> *m_buildWatcher;
    bool m_buildRunning = false;
    // Asked for while a build runs: waits for it.
    std::optional<std::pair<quint64, RenderedBuild::Input>> m_pendingBuild;
    bool m_shouldScrollToTop = false;
    std::optional<VaultSettings> m_vaultSettings;
    ValueObservation m_observation;
    // Tells the rebuild jobs of an earlier observation, still queued, from
    // those of the current one.
    quint64 m_observationSerial = 0;
    std::optional<qint64> m_noteId;
    std::function<QuoteTable()> m_quoteSource;
    std::optional<QLocale> m_locale;
};

} // namespace tessaly
