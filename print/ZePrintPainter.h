#pragma once

#include "ZePrintJobData.h"

#include <functional>

class QFontMetricsF;
class QPagedPaintDevice;

// The lines of a cell `cellWidth` wide as they are drawn: each elided to
// half the cell as on screen (corner and side lines toward their edge,
// centre lines in the middle). With `sharedRows` (the printed page, where a
// centre line stands on the row of the corner lines of the same number) a
// corner line also keeps a space clear of the centre line on its row.
// `metricsOf` gives the metrics a line is drawn with.
QList<tag_Annotation> zeFitCellLines(QList<tag_Annotation> lines, double cellWidth, bool sharedRows,
                                     const std::function<QFontMetricsF(const tag_Annotation&)>& metricsOf);

// Paints the pages of a print job on `device`: rows x columns cells a page,
// each with its picture turned as the box turned it, its measurements, its
// annotation lines and its localizer picture. Reads only `data`, so it runs
// on any thread. False, and no page, when the painter cannot begin on the
// device (a printer that failed).
bool paintPrintJob(const ZePrintJobData& data, QPagedPaintDevice* device);

// Tests only: `gate` is called by every paintPrintJob before it paints (on
// the job's thread), so that a test can hold a job while it changes the
// window. An empty function removes the gate.
void zeSetPrintGateForTests(std::function<void()> gate);
