/*
 * Defines the category functions that Logging.h declares, so the two lists must change together: a
 * category that is declared and used but not defined here fails at link time.
 */
#include "Logging.h"

namespace tessaly::log {

// Filter rules match the quoted string, not the function name, and the two can differ: media logs
// as ImageStorage. Changing a string therefore stops existing rules from matching. A category
// without a level starts with all message types enabled; startup passes QtWarningMsg, which keeps
// its debug and info messages off until a rule enables them.
Q_LOGGING_CATEGORY(settings, "com.orvend.Tessaly.Settings")
Q_LOGGING_CATEGORY(database, "com.orvend.Tessaly.Database")
Q_LOGGING_CATEGORY(vault, "com.orvend.Tessaly.Vault")
Q_LOGGING_CATEGORY(media, "com.orvend.Tessaly.ImageStorage")
Q_LOGGING_CATEGORY(dockReopen, "com.orvend.Tessaly.DockReopen")
Q_LOGGING_CATEGORY(contentView, "com.orvend.Tessaly.ContentView")
Q_LOGGING_CATEGORY(editorViewModel, "com.orvend.Tessaly.EditorViewModel")
Q_LOGGING_CATEGORY(renderedViewModel, "com.orvend.Tessaly.RenderedViewModel")
Q_LOGGING_CATEGORY(noteListViewModel, "com.orvend.Tessaly.NoteListViewModel")
Q_LOGGING_CATEGORY(ttlManager, "com.orvend.Tessaly.TTLManager")
Q_LOGGING_CATEGORY(exportService, "com.orvend.Tessaly.ExportService")
Q_LOGGING_CATEGORY(importService, "com.orvend.Tessaly.ImportService")
Q_LOGGING_CATEGORY(shortcutStore, "com.orvend.Tessaly.ShortcutStore")
Q_LOGGING_CATEGORY(bearExport, "com.orvend.Tessaly.BearExport")
Q_LOGGING_CATEGORY(stockPrice, "com.orvend.Tessaly.StockPrice")
Q_LOGGING_CATEGORY(yahooSession, "com.orvend.Tessaly.YahooSession")
Q_LOGGING_CATEGORY(quickCaptureService, "com.orvd.Tessaly.QC-SERVICE")
Q_LOGGING_CATEGORY(quickCaptureDrop, "com.orvd.Tessaly.QC-DROP")
Q_LOGGING_CATEGORY(exportDestinationService, "com.orvend.Tessaly.ExportDestinationService")
Q_LOGGING_CATEGORY(urlScheme, "com.orvend.Tessaly.URLScheme")
Q_LOGGING_CATEGORY(urlAction, "com.orvend.Tessaly.URLAction")
Q_LOGGING_CATEGORY(automation, "com.orvend.Tessaly.Automation")
Q_LOGGING_CATEGORY(desktopPortal, "com.orvend.Tessaly.DesktopPortal")
Q_LOGGING_CATEGORY(startup, "com.orvend.Tessaly.Startup", QtWarningMsg)

} // namespace tessaly::log
