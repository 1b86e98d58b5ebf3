// Heavy headers shared by every library of the project, compiled once per target.
#pragma once
#ifdef __cplusplus
#include <QtCore>
#include <QtGui>
#include <QtWidgets>
#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dctk.h"
#include <algorithm>
#include <memory>
#include <vector>
#endif
