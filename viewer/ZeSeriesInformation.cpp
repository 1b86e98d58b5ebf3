#include "ZeSeriesInformation.h"

#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeDicomTexts.h"

#include <QCoreApplication>

namespace {
const QString TitleMark = QStringLiteral("_title_");

QString rowName(const char* text)
{
    return QCoreApplication::translate("ZeSeriesDescriptionButton", text);
}
} // namespace

ZeInformationRows seriesInformationRows(const QList<QList<ZeDicomDirNode*>*>& seriesLists, int seriesIndex,
                                        ZeDicomImage* image)
{
    ZeInformationRows rows;
    if (seriesIndex < 0 || seriesIndex >= seriesLists.size())
        return rows;
    const QList<ZeDicomDirNode*>* series = seriesLists.at(seriesIndex);
    if (!series || series->isEmpty() || !series->first())
        return rows;
    const ZeDicomDirNode* first = series->first();
    ZeDicom* dicom = image ? image->dicom().data() : nullptr;

    auto add = [&rows](const QString& name, const QString& value) { rows.append(qMakePair(name, value)); };

    add(rowName("PATIENT"), TitleMark);
    add(rowName("Id"), first->patientId());
    add(rowName("Name"), first->patientName());
    add(rowName("Sex"), first->patientSex());
    add(rowName("BirthDate"), first->patientBirthDate());

    add(rowName("SERIES"), TitleMark);
    if (image) {
        const QString description = dicom ? dicom->stringValue("SeriesDescription") : QString();
        add(rowName("Description"), description.isEmpty() ? rowName("No name") : description);
    }
    if (dicom) {
        const QString code = dicom->stringValue("SeriesDescriptionCodeSequence");
        if (!code.isEmpty())
            add(rowName("Series Description Code Sequence"), code);
    }
    add(rowName("Series Number"), QString::number(first->seriesIndex()));
    add(rowName("Modality"), first->modality());
    if (dicom) {
        const QString date = dicom->stringValue("SeriesDate");
        if (!date.isEmpty())
            add(rowName("Series Date"), dateText(date));
    }
    const QTime seriesTime = first->seriesTime();
    add(rowName("Series time"), seriesTime.isValid() ? seriesTime.toString(QStringLiteral("HH:mm:ss")) : QString());
    if (dicom) {
        const QString uid = dicom->stringValue("SeriesInstanceUID");
        if (!uid.isEmpty())
            add(rowName("Series Instance UID"), uid);
    }
    add(rowName("Number of images"), QString::number(series->size()));

    add(rowName("STUDY"), TitleMark);
    add(rowName("Id"), first->studyInstanceUid());
    add(rowName("Accession Number"), first->accessionNumber());
    add(rowName("Description"), first->studyDescription());
    add(rowName("Study Date"), first->studyDateTime());
    return rows;
}
