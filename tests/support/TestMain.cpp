// Shared main of every test program: points the settings and data folders at
// a fresh temporary folder before anything reads them, gives the program
// (and the programs it starts) the fonts the tests are written against,
// then starts an application object so that signals, timers and widgets work.

#ifdef TESSALY_PICTURE_DECODER
#include "media/ImageDecoder.h"
#endif

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    // Measured heights and pixels depend on the fonts: fonts.conf here
    // shows only those the install script installs, whatever else the
    // machine prefers.
    qputenv("FONTCONFIG_FILE", TESSALY_TEST_FONTCONFIG);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tessaly"));
#ifdef TESSALY_PICTURE_DECODER
    tessaly::ImageDecoder::setDefaultHelperPath(QStringLiteral(TESSALY_PICTURE_DECODER));
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
