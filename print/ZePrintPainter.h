#pragma once

#include "ZePrintJobData.h"

#include <functional>

class QPagedPaintDevice;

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
