// The rendered pane's structure of a note, for checking the grouping with
// fixtures: the note goes through the sync engine into a scratch database,
// the rendered view model observes it, and its sections, groups and chunks
// are printed as indented text.

#include "DevCommand.h"
#include "MappingOption.h"

#include "TessalyCore/JsonWriter.h"
#include "TessalyCore/PrefixMapping.h"
#include "platform/Settings.h"
#include "rendered/RenderedViewModel.h"
#include "storage/AppDatabase.h"
#include "storage/Note.h"
#include "storage/SyncEngine.h"
#include "vault/WindowContext.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

namespace tessaly::dev {
namespace {

QStringList listOption(Args &args, const QString &name, const QStringList &fallback)
{
    const auto text = args.option(name);
    if (!text)
        return fallback;
    if (text->isEmpty())
        return {};
    return text->split(QLatin1Char(','));
}

QString lines(const QList<NoteItem> &items)
{
    QStringList numbers;
    for (const NoteItem &item : items)
        numbers.push_back(QString::number(item.lineNumber));
    return QStringLiteral("lines=") + numbers.join(QLatin1Char(','));
}

void printSections(const QList<RenderedSection> &sections)
{
    for (const RenderedSection &section : sections) {
        writeLine(QStringLiteral("section ") + section.id());
        for (const CategoryGroup &group : section.categoryGroups) {
            QString line = QStringLiteral("  group ") + group.id() + QStringLiteral(" key=") + group.key();
            if (group.isSummary)
                line += QStringLiteral(" summary");
            else
                line += QStringLiteral(" run at=") + QString::number(group.sourcePosition.value_or(-1));
            writeLine(line);
            for (const Chunk &chunk : group.chunks) {
                QString text = QStringLiteral("    ") + Chunk::kindName(chunk.kind) + QLatin1Char(' ') + chunk.id();
                if (chunk.name)
                    text += QStringLiteral(" name=") + JsonWriter::quoted(*chunk.name);
                if (chunk.language)
                    text += QStringLiteral(" language=") + *chunk.language;
                if (chunk.kind == Chunk::Kind::tableBlock)
                    text += QStringLiteral(" columns=") + JsonWriter::array(chunk.columns);
                writeLine(text + QLatin1Char(' ') + lines(chunk.items));
            }
        }
    }
}

int runSections(Args &args)
{
    QSet<ItemType> locked;
    for (const QString &name : listOption(args, QStringLiteral("--locked"), {})) {
        const auto type = ItemType::fromRawValue(name);
        if (!type)
            throw UsageError(QStringLiteral("unknown item type: ") + name);
        locked.insert(*type);
    }
    const bool blocksDisabled = args.flag(QStringLiteral("--blocks-disabled"));
    const PrefixMapping mapping = mappingOption(args);
    const auto hidden = args.option(QStringLiteral("--hidden"));
    const auto uplifted = args.option(QStringLiteral("--uplifted"));
    const auto order = args.option(QStringLiteral("--order"));
    const bool anchors = args.flag(QStringLiteral("--anchors"));
    args.finish();
    const QString text = readStdinText();

    // A scratch database and settings file: the user's own never colour
    // the answer.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw UsageError(QStringLiteral("cannot create a temporary folder"));
    Settings settings(scratch.filePath(QStringLiteral("settings.json")));
    settings.setString(QStringLiteral("prefixMapping"), mapping.rawValue());
    AppDatabase db(scratch.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings);
    Note note(QStringLiteral("Note"), db.clock());
    note.rawText = text;
    db.saveNote(note);
    SyncEngine engine(mapping);
    engine.store(db, note, engine.sync(*note.id, text, locked, blocksDisabled, true));
    if (hidden || uplifted || order) {
        DisplayPreference preference = db.fetchDisplayPreference(*note.id);
        const auto split = [](const std::optional<QString> &value, const QStringList &fallback) {
            if (!value)
                return fallback;
            return value->isEmpty() ? QStringList() : value->split(QLatin1Char(','));
        };
        preference.hiddenCategories = split(hidden, preference.hiddenCategories);
        preference.upliftedCategories = split(uplifted, preference.upliftedCategories);
        preference.categoryOrder = split(order, preference.categoryOrder);
        db.saveDisplayPreference(preference);
    }

    WindowContext context(db, settings);
    RenderedViewModel model(context);
    QEventLoop loop;
    QObject::connect(&model, &RenderedViewModel::rebuildGenerationChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    model.startObserving(*note.id);
    loop.exec();
    if (model.rebuildGeneration() == 0)
        throw CommandFailure(QStringLiteral("no rebuild within 10 seconds"));
    printSections(model.sections());
    if (anchors) {
        const qsizetype lineCount = text.count(QLatin1Char('\n')) + 1;
        for (qsizetype line = 0; line < lineCount; ++line) {
            const auto anchor = model.anchorLine(line);
            writeLine(QStringLiteral("anchor %1 -> %2")
                          .arg(line)
                          .arg(anchor ? QString::number(*anchor) : QStringLiteral("none")));
        }
    }
    return 0;
}

const CommandRegistrar registrar{
    {QStringLiteral("sections"),
     QStringLiteral("sections [--mapping JSON] [--locked NAME,NAME] [--blocks-disabled] [--hidden KEY,KEY] [--uplifted KEY,KEY] "
                    "[--order KEY,KEY] [--anchors]\n"
                    "                         note text on stdin -> the rendered sections, groups and chunks"),
     runSections},
};

} // namespace
} // namespace tessaly::dev
