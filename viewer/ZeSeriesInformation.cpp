/*
 * Builds the name and value rows of a series information panel in three sections: patient, series
 * and study. Identification comes from the first directory node of the series, which stands for
 * all its nodes. The image's DICOM object adds the values the node is not asked for here, so the
 * panel grows when an image is at hand. The result is a plain list in display order, and nothing
 * is kept between calls.
 */
#include "ZeSeriesInformation.h"

#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeDicomTexts.h"

#include <QCoreApplication>

namespace {
// Fills the value of the three heading rows, telling them apart from rows that carry data.
const QString TitleMark = QStringLiteral("_title_");
} // namespace

ZeInformationRows seriesInformationRows(const QList<QList<ZeDicomDirNode*>*>& seriesLists, int seriesIndex,
                                        ZeDicomImage* image)
{
    ZeInformationRows rows;
    if (seriesIndex < 0 || seriesIndex >= seriesLists.size())
        return rows;
    const QList<ZeDicomDirNode*>* series = seriesLists.at(seriesIndex);
    // The checks above and here must precede any use of the first node; a null list, an empty one
    // and a null first node all give no rows.
    if (!series || series->isEmpty() || !series->first())
        return rows;
    const ZeDicomDirNode* first = series->first();
    // An image may come without a DICOM object, so the pointer is tested apart from the image
    // below.
    ZeDicom* dicom = image ? image->dicom().data() : nullptr;

    // Names are not unique: Id stands in both the patient and the study section, so a row cannot
    // be found by its name alone.
    auto add = [&rows](const QString& name, const QString& value) { rows.append(qMakePair(name, value)); };

    add(QCoreApplication::translate("ZeSeriesDescriptionButton", "PATIENT"), TitleMark);
    add(QCoreApplication::translate("ZeSeriesDescriptionButton", "Id"), first->patientId());
    add(QCoreApplication::translate("ZeSeriesDescriptionButton", "Name"), first->patientName());
    add(QCoreApplication::translate("ZeSeriesDescriptionButton", "Sex"), first->patientSex());
    add(QCoreApplication::translate("ZeSeriesDescriptionButton", "BirthDate"), first->patientBirthDate());

    add(QCoreApplication::translate("ZeSeriesDescriptionButton", "SERIES"), TitleMark);
    if (image) {
        // An image without a DICOM object also ends up as "No name"; with no image at all the row
        // is left out.
        const QString description = dicom ? dicom->stringValue("SeriesDescription") : QString();
        add(QCoreApplication::translate("ZeSeriesDescriptionButton", "Description"),
            description.isEmpty() ? QCoreApplication::translate("ZeSeriesDescriptionButton", "No name")
                                  : description);
    }
    if (dicom) {
        const QString code = dicom->stringValue("SeriesDescriptionCodeSequence");
        if (!code.isEmpty())
            add(QCoreApplication::translate("ZeSeriesDescriptionButton", "Series Description Code Sequence"),
                code);
    }
    // This number is the node's own; the seriesIndex argument is only a position in the lists.
    add(QCoreApplication::translate("ZeSeriesDescriptionButton", "Series Number"),
        QString::number(first->seriesIndex()));
    add(QCoreApplication::translate("ZeSeriesDescriptionButton", "Modality"), first->modality());
    if (dicom) {
        const QString date = dicom->stringValue("SeriesDate");
        if (!date.isEmpty())
            add(QCoreApplication::translate("ZeSeriesDescriptionButton", "Series Date"), dateText(date));
    }
    const QTime seriesTime = first->seriesTime();
    // Unlike the series date, the time keeps its row when invalid, with an empty value.
    add(QCoreApplication::translate("ZeSeriesDescriptionButton", "Series time"),
        seriesTime.isValid() ? seriesTime.toString(QStringLiteral("HH:mm:ss")) : QString());
    if (dicom) {
        const QString uid = dicom->stringValue("SeriesInstanceUID");
        if (!uid.isEmpty())
            add(QCoreApplication::translate("ZeSeriesDescriptionButton", "Series Instance UID"), uid);
    }
    add(QCoreApplication::translate("ZeSeriesDescriptionButton", "Number of images"),
        QString::number(series->size()));

    add(QCoreApplication::translate("ZeSeriesDescriptionButton", "STUDY"), TitleMark);
    add(QCoreApplication::translate("ZeSeriesDescriptionButton", "Id"), first->studyInstanceUid());
    add(QCoreApplication::translate("ZeSeriesDescriptionButton", "Accession Number"),
        first->accessionNumber());
    add(QCoreApplication::translate("ZeSeriesDescriptionButton", "Description"), first->studyDescription());
    add(QCoreApplication::translate("ZeSeriesDescriptionButton", "Study Date"), first->studyDateTime());
    return rows;
}
