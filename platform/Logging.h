#pragma once

#include <QLoggingCategory>

// Every logging category of the program, named subsystem + "." + category.
// Errors are logged at warning or critical level, progress at info level.
namespace tessaly::log {

Q_DECLARE_LOGGING_CATEGORY(settings)
Q_DECLARE_LOGGING_CATEGORY(database)
Q_DECLARE_LOGGING_CATEGORY(vault)
Q_DECLARE_LOGGING_CATEGORY(media)
Q_DECLARE_LOGGING_CATEGORY(dockReopen)
Q_DECLARE_LOGGING_CATEGORY(contentView)
Q_DECLARE_LOGGING_CATEGORY(editorViewModel)
Q_DECLARE_LOGGING_CATEGORY(renderedViewModel)
Q_DECLARE_LOGGING_CATEGORY(noteListViewModel)
Q_DECLARE_LOGGING_CATEGORY(ttlManager)
Q_DECLARE_LOGGING_CATEGORY(exportService)
Q_DECLARE_LOGGING_CATEGORY(importService)
Q_DECLARE_LOGGING_CATEGORY(shortcutStore)
Q_DECLARE_LOGGING_CATEGORY(bearExport)
Q_DECLARE_LOGGING_CATEGORY(stockPrice)
Q_DECLARE_LOGGING_CATEGORY(yahooSession)
Q_DECLARE_LOGGING_CATEGORY(quickCaptureService)
Q_DECLARE_LOGGING_CATEGORY(quickCaptureDrop)
Q_DECLARE_LOGGING_CATEGORY(exportDestinationService)
Q_DECLARE_LOGGING_CATEGORY(urlScheme)
Q_DECLARE_LOGGING_CATEGORY(urlAction)
Q_DECLARE_LOGGING_CATEGORY(automation)
Q_DECLARE_LOGGING_CATEGORY(desktopPortal)
// Start-up milestones for the benchmarks; silent unless enabled with
// QT_LOGGING_RULES="com.orvend.Tessaly.Startup.info=true".
Q_DECLARE_LOGGING_CATEGORY(startup)

} // namespace tessaly::log
