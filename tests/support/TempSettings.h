#pragma once

// A settings store of its own for each test, in a fresh temporary folder.

#include "platform/Settings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tessaly::test {

class TempSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<Settings>(dir.filePath(QStringLiteral("settings.json")));
    }

    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
};

} // namespace tessaly::test
