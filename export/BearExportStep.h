#pragma once

#include <QString>

namespace tessaly {

// One link of a step-wise export to Bear: a piece of Markdown to append to
// the note, or a local file to attach to it.
struct BearExportStep {
    enum class Kind { text, file };

    Kind kind = Kind::text;
    // The text of a text step; the file's path of a file step.
    QString value;
    // The attached file's name; empty for text.
    QString fileName;

    static BearExportStep text(const QString &text) { return {Kind::text, text, {}}; }
    static BearExportStep file(const QString &path, const QString &name) { return {Kind::file, path, name}; }

    bool operator==(const BearExportStep &other) const = default;
};

} // namespace tessaly
