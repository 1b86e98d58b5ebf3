#pragma once

#include <QString>
#include <QtGlobal>

class ZeDicom;
class ZeSystemProbe;

// The cache worker's memory rule: the budget it may fill with images, the
// admission test of one image and the cost of one image in bytes.
namespace ZeMemoryBudget {

constexpr double BudgetFraction = 0.75;          // of the memory available at start
constexpr qint64 BudgetCap = 838860800;          // 800 MiB
constexpr qint64 MinimumAvailable = 52428800;    // 50 MiB must stay free
constexpr qint64 AvailableCostFactor = 3;        // and three times the image's cost
constexpr int ReadAttempts = 10;                 // readings of the available memory
constexpr int ReadRetryMs = 100;                 // wait after a reading that failed

// The available physical memory, read up to `attempts` times with
// `retryMs` between readings that give 0; -1 when every reading gave 0.
qint64 readAvailableMemory(ZeSystemProbe* probe, int attempts = ReadAttempts, int retryMs = ReadRetryMs);

// 0.75 x available, capped at 800 MiB; 0 for a failed reading (-1 or 0).
qint64 budgetFor(qint64 available);

// Whether an image of `cost` bytes may be built: working set + cost within
// the budget, and the available memory at least 50 MiB and 3 x cost.
bool admits(qint64 cost, qint64 budget, qint64 workingSet, qint64 available);

// Bytes per pixel of the cost rule: MONOCHROME1/2 max(1, ceil(bitsAllocated / 8)),
// any other photometric interpretation 3, and 1 when it could not be read.
int bytesPerPixel(bool photometricRead, const QString& photometric, int bitsAllocated);

// The cost of an image and its pixel data size, in 64-bit arithmetic:
// pixel bytes = rows x columns x bytes per pixel; cost = pixel bytes +
// rows x columns for uncompressed data of 2 bytes per pixel, else 2 x pixel bytes.
qint64 costFromAttributes(int rows, int columns, int bytesPerPixel, bool compressed, qint64* pixelBytes = nullptr);

// The cost of the image in `dicom`'s dataset (Rows and Columns are 1 when
// they cannot be read), and for a deflated one the bytes its dataset
// inflated to beyond the pixel data size; *pixelBytes receives that size.
qint64 memoryCostOf(ZeDicom* dicom, qint64* pixelBytes = nullptr);

} // namespace ZeMemoryBudget
