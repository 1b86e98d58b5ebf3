/*
 * Makes the loader's list, record and enum types known to Qt by name, which a queued signal needs
 * to copy its arguments into an event. Each name is looked up first, so a second call registers
 * nothing again.
 */
#include "ZeLoaderRecords.h"

#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"

namespace {

template <typename T>
void registerOnce(const char* name)
{
    if (QMetaType::type(name) == QMetaType::UnknownType)
        qRegisterMetaType<T>(name);
}

} // namespace

void registerLoaderMetaTypes()
{
    registerOnce<QList<ZeDicomImage*>>("QList<ZeDicomImage*>");
    if (QMetaType::type("QList<tag_BUFFER_ELEMENT>") == QMetaType::UnknownType) {
        qRegisterMetaType<QList<tag_BUFFER_ELEMENT>>("QList<tag_BUFFER_ELEMENT>");
        // qRegisterMetaType adds the sequential-iterable conversion of a QList
        // of a known type; make sure it is there for QVariant users.
        if (!QMetaType::hasRegisteredConverterFunction(qMetaTypeId<QList<tag_BUFFER_ELEMENT>>(),
                                                       qMetaTypeId<QtMetaTypePrivate::QSequentialIterableImpl>()))
            QMetaType::registerConverter<QList<tag_BUFFER_ELEMENT>, QtMetaTypePrivate::QSequentialIterableImpl>(
                QtMetaTypePrivate::QSequentialIterableConvertFunctor<QList<tag_BUFFER_ELEMENT>>());
    }
    registerOnce<tag_ESPANSION>("tag_ESPANSION");
    registerOnce<ZeThread::StopMode>("ZeThread::StopMode");
    // ZeSeriesLists is only an alias; the written-out name is registered because a queued
    // connection looks an argument type up by the text of its signature.
    registerOnce<ZeSeriesLists>("QList<QList<ZeDicomDirNode*>*>");
}
