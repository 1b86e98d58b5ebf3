// Heavy headers of the test programs, compiled once for each set of Qt
// modules a test links (the QT_*_LIB macros say which).
#pragma once
#ifdef __cplusplus
#include <QtCore>
#ifdef QT_GUI_LIB
#include <QtGui>
#endif
#ifdef QT_WIDGETS_LIB
#include <QtWidgets>
#endif
#include <QtTest>
#if __has_include("dcmtk/config/osconfig.h")
#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dctk.h"
#endif
#include <algorithm>
#include <memory>
#include <vector>
#endif
