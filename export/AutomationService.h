#pragma once

#include "TypeOptionsProvider.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QThreadPool;

#include <memory>

namespace tessaly {

class AppDatabase;
class URLActionHandler;

// The actions other programs run on the notes, offered on the session bus
// as "com.orvend.Tessaly" at "/com/orvend/Tessaly", interface
// "com.orvend.Tessaly.Automation". An empty argument means "not given". A
// note travels as one compact JSON object {"id": uuid, "title",
// "createdAt", "updatedAt"}, lists as JSON arrays.
//
// Creating, adding text, reading content, listing and the note queries run
// on a thread pool and answer when done; opening and searching run on the
// main thread and leave their request on the URL handler for the window.
// Errors: "com.orvend.Tessaly.Error.NoteNotFound" ("Note not found"),
// "com.orvend.Tessaly.Error.Failed" with the database's message, and
// "org.freedesktop.DBus.Error.InvalidArgs" for an unknown format, a
// missing text, or a text over the text limit (TextLimit: "Text longer
// than 100,000 lines"), the note it would make by adding included; such a
// text is refused before anything is stored.
//
// The object lives on the main thread.
class AutomationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.orvend.Tessaly.Automation")
public:
    static inline const QString serviceName = QStringLiteral("com.orvend.Tessaly");
    static inline const QString objectPath = QStringLiteral("/com/orvend/Tessaly");
    static inline const QString interfaceName = QStringLiteral("com.orvend.Tessaly.Automation");
    static inline const QString noteNotFoundError = QStringLiteral("com.orvend.Tessaly.Error.NoteNotFound");
    static inline const QString failedError = QStringLiteral("com.orvend.Tessaly.Error.Failed");
    static inline const QString invalidArgsError = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

    // What a method answers: its text (none for the methods without one),
    // or an error's name and message.
    struct Reply {
        std::optional<QString> text;
        QString errorName;
        QString errorMessage;
        bool isError() const { return !errorName.isEmpty(); }
    };
    using Done = std::function<void(const Reply &)>;

    // The note's text as Markdown, and as an HTML page under its title.
    struct Conversions {
        std::function<QString(const QString &text)> markdown;
        std::function<QString(const QString &text, const QString &title)> html;
    };

    AutomationService(AppDatabase &database, URLActionHandler &handler,
                      std::function<TypeOptionsProvider::Choices()> choices, QObject *parent = nullptr);

    // Waits for the background methods still running.
    ~AutomationService() override;

    // The note's Markdown and HTML for GetNoteContent: the program's own
    // conversions unless replaced.
    void setConversions(Conversions conversions) { m_conversions = std::move(conversions); }

    // Runs a method by its bus name with its arguments (EntitiesForIds: one
    // argument per id); `done` runs on the main thread, at once or later.
    // An unknown method or a wrong count of arguments is an InvalidArgs
    // error.
    void call(const QString &method, const QStringList &arguments, Done done);

    // Takes the service name on the connection and offers this object at
    // its path; false, with a warning, when there is no bus or the name is
    // taken. The program runs on without it.
    bool registerOn(QDBusConnection connection);

public Q_SLOTS:
    QString CreateNote(const QString &title, const QString &text, const QString &type, const QDBusMessage &message);
    void OpenNote(const QString &id, const QDBusMessage &message);
    void AddTextToNote(const QString &id, const QString &text, const QString &type, const QDBusMessage &message);
    QString GetNoteContent(const QString &id, const QString &format, const QDBusMessage &message);
    QString ListNotes(const QString &query, const QDBusMessage &message);
    void SearchNotes(const QString &query, const QDBusMessage &message);
    QString EntitiesForIds(const QStringList &ids, const QDBusMessage &message);
    QString SuggestedEntities(const QDBusMessage &message);
    QString EntitiesMatching(const QString &text, const QDBusMessage &message);
    QString DefaultEntity(const QDBusMessage &message);
    QString TypeOptions(const QDBusMessage &message);

private:
    // One member for each family of methods, given arguments of the count
    // the method takes.
    void createNote(const QString &method, const QStringList &arguments, Done done);
    void addTextToNote(const QString &method, const QStringList &arguments, Done done);
    void getNoteContent(const QString &method, const QStringList &arguments, Done done);
    // ListNotes and EntitiesMatching.
    void listNotes(const QString &method, const QStringList &arguments, Done done);
    void entitiesForIds(const QString &method, const QStringList &arguments, Done done);
    void suggestedEntities(const QString &method, const QStringList &arguments, Done done);
    void defaultEntity(const QString &method, const QStringList &arguments, Done done);
    void typeOptions(const QString &method, const QStringList &arguments, Done done);
    // OpenNote and SearchNotes.
    void openOrSearch(const QString &method, const QStringList &arguments, Done done);

    // The work of a background method; it returns the reply or throws.
    using Work = std::function<Reply()>;
    void inBackground(Work work, Done done);
    void finish(Done done, const Reply &reply);
    void answerOnBus(const QString &method, const QStringList &arguments, const QDBusMessage &message);
    static Reply run(const Work &work);
    static std::optional<QString> given(const QString &argument);

    AppDatabase &m_database;
    URLActionHandler &m_handler;
    std::function<TypeOptionsProvider::Choices()> m_choices;
    Conversions m_conversions;
    std::unique_ptr<QThreadPool> m_pool;
    QDBusConnection m_connection{QString()};
};

} // namespace tessaly
