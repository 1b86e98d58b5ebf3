// The window's side of the boxes' top bars: the series entries the series
// menus copy, the switch between the simple and the advanced level, and the
// grid menu's choice.
#include "ZeWindow.h"

#include "ZeDicomDirNode.h"
#include "ZeGridBoxItem.h"

namespace {

const QString keyObjectRecord = QStringLiteral("KEY OBJECT DOC");

} // namespace

QString ZeWindow::previewCaption(const ZeDicomDirNode* node, int count)
{
    QString text;
    if (node && node->directoryRecordType() == keyObjectRecord)
        text = QStringLiteral("KEY OBJECT ");
    text += QStringLiteral("\n\n\n\n\n") + QString::number(count) + QStringLiteral(" img");
    return text;
}

void ZeWindow::createPreviewsBarListMenuActions()
{
    QList<QPointer<ZePreviewsBarListMenuAction>> entries;
    const ZeGridBoxItem* first = gridBoxList.value(0);
    const int patient = first && first->patientIndex() >= 0 ? first->patientIndex() : currentPatientIndex;
    if (patient >= 0 && patient < fullPatientList.size() && fullPatientList.at(patient)) {
        for (const SeriesList* series : *fullPatientList.at(patient)) {
            if (!series || series->isEmpty() || !series->first())
                continue;
            const ZeDicomDirNode* node = series->first();
            if (node->directoryRecordType() == QLatin1String("SR DOCUMENT"))
                continue;
            auto* entry = new ZePreviewsBarListMenuAction(this);
            tag_BUFFER_ELEMENT element;
            element.sSOP = node->referencedSopInstanceUid();
            element.iFrameNumber = node->frameNumber();
            element.sType = node->directoryRecordType();
            entry->setElement(element);
            entry->setData(QVariant::fromValue(element));
            // The previews dock gives the entries their pictures once it exists.
            entry->setText(previewCaption(node, series->size()));
            entry->setImageCount(series->size());
            entries.append(entry);
        }
    }
    for (const QPointer<ZePreviewsBarListMenuAction>& old : seriesEntries)
        delete old.data();
    seriesEntries = entries;
}

QList<QPointer<ZePreviewsBarListMenuAction>> ZeWindow::previewsBarListMenuActions(bool keyObjects) const
{
    QList<QPointer<ZePreviewsBarListMenuAction>> chosen;
    for (const QPointer<ZePreviewsBarListMenuAction>& entry : seriesEntries) {
        if (!entry)
            continue;
        if (layoutModeValue == 1 && (entry->element().sType == keyObjectRecord) != keyObjects)
            continue;
        chosen.append(entry);
    }
    return chosen;
}

// The tool bars of the two levels come with the window's actions; the
// boxes' bars follow the level now.
void ZeWindow::addAdvancedMenu()
{
    if (userLevel == 1) {
        for (ZeGridBoxItem* box : gridBoxList) {
            if (box)
                box->showAdvancedBar(false);
        }
        setAction(20);
        userLevel = 0;
        return;
    }
    for (ZeGridBoxItem* box : gridBoxList) {
        if (box)
            box->showAdvancedBar(true);
    }
    if (!getCurrentBox())
        return;
    userLevel = 1;
    for (ZeGridBoxItem* box : gridBoxList) {
        if (box)
            box->updateLinkButton();
    }
}

void ZeWindow::sceneGridChanged(int rowCount, int columnCount)
{
    for (ZeGridBoxItem* box : gridBoxList) {
        if (box)
            box->resetMeasureBool();
    }
    changeGridOnBox(rowCount, columnCount);
}
