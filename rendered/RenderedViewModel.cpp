#include "RenderedViewModel.h"

#include "RenderedHtml.h"
#include "RenderedMarkdown.h"
#include "SectionBuilder.h"

#include "code/CodeLanguageDetector.h"
#include "database/DatabaseError.h"
#include "platform/Logging.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "storage/Hasher.h"
#include "vault/VaultError.h"
#include "vault/VaultManager.h"
#include "vault/WindowContext.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tessaly {

namespace {

const QStringList defaultUplifted{QStringLiteral("task"), QStringLiteral("highlight"), QStringLiteral("question"),
                                  QStringLiteral("quotation")};

QSet<QString> setOf(const QStringList &list) { return QSet<QString>(list.begin(), list.end()); }

// Removes the first occurrence, or appends when there is none.
void toggle(QStringList &list, const QString &value)
{
    const qsizetype index = list.indexOf(value);
    if (index >= 0)
        list.removeAt(index);
    else
        list.push_back(value);
}

// Sets the language of every code block that has none to what the
// detection answers for its text; whether any got one. A block that gets
// one, its group and its section get new identities; a section where no
// block gets one is not written to.
bool setDetectedLanguages(RenderedSection &section, const RenderedViewModel::LanguageDetection &detect)
{
    if (!detect)
        return false;
    struct Found {
        qsizetype group;
        qsizetype chunk;
        QString language;
    };
    QList<Found> found;
    const QList<CategoryGroup> &groups = section.categoryGroups;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const QList<Chunk> &chunks = groups[g].chunks;
        for (qsizetype c = 0; c < chunks.size(); ++c) {
            if (chunks[c].kind != Chunk::Kind::codeBlock || chunks[c].language())
                continue;
            QStringList lines;
            lines.reserve(chunks[c].items.size());
            for (const NoteItem &item : chunks[c].items)
                lines.push_back(item.content);
            if (std::optional<QString> language = detect(lines.join(QLatin1Char('\n'))))
                found.append({g, c, std::move(*language)});
        }
    }
    for (Found &f : found) {
        CategoryGroup &group = section.categoryGroups[f.group];
        Chunk &chunk = group.chunks[f.chunk];
        chunk.setLanguage(std::move(f.language));
        chunk.identity.renew();
        group.identity.renew();
    }
    if (!found.isEmpty())
        section.identity.renew();
    return !found.isEmpty();
}

bool setDetectedLanguages(QList<RenderedSection> &sections, const RenderedViewModel::LanguageDetection &detect)
{
    bool found = false;
    for (RenderedSection &section : sections)
        found = setDetectedLanguages(section, detect) || found;
    return found;
}

} // namespace

