#pragma once

#include <QString>

#include <optional>

namespace tessaly {

// One action of the tessaly: URL scheme with its parameters, as the router
// read them. Text parameters are none when absent and the empty text when
// given as "name=" with nothing after it; only the fields of the action's
// kind are filled.
struct URLAction {
    // In the order of the action names (see name()).
    enum class Kind { create, open, addText, get, list, search, exportNote, bearExportStep };
    enum class AddTextMode { append, prepend };
    enum class ExportFormat { raw, markdown, html };

    Kind kind = Kind::create;
    // The note that open, add-text, get and export name.
    std::optional<QString> uuid;
    std::optional<qint64> id;
    std::optional<QString> title;
    // Whether the parameters that name a note could name more than one
    // (TessalyLink::namesSeveralNotes): such an action is refused.
    bool namesSeveralNotes = false;
    std::optional<QString> text;
    std::optional<QString> type;
    std::optional<QString> query;
    std::optional<QString> destination;
    std::optional<QString> identifier;
    // The token of a Bear answer: the one its export chain put in its callback.
    std::optional<QString> token;
    bool open = true;
    bool select = true;
    bool clipboard = false;
    AddTextMode mode = AddTextMode::append;
    ExportFormat format = ExportFormat::raw;

    // The action's name in URLs: "create", "open", "add-text", "get", "list",
    // "search", "export", "bear-export-step".
    QString name() const { return nameOf(kind); }
    static QString nameOf(Kind kind);
    static std::optional<Kind> kindNamed(const QString &name);

    bool operator==(const URLAction &) const = default;
};

} // namespace tessaly
