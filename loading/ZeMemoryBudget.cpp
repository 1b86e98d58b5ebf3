/*
 * Turns a reading of the free memory into a byte budget, and a dataset's attributes into the cost
 * of its image. readAvailableMemory feeds budgetFor, memoryCostOf combines bytesPerPixel and
 * costFromAttributes, and admits weighs the results against each other. Nothing is stored here;
 * the caller keeps the budget and the working set.
 */
#include "ZeMemoryBudget.h"

#include "ZeDicom.h"
#include "ZeSystemProbe.h"

#include <QThread>

namespace ZeMemoryBudget {

qint64 readAvailableMemory(ZeSystemProbe* probe, int attempts, int retryMs)
{
    if (!probe)
        return -1;
    for (int i = 0; i < attempts; ++i) {
        const qint64 available = probe->availablePhysicalMemory();
        if (available > 0)
            return available;
        // The wait follows the last failed reading too, so ten failures at 100 ms block the
        // calling thread for about a second.
        if (retryMs > 0)
            QThread::msleep(static_cast<unsigned long>(retryMs));
    }
    return -1;
}

qint64 budgetFor(qint64 available)
{
    if (available <= 0)
        return 0;
    const qint64 budget = static_cast<qint64>(BudgetFraction * static_cast<double>(available));
    return budget >= BudgetCap ? BudgetCap : budget;
}

bool admits(qint64 cost, qint64 budget, qint64 workingSet, qint64 available)
{
    // The 50 MiB floor decides for small images and the factor for large ones: a cost of 10 MiB
    // needs 50 MiB available, one of 20 MiB needs 60 MiB.
    return workingSet + cost <= budget && available >= MinimumAvailable && available >= AvailableCostFactor * cost;
}

int bytesPerPixel(bool photometricRead, const QString& photometric, int bitsAllocated)
{
    if (!photometricRead)
        return 1;
    // Rounded up to whole bytes: 12 bits give (12 + 7) / 8 = 2.
    if (ZeDicom::isMonochromePhotometric(photometric))
        return qMax(1, (qMax(0, bitsAllocated) + 7) / 8);
    return 3;
}

qint64 costFromAttributes(int rows, int columns, int bytes, bool compressed, qint64* pixelBytes)
{
    const qint64 pixels = qint64(qMax(0, rows)) * qint64(qMax(0, columns));
    const qint64 size = pixels * qint64(qMax(1, bytes));
    if (pixelBytes)
        *pixelBytes = size;
    // For 512 x 512 pixels of 2 bytes this is 524288 + 262144 = 786432; compressed, the same image
    // costs 1048576.
    if (!compressed && bytes == 2)
        return size + pixels;
    return 2 * size;
}

qint64 memoryCostOf(ZeDicom* dicom, qint64* pixelBytes)
{
    if (!dicom) {
        if (pixelBytes)
            *pixelBytes = 0;
        return 0;
    }
    int rows = dicom->uint16Value("Rows");
    int columns = dicom->uint16Value("Columns");
    if (rows <= 0)
        rows = 1;
    if (columns <= 0)
        columns = 1;
    QString photometric;
    const bool photometricRead = dicom->readString("PhotometricInterpretation", &photometric);
    int bitsAllocated = dicom->uint16Value("BitsAllocated");
    if (bitsAllocated <= 0)
        bitsAllocated = 1;
    const int bytes = bytesPerPixel(photometricRead, photometric.trimmed(), bitsAllocated);
    qint64 pixels = 0;
    const qint64 cost = costFromAttributes(rows, columns, bytes, dicom->isCompressed(), &pixels);
    if (pixelBytes)
        *pixelBytes = pixels;
    // A deflated dataset is held inflated, every value of it beside the pixels.
    return cost + qMax<qint64>(0, dicom->inflatedSize() - pixels);
}

} // namespace ZeMemoryBudget