RenderedViewModel::RenderedViewModel(WindowContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_detectLanguage(&detectCodeLanguage)
    , m_buildWatcher(new QFutureWatcher<Build>(this))
{
    connect(m_buildWatcher, &QFutureWatcherBase::finished, this, &RenderedViewModel::buildFinished);
    // Languages are guessed on the highlighter's thread: a block whose guess
    // has not come back shows without a language (the detection answers
    // none meanwhile) and gets it when the guess does.
    connect(&CodeLanguageDetector::shared(), &CodeLanguageDetector::detected, this, [this] {
        if (setDetectedLanguages(m_sections, m_detectLanguage)) {
            // The sections kept for reuse were built before the guess: the
            // next build makes them anew, with the guess from the cache.
            clearReuse();
            Q_EMIT sectionsChanged();
        }
    });
}

// A build that still runs reads only its own copies; its result goes with
// the watcher.
RenderedViewModel::~RenderedViewModel() = default;

void RenderedViewModel::report(QtMsgType level, const char *logLine, const QString &what, const QString &reason)
{
    if (level == QtCriticalMsg)
        qCCritical(log::renderedViewModel, logLine, qUtf8Printable(reason));
    else
        qCWarning(log::renderedViewModel, logLine, qUtf8Printable(reason));
    Q_EMIT failed(what + QStringLiteral(": ") + reason);
}

PrefixMapping RenderedViewModel::prefixMapping() const { return m_context.prefixMapping(); }

void RenderedViewModel::setVaultSettings(const std::optional<VaultSettings> &settings)
{
    if (settings == m_vaultSettings)
        return;
    m_vaultSettings = settings;
    Q_EMIT vaultSettingsChanged();
}

void RenderedViewModel::startObserving(qint64 noteId)
{
    const bool noteSwitch = m_noteId && *m_noteId != noteId;
    m_observation.cancel();
    const bool idChanged = m_noteId != noteId;
    m_noteId = noteId;
    if (noteSwitch)
        m_shouldScrollToTop = true;

    const quint64 serial = ++m_observationSerial;
    // The builds of the previous observation are of no use any more.
    dropBuilds();
    // Each delivery queues its own rebuild request, so that no rebuild starts
    // inside the delivery or inside this call. The job is dropped with the
    // model, and when another observation has started meanwhile.
    m_observation = m_context.database().observeItems(
        noteId,
        [this, serial](QList<NoteItem> items) {
            QMetaObject::invokeMethod(
                this,
                [this, serial, items = std::move(items)]() mutable {
                    if (serial != m_observationSerial)
                        return;
                    requestBuild(std::move(items));
                },
                Qt::QueuedConnection);
        },
        [this](const DatabaseError &error) {
            report(QtCriticalMsg, "Observation error: %s", tr("The note's items could not be read"), error.description());
        });
    if (idChanged)
        Q_EMIT noteIdChanged();
}

void RenderedViewModel::reload()
{
    if (!m_noteId)
        return;
    rebuildFromDatabase();
}

void RenderedViewModel::rebuildFromDatabase()
{
    QList<NoteItem> items;
    try {
        items = m_context.database().fetchItems(*m_noteId);
    } catch (const DatabaseError &error) {
        report(QtWarningMsg, "Rebuild error: %s", tr("The note's items could not be read"), error.description());
        return;
    }
    rebuild(items);
}

bool RenderedViewModel::rebuild(const QList<NoteItem> &items)
{
    dropBuilds();
    RenderedBuild::Input input = buildInput(items);
    input.reuse = std::exchange(m_reuse, {});
    return applyBuild(RenderedBuild::run(std::move(input)));
}

RenderedBuild::Input RenderedViewModel::buildInput(QList<NoteItem> items)
{
    if (m_noteId)
        resolvePreference();
    RenderedBuild::Input input;
    input.items = std::move(items);
    input.uplifted = setOf(defaultUplifted);
    if (m_displayPreference) {
        input.hidden = setOf(m_displayPreference->hiddenCategories);
        input.categoryOrder = m_displayPreference->categoryOrder;
        input.uplifted = setOf(m_displayPreference->upliftedCategories);
        Hasher prefHasher;
        m_displayPreference->hash(prefHasher);
        input.prefHash = prefHasher.finalize();
    }
    input.mapping = prefixMapping();
    input.inlineFormattingDisabled = m_context.settings().boolValue(QStringLiteral("inlineFormattingDisabled"), true);
    input.lastItemsHash = m_lastItemsHash;
    input.lastPrefHash = m_lastPrefHash;
    input.previous = m_sections;
    return input;
}

bool RenderedViewModel::applyBuild(RenderedBuild::Result result)
{
    // Before the guard: a changed mapping or setting must refresh the
    // directives even when nothing else is rebuilt.
    setFindDirectives(std::move(result.findDirectives));
    if (!result.rebuilt) {
        if (m_reuse.isEmpty())
            m_reuse = std::move(result.reuse);
        if (result.rebound)
            takeSections(std::move(result.sections));
        return false;
    }
    m_lastItemsHash = result.itemsHash;
    m_lastPrefHash = result.prefHash;
    const bool changed = finishFresh(result) || result.sectionsChanged;
    if (m_reuse.isEmpty())
        m_reuse = std::move(result.reuse);
    // Taken even when equal to those shown: they read this build's items.
    takeSections(std::move(result.sections));
    if (changed)
        Q_EMIT sectionsChanged();
    m_anchors = std::move(result.anchors);
    return true;
}

void RenderedViewModel::takeSections(QList<RenderedSection> sections)
{
    // The replaced ones can be the last hold on an older list of the note's
    // items, all of them: let go on a worker.
    QThreadPool::globalInstance()->start(
        [replaced = std::exchange(m_sections, std::move(sections))]() mutable { replaced = {}; });
}

bool RenderedViewModel::finishFresh(RenderedBuild::Result &result) const
{
    // Code languages are guessed here, on the detector's thread, and only
    // for the sections built anew; the Reuse keeps them with the guesses.
    bool found = false;
    if (!m_detectLanguage)
        return false;
    for (RenderedSection &section : result.sections) {
        if (result.fresh.count(section.heading) && setDetectedLanguages(section, m_detectLanguage)) {
            result.reuse.update(section);
            found = true;
        }
    }
    result.fresh.clear();
    return found;
}

void RenderedViewModel::requestBuild(QList<NoteItem> items)
{
    m_pendingBuild.emplace(++m_buildSerial, buildInput(std::move(items)));
    if (!m_buildRunning)
        startPendingBuild();
}

void RenderedViewModel::startPendingBuild()
{
    if (!m_pendingBuild)
        return;
    auto [serial, input] = std::move(*m_pendingBuild);
    m_pendingBuild.reset();
    // The sections shown may have changed since the request (a guess came
    // back, a synchronous rebuild ran).
    input.previous = m_sections;
    input.lastItemsHash = m_lastItemsHash;
    input.lastPrefHash = m_lastPrefHash;
    input.reuse = std::exchange(m_reuse, {});
    const quint64 epoch = m_reuseEpoch;
    m_buildRunning = true;
    m_buildWatcher->setFuture(QtConcurrent::run([serial, epoch, input = std::move(input)]() mutable {
        return Build{serial, epoch, RenderedBuild::run(std::move(input))};
    }));
}

void RenderedViewModel::buildFinished()
{
    m_buildRunning = false;
    Build build = m_buildWatcher->future().takeResult();
    // What the reuse was cleared for meanwhile is in the one the build
    // brings back.
    if (build.reuseEpoch != m_reuseEpoch) {
        build.result.reuse.clear();
        build.result.rebound = false;
        // And the sections it took from there lack the guesses that came
        // back meanwhile.
        for (const RenderedSection &section : std::as_const(build.result.sections))
            build.result.fresh.insert(section.heading);
    }
    if (build.serial == m_buildSerial) {
        if (applyBuild(std::move(build.result))) {
            ++m_rebuildGeneration;
            Q_EMIT rebuildGenerationChanged();
        }
    } else if (m_reuse.isEmpty()) {
        // Outdated, but what it built serves the next build once finished
        // as an applied build's is.
        finishFresh(build.result);
        m_reuse = std::move(build.result.reuse);
    }
    startPendingBuild();
}

void RenderedViewModel::dropBuilds()
{
    ++m_buildSerial;
    m_pendingBuild.reset();
}

void RenderedViewModel::clearReuse()
{
    m_reuse.clear();
    ++m_reuseEpoch;
}

void RenderedViewModel::resolvePreference()
{
    DisplayPreference preference;
    try {
        preference = m_context.database().fetchDisplayPreference(*m_noteId);
    } catch (const DatabaseError &error) {
        // Logged only: the defaults stand in, and the pane still shows the
        // note; an edit of the preference reports its own failure.
        qCWarning(log::renderedViewModel, "Display preference read error: %s", qUtf8Printable(error.description()));
        preference = DisplayPreference(*m_noteId, m_context.settings());
        if (m_vaultSettings) {
            preference.collapsedSections.clear();
            preference.hiddenCategories = m_vaultSettings->defaultHiddenCategories;
            preference.categoryOrder = m_vaultSettings->defaultCategoryOrder;
            preference.upliftedCategories = m_vaultSettings->defaultUpliftedCategories;
        }
    }
    setDisplayPreference(preference);
    setCollapsedSections(setOf(preference.collapsedSections));
}

void RenderedViewModel::setDisplayPreference(const DisplayPreference &preference)
{
    if (m_displayPreference == preference)
        return;
    m_displayPreference = preference;
    Q_EMIT displayPreferenceChanged();
}

void RenderedViewModel::setCollapsedSections(const QSet<QString> &collapsed)
{
    if (collapsed == m_collapsedSections)
        return;
    m_collapsedSections = collapsed;
    Q_EMIT collapsedSectionsChanged();
}

void RenderedViewModel::setFindDirectives(QList<FindDirective> directives)
{
    if (directives == m_findDirectives)
        return;
    m_findDirectives = std::move(directives);
    Q_EMIT findDirectivesChanged();
}

std::optional<qint64> RenderedViewModel::anchorLine(qint64 editorLine) const
{
    // The line itself, else the greatest shown line before it.
    const auto after = std::upper_bound(m_anchors.cbegin(), m_anchors.cend(), editorLine,
                                        [](qint64 line, const auto &anchor) { return line < anchor.first; });
    if (after == m_anchors.cbegin())
        return std::nullopt;
    return std::prev(after)->second;
}

bool RenderedViewModel::holdsOpenNotesPreference() const
{
    return m_displayPreference && m_noteId && m_displayPreference->noteId == *m_noteId;
}

DisplayPreference RenderedViewModel::editBase() const
{
    if (holdsOpenNotesPreference())
        return *m_displayPreference;
    // Before the open note's first rebuild the copy is missing or still the
    // previous note's: edit the open note's stored preference instead.
    try {
        return m_context.database().fetchDisplayPreference(*m_noteId);
    } catch (const DatabaseError &error) {
        // Logged only: the edit goes on from the defaults, and its save
        // reports its own failure.
        qCWarning(log::renderedViewModel, "Display preference read error: %s", qUtf8Printable(error.description()));
        return DisplayPreference(*m_noteId, m_context.settings());
    }
}

void RenderedViewModel::savePreference(const DisplayPreference &preference)
{
    try {
        m_context.database().saveDisplayPreference(preference);
    } catch (const DatabaseError &error) {
        report(QtWarningMsg, "Display preference save error: %s", tr("The display preference could not be saved"), error.description());
    }
}

void RenderedViewModel::toggleCollapsed(const QString &heading)
{
    if (!m_noteId)
        return;
    DisplayPreference preference = editBase();
    // A heading stored twice loses one occurrence per toggle, and each
    // toggle that removes one expands the section.
    const bool wasCollapsed = preference.collapsedSections.contains(heading);
    toggle(preference.collapsedSections, heading);
    QSet<QString> collapsed = holdsOpenNotesPreference() ? m_collapsedSections : setOf(preference.collapsedSections);
    if (wasCollapsed)
        collapsed.remove(heading);
    else
        collapsed.insert(heading);
    setDisplayPreference(preference);
    setCollapsedSections(collapsed);
    savePreference(preference);
    // No rebuild: the pane reads the collapsed set itself.
}

void RenderedViewModel::setCategoryOrder(const QStringList &order)
{
    if (!m_noteId)
        return;
    DisplayPreference preference = editBase();
    preference.categoryOrder = order;
    setDisplayPreference(preference);
    savePreference(preference);
    rebuildFromDatabase();
}

void RenderedViewModel::toggleUplifted(const QString &key)
{
    if (!m_noteId)
        return;
    DisplayPreference preference = editBase();
    toggle(preference.upliftedCategories, key);
    setDisplayPreference(preference);
    savePreference(preference);
    rebuildFromDatabase();
}

void RenderedViewModel::toggleHidden(const QString &key)
{
    if (!m_noteId)
        return;
    DisplayPreference preference = editBase();
    toggle(preference.hiddenCategories, key);
    setDisplayPreference(preference);
    savePreference(preference);
    writeVaultDisplayDefaults();
    rebuildFromDatabase();
}

void RenderedViewModel::writeVaultDisplayDefaults()
{
    const std::shared_ptr<VaultManager> vault = m_context.vault();
    if (!vault)
        return;
    // The display defaults are JSON text of a list, as the settings panel
    // stores them.
    const VaultSettings defaults = VaultSettings::fromDefaults(m_context.settings());
    setVaultSettings(defaults);
    try {
        vault->writeSettings(defaults);
    } catch (const VaultError &error) {
        report(QtWarningMsg, "Vault settings write error: %s", tr("The vault's display defaults could not be written"), error.message());
    }
}

QList<RenderedSection> RenderedViewModel::buildSections(const QList<NoteItem> &items, const QSet<QString> &hidden,
                                                        const QStringList &categoryOrder,
                                                        const QSet<QString> &uplifted)
{
    return SectionBuilder::buildSections(items, hidden, categoryOrder, uplifted);
}

QString RenderedViewModel::renderedMarkdown(MarkdownFlavor flavor, bool includeMedia) const
{
    RenderedMarkdown::Options options{flavor, includeMedia,
                                      m_context.settings().boolValue(QStringLiteral("smartTypography")).value_or(true),
                                      typographyLocale()};
    return RenderedMarkdown::document(m_sections, m_findDirectives, stockQuotes(), options);
}

QString RenderedViewModel::renderedHTML() const
{
    const Settings &settings = m_context.settings();
    RenderedHtml::Options options{settings.boolValue(QStringLiteral("inlineFormattingDisabled")).value_or(true),
                                  settings.boolValue(QStringLiteral("smartTypography")).value_or(true),
                                  typographyLocale()};
    return RenderedHtml::document(m_sections, m_findDirectives, stockQuotes(), options);
}

} // namespace tessaly

#include "moc_RenderedViewModel.cpp"
