/*
 * Builds one note's rendered model in a temporary folder, without touching the user's data. The
 * constructor writes the scratch settings, stores the note and its synced items, adjusts the
 * display preference, and then runs an event loop until the view model has rebuilt once. That
 * order matters: settings come before the sync that depends on them, and items and preferences are
 * in the database before observation starts, so the first rebuild already includes them. The
 * option reader fills the struct that the constructor consumes, and a separate helper resolves a
 * locale argument.
 */
#include "RenderedNote.h"

#include "MappingOption.h"

#include "code/CodeHighlightService.h"
#include "platform/Settings.h"
#include "rendered/RenderedViewModel.h"
#include "storage/AppDatabase.h"
#include "storage/Note.h"
#include "storage/SyncEngine.h"
#include "vault/WindowContext.h"

#include <QEventLoop>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>

namespace tessaly::dev {

namespace {

// An absent option and an empty one differ: no value keeps the fallback, while an empty value
// means an empty list, where a plain split would give one empty string. "a,b" gives two entries.
QStringList split(const std::optional<QString> &value, const QStringList &fallback)
{
    if (!value)
        return fallback;
    return value->isEmpty() ? QStringList() : value->split(QLatin1Char(','));
}

} // namespace

// Members are destroyed in reverse order, so the model goes before the context, database and
// settings it was built on, and the folder holding their files goes last.
struct RenderedNote::Parts {
    QTemporaryDir scratch;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<WindowContext> context;
    std::unique_ptr<RenderedViewModel> model;
};

RenderedNote::Options RenderedNote::readOptions(Args &args)
{
    Options options;
    for (const QString &name : split(args.option(QStringLiteral("--locked")), {})) {
        const auto type = ItemType::fromRawValue(name);
        if (!type)
            throw UsageError(QStringLiteral("unknown item type: ") + name);
        options.locked.insert(*type);
    }
    options.blocksDisabled = args.flag(QStringLiteral("--blocks-disabled"));
    options.mapping = mappingOption(args);
    options.hidden = args.option(QStringLiteral("--hidden"));
    options.uplifted = args.option(QStringLiteral("--uplifted"));
    options.order = args.option(QStringLiteral("--order"));
    return options;
}

RenderedNote::RenderedNote(const Options &options, const QString &text)
    : m_parts(std::make_unique<Parts>())
{
    Parts &p = *m_parts;
    if (!p.scratch.isValid())
        throw UsageError(QStringLiteral("cannot create a temporary folder"));
    p.settings = std::make_unique<Settings>(p.scratch.filePath(QStringLiteral("settings.json")));
    p.settings->setString(QStringLiteral("prefixMapping"), options.mapping.rawValue());
    for (auto it = options.settings.cbegin(); it != options.settings.cend(); ++it)
        p.settings->setBool(it.key(), it.value());
    // An unset key counts as disabled, so inline formatting is on here only when options.settings
    // stores false for it.
    const bool inlineFormattingDisabled =
        p.settings->boolValue(QStringLiteral("inlineFormattingDisabled")).value_or(true);

    p.db = std::make_unique<AppDatabase>(p.scratch.filePath(QStringLiteral("db.sqlite")), Clock::system(),
                                         p.settings.get());
    Note note(QStringLiteral("Note"), p.db->clock());
    note.rawText = text;
    p.db->saveNote(note);
    SyncEngine engine(options.mapping);
    engine.store(*p.db, note,
                 engine.sync(*note.id, text, options.locked, options.blocksDisabled, inlineFormattingDisabled));
    // A list whose option is absent keeps the value just fetched, and --hidden with an empty value
    // clears that list.
    if (options.hidden || options.uplifted || options.order) {
        DisplayPreference preference = p.db->fetchDisplayPreference(*note.id);
        preference.hiddenCategories = split(options.hidden, preference.hiddenCategories);
        preference.upliftedCategories = split(options.uplifted, preference.upliftedCategories);
        preference.categoryOrder = split(options.order, preference.categoryOrder);
        p.db->saveDisplayPreference(preference);
    }

    p.context = std::make_unique<WindowContext>(*p.db, *p.settings);
    p.model = std::make_unique<RenderedViewModel>(*p.context);
    QEventLoop loop;
    QObject::connect(p.model.get(), &RenderedViewModel::rebuildGenerationChanged, &loop, &QEventLoop::quit);
    // Either the rebuild signal or this timer ends the loop; a generation still at 0 afterwards
    // means that the time ran out.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    p.model->startObserving(*note.id);
    loop.exec();
    if (p.model->rebuildGeneration() == 0)
        throw CommandFailure(QStringLiteral("no rebuild within 10 seconds"));
    // The code blocks' guessed languages, which come back from the
    // highlighter's thread.
    CodeHighlightService::shared().waitForAnswers();
}

// Defined here because unique_ptr needs the complete Parts type to delete it.
RenderedNote::~RenderedNote() = default;

RenderedViewModel &RenderedNote::model() { return *m_parts->model; }

QLocale localeOption(Args &args)
{
    const auto name = args.option(QStringLiteral("--locale"));
    if (!name)
        return QLocale();
    const QLocale locale(*name);
    // QLocale falls back to the C locale for a name it doesn't know, so C is accepted only when it
    // was asked for by name.
    if (locale.language() == QLocale::C && *name != QLatin1String("C") && *name != QLatin1String("POSIX"))
        throw UsageError(QStringLiteral("--locale: unknown locale: ") + *name);
    return locale;
}

} // namespace tessaly::dev
