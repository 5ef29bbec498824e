#pragma once

// A settings store, a job runner and a scripted folder chooser in a fresh
// temporary folder, for the Data settings' models.

#include "TempSettings.h"

#include "export/ExportSettingsModel.h"
#include "platform/FolderBookmark.h"
#include "settings/FolderJobRunner.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <optional>

namespace tessaly::test {

class DataFolderFixture : public TempSettingsTest {
protected:
    // Answers the next choose with the folder (none: cancelled). The
    // folder is made first unless it is to vanish before access is tried.
    void answer(const std::optional<QString> &folder, bool vanish = false)
    {
        if (!folder) {
            m_answers.push_back(std::nullopt);
            return;
        }
        QDir().mkpath(*folder);
        ExportSettingsModel::ChosenFolder chosen{QDir(*folder).canonicalPath(), {}};
        chosen.bookmarkData = FolderBookmark::bookmarkData(chosen.path);
        if (vanish)
            QDir().rmdir(*folder);
        m_answers.push_back(chosen);
    }

    ExportSettingsModel::FolderChooser chooser()
    {
        return [this](std::function<void(std::optional<ExportSettingsModel::ChosenFolder>)> done) {
            ++chooserOpened;
            ASSERT_FALSE(m_answers.isEmpty()) << "the chooser opened without a scripted answer";
            done(m_answers.takeFirst());
        };
    }

    QString path(const QString &relative) const { return dir.filePath(relative); }

    static void write(const QString &file, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    FolderJobRunner runner;
    int chooserOpened = 0;

private:
    QList<std::optional<ExportSettingsModel::ChosenFolder>> m_answers;
};

} // namespace tessaly::test
