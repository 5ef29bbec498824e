// The test programs' precompiled header: the program's (Precompiled.h)
// and GoogleTest's. Not QtTest's: what its headers read depends on the Qt
// modules each test program links.
#pragma once

#include "Precompiled.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
