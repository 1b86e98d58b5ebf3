// Attribute readers and writers by keyword, and the date and time texts.
#include "DicomTestSupport.h"

#include "ZeDicom.h"
#include "ZeDicomEncode.h"
#include "ZeDicomTexts.h"

#include <QTemporaryDir>
#include <QtTest>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcuid.h"

using DicomTest::fixture;

// Two files are loaded once and shared by the tests that only read. Tests that write build their
// own ZeDicom, so the order in which the slots run does not change what the shared objects hold.
class TestDicomReaders : public QObject
{
    Q_OBJECT

    QScopedPointer<ZeDicom> m_attrs;
    // Holds the functional group sequences, shared and per frame, that the frame lookups need.
    QScopedPointer<ZeDicom> m_enhanced;

    // Returns the object even when the load threw, and the caller owns it. Catching here keeps the
    // exception from losing the pointer; the failure then shows up as a missing dataset in
    // initTestCase().
    static ZeDicom* loaded(const QString& name)
    {
        auto* dicom = new ZeDicom(fixture(name));
        try {
            dicom->load();
        } catch (const QString& text) {
            qWarning("%s", qPrintable(text));
        }
        return dicom;
    }

private slots:
    void initTestCase()
    {
        m_attrs.reset(loaded(QStringLiteral("files/attrs.dcm")));
        m_enhanced.reset(loaded(QStringLiteral("files/enhanced.dcm")));
        // A failure in initTestCase() makes Qt Test skip the remaining slots, so the tests below
        // can rely on both datasets.
        QVERIFY(m_attrs->dataset());
        QVERIFY(m_enhanced->dataset());
    }

    void floatAndStringReaders()
    {
        float center = -1.0f;
        // Starts with a text so that the test notices a reader that leaves an old error standing
        // after a success.
        QString error = QStringLiteral("stale");
        QVERIFY(m_attrs->readFloat("WindowCenter", &center, &error));
        QCOMPARE(center, 40.0f);
        QVERIFY(error.isEmpty());

        // A failed readFloat() leaves the caller's variable alone. readString() behaves
        // differently: further down it empties the variable when it fails.
        float untouched = 7.0f;
        QVERIFY(!m_attrs->readFloat("FrameTime", &untouched, &error));
        QCOMPARE(untouched, 7.0f);
        QVERIFY(!error.isEmpty());

        // A missing attribute: empty text, the condition text in the error.
        error.clear();
        QCOMPARE(m_attrs->stringValue("DeviceDescription", &error), QString());
        QVERIFY(!error.isEmpty());
        // All values as stored, through the QString keyword overload.
        QCOMPARE(m_attrs->stringValue(QStringLiteral("ImageType")),
                 QStringLiteral("ORIGINAL\\PRIMARY\\AXIAL"));

        QString value = QStringLiteral("stale");
        QVERIFY(m_attrs->readString("PatientID", &value));
        QCOMPARE(value, QStringLiteral("P1"));
        // Fails earlier than an absent attribute does: the keyword is not in the dictionary, so
        // there is no tag to look for. The old "P1" must be gone afterwards.
        QVERIFY(!m_attrs->readString("NoSuchKeyword", &value, &error));
        QVERIFY(value.isEmpty());
        QVERIFY(!error.isEmpty());

        // The transfer syntax stands in the file's meta header and not in the dataset, hence a
        // reader of its own.
        QVERIFY(m_attrs->readMetaString("TransferSyntaxUID", &value));
        QCOMPARE(value, QStringLiteral("1.2.840.10008.1.2.1"));
        QCOMPARE(m_attrs->uint16Value("Rows"), quint16(16));
        // An unknown keyword gives 0, so a caller can't tell it from a stored 0.
        QCOMPARE(m_attrs->uint16Value("NoSuchKeyword"), quint16(0));
    }

    void valueRepresentation_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("vr");
        QTest::newRow("date") << QStringLiteral("PatientBirthDate") << QStringLiteral("DA");
        QTest::newRow("name") << QStringLiteral("PatientName") << QStringLiteral("PN");
        QTest::newRow("time") << QStringLiteral("StudyTime") << QStringLiteral("TM");
        QTest::newRow("missing") << QStringLiteral("AcquisitionDateTime") << QString();
    }

    void valueRepresentation()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, vr);
        QString error;
        QCOMPARE(m_attrs->valueRepresentation(keyword, &error), vr);
        // The expected text also says whether an error is due: the row with no VR must fail and
        // the other rows must leave the error empty.
        QCOMPARE(error.isEmpty(), !vr.isEmpty());
    }

    // The keyword takes three forms. Sequence.Sequence.Attribute uses the frame as the item number
    // in the first sequence, Sequence.Attribute reads from the first item, and a plain keyword is
    // searched for through the whole dataset.
    void frameStringValue_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("frame");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("fails");
        // Item numbers count from 0: frame 2 reads the third item with 0.3, frame 0 in the next
        // row the first with 0.1.
        QTest::newRow("per-frame item 2")
            << QStringLiteral("PerFrameFunctionalGroupsSequence.PixelMeasuresSequence.PixelSpacing") << 2
            << QStringLiteral("0.3\\0.3") << false;
        QTest::newRow("per-frame item 0")
            << QStringLiteral("PerFrameFunctionalGroupsSequence.PixelMeasuresSequence.PixelSpacing") << 0
            << QStringLiteral("0.1\\0.1") << false;
        // A frame without an item is an error with an empty text; it does not fall back to the
        // last item or to the shared value.
        QTest::newRow("per-frame past the end")
            << QStringLiteral("PerFrameFunctionalGroupsSequence.PixelMeasuresSequence.PixelSpacing") << 9
            << QString() << true;
        // The three-part form fails here although the shared sequence does hold a spacing, as the
        // two-part row further down shows.
        QTest::newRow("three parts, other sequence")
            << QStringLiteral("SharedFunctionalGroupsSequence.PixelMeasuresSequence.PixelSpacing") << 2
            << QString() << true;
        // Frame 3 is asked for, yet the value is that of item 0: this form ignores the frame. It
        // also finds the attribute one level deeper, inside PixelMeasuresSequence, without naming
        // that level.
        QTest::newRow("two parts: first item")
            << QStringLiteral("PerFrameFunctionalGroupsSequence.PixelSpacing") << 3
            << QStringLiteral("0.1\\0.1") << false;
        QTest::newRow("two parts: shared") << QStringLiteral("SharedFunctionalGroupsSequence.PixelSpacing")
                                           << 3 << QStringLiteral("15.625\\15.625") << false;
        // The shared sequence has the lower tag and is searched first, so its 15.625 is found
        // before any per-frame spacing.
        QTest::newRow("plain keyword, searched into sequences")
            << QStringLiteral("PixelSpacing") << 3 << QStringLiteral("15.625\\15.625") << false;
        QTest::newRow("plain keyword, missing")
            << QStringLiteral("DeviceDescription") << 0 << QString() << true;
    }

    void frameStringValue()
    {
        QFETCH(QString, keyword);
        QFETCH(int, frame);
        QFETCH(QString, expected);
        QFETCH(bool, fails);
        QString error = QStringLiteral("stale");
        QCOMPARE(m_enhanced->frameStringValue(keyword, frame, &error), expected);
        QCOMPARE(!error.isEmpty(), fails);
        // "Normal" is the text of DCMTK's success status. Finding it in an error would mean that
        // the message was taken from a call that had worked.
        if (fails)
            QVERIFY2(!error.contains(QStringLiteral("Normal")), qPrintable(error));
    }

    void setStringValue()
    {
        // A private copy, because the test changes the patient name, which other tests may read
        // from the shared object. Nothing is written back to the fixture.
        ZeDicom dicom(fixture(QStringLiteral("files/attrs.dcm")));
        dicom.load();
        QString error;
        QVERIFY(dicom.setStringValue("PatientName", QStringLiteral("ROE^JANE"), &error));
        QCOMPARE(dicom.stringValue("PatientName"), QStringLiteral("ROE^JANE"));
        QVERIFY(!dicom.setStringValue("NoSuchKeyword", "x", &error));
        QVERIFY(!error.isEmpty());
        // Written as Latin-1, read back as the same text.
        QVERIFY(dicom.setStringValue(QStringLiteral("PatientName"), QStringLiteral("M\u00fcller^Hans")));
        QCOMPARE(dicom.stringValue("PatientName"), QStringLiteral("M\u00fcller^Hans"));
    }

    void textDecoding_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("Latin-1 bytes") << QStringLiteral("files/latin1.dcm");
        QTest::newRow("UTF-8 bytes") << QStringLiteral("files/utf8.dcm");
    }

    void textDecoding()
    {
        QFETCH(QString, file);
        ZeDicom dicom(fixture(file));
        dicom.load();
        // One expected text for both files: the u umlaut is the single byte FC in Latin-1 and the
        // pair C3 BC in UTF-8.
        QCOMPARE(dicom.stringValue("PatientName"), QStringLiteral("M\u00fcller^Hans"));
    }

    // Values under their SpecificCharacterSet, read through the readers:
    // the examples of DICOM's character-set annexes and the fallbacks.
    void textsByCharacterSet_data()
    {
        // Several sets are joined by a backslash. A leading backslash leaves the first value
        // empty, which stands for the default ASCII repertoire that is active until an escape
        // switches.
        QTest::addColumn<QByteArray>("characterSet");
        QTest::addColumn<QByteArray>("keyword");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // Katakana are single bytes of the first set. ESC $ B switches to the two-byte kanji set
        // and ESC ( J back, which has to happen before each ^ and = delimiter.
        QTest::newRow("IR 13 and IR 87, katakana, kanji and hiragana")
            << QByteArray("ISO 2022 IR 13\\ISO 2022 IR 87") << QByteArray("PatientName")
            << QByteArray("\xd4\xcf\xc0\xde^\xc0\xdb\xb3=\x1b$B;3ED\x1b(J^\x1b$BB@O:\x1b(J="
                          "\x1b$B$d$^$@\x1b(J^\x1b$B$?$m$&\x1b(J")
            << QString::fromUtf8("\uff94\uff8f\uff80\uff9e^\uff80\uff9b\uff73=山田^太郎=やまだ^たろう");
        // A delimiter ends the effect of an escape, so ESC $ ) C is repeated for each part of the
        // name that holds Korean text.
        QTest::newRow("IR 149, the escape after each delimiter")
            << QByteArray("\\ISO 2022 IR 149") << QByteArray("PatientName")
            << QByteArray("Hong^Gildong=\x1b$)C\xfb\xf3^\x1b$)C\xd1\xce\xd4\xd7=\x1b$)C\xc8\xab^\x1b$)C\xb1\xe6\xb5\xbf")
            << QString::fromUtf8("Hong^Gildong=洪^吉洞=홍^길동");
        // FC can't occur in UTF-8, so the value contradicts its own character set and is read as
        // Latin-1 instead of showing replacement characters.
        QTest::newRow("ISO_IR 192 holding Latin-1 bytes")
            << QByteArray("ISO_IR 192") << QByteArray("PatientName") << QByteArray("M\xfcller^Hans")
            << QString::fromUtf8("Müller^Hans");
        // An escape is a control: none of its bytes is shown, and the
        // escapes the decoder knows still switch.
        QTest::newRow("an unknown escape: none of its bytes")
            << QByteArray("\\ISO 2022 IR 87") << QByteArray("StudyDescription") << QByteArray("AB\x1b$Zcd")
            << QString::fromLatin1("ABcd");
        // The unknown escape disappears whole and the text goes on in the set that was active, so
        // "xyz" survives and the closing ESC ( B leaves no trace either.
        QTest::newRow("an unknown escape, then a known one")
            << QByteArray("\\ISO 2022 IR 87") << QByteArray("StudyDescription")
            << QByteArray("abc\x1b$Zxyz\x1b(B") << QString::fromLatin1("abcxyz");
        // Here the known escape follows directly. If the unknown one swallowed more than its own
        // three bytes, the switch would be lost and the kanji would show as ASCII.
        QTest::newRow("an unknown escape before kanji")
            << QByteArray("\\ISO 2022 IR 87") << QByteArray("PatientName") << QByteArray("\x1b$Z\x1b$B;3ED\x1b(J")
            << QString::fromUtf8("山田");
        // With no set named there are no code extensions: the shift bytes and ESC go as plain
        // controls, but "$)C" stays as ordinary text and the two high bytes are read as Latin-1.
        QTest::newRow("shifts and escapes of a set not named, no boxes")
            << QByteArray() << QByteArray("PatientName") << QByteArray("Kim\x0e\x1b$)C\xb1\xe8\x0f^Ha")
            << QString::fromLatin1("Kim$)C\xb1\xe8^Ha");
        // Carriage return, line feed and tab are kept in a comment text, while 07 and 7F are
        // dropped.
        QTest::newRow("line breaks of a text stay, other controls go")
            << QByteArray("ISO_IR 100") << QByteArray("ImageComments") << QByteArray("a\r\nb\tc\x07\x7f\xe9")
            << QString::fromLatin1("a\r\nb\tc\xe9");
        // The length is given because the constructor would otherwise stop at the NUL, and the
        // padding under test would never reach the dataset.
        QTest::newRow("NUL padding after the value")
            << QByteArray("ISO_IR 126") << QByteArray("StudyDescription") << QByteArray("\xc4\xe9\xef\0", 4)
            << QString::fromUtf8("Διο");
    }

    void textsByCharacterSet()
    {
        QFETCH(QByteArray, characterSet);
        QFETCH(QByteArray, keyword);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        auto* file = new DcmFileFormat;
        DcmDataset* data = file->getDataset();
        data->putAndInsertString(DCM_SpecificCharacterSet, characterSet.constData());
        // The row names its attribute by keyword, so the tag is looked up in DCMTK's dictionary
        // and the value is stored under the right VR.
        DcmTag tag;
        QVERIFY(DcmTag::findTagFromName(keyword.constData(), tag).good());
        // Passes the size explicitly for the same reason as the padded row: a NUL inside the bytes
        // must not cut the value short.
        QVERIFY(data->putAndInsertString(tag, bytes.constData(), Uint32(bytes.size())).good());
        ZeDicom dicom;
        dicom.setFileFormat(file);
        QString value;
        // The three readers must agree. One that skipped the decoding step would pass for ASCII
        // and fail here.
        QVERIFY(dicom.readString(keyword.constData(), &value));
        QCOMPARE(value, expected);
        QCOMPARE(dicom.stringValue(keyword.constData()), expected);
        QCOMPARE(dicom.frameStringValue(keyword.constData(), 0), expected);
    }

    // A text the user typed: in the file's own set when the set holds it,
    // else the copy's texts all become UTF-8 and still read as before.
    void typedTextsKeepTheirLetters_data()
    {
        // writtenSet and writtenBytes are what the dataset must hold after typing; nameAfter is
        // how the patient name that was there before must read.
        QTest::addColumn<QByteArray>("characterSet");
        QTest::addColumn<QByteArray>("nameBytes");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("writtenSet");
        QTest::addColumn<QByteArray>("writtenBytes");
        QTest::addColumn<QString>("nameAfter");
        // All six letters exist in the Greek set, so the set stays and the text takes one byte per
        // letter.
        QTest::newRow("Greek in ISO_IR 126") << QByteArray("ISO_IR 126") << QByteArray("\xc4\xe9\xef")
                                             << QString::fromUtf8("Ίδρυμα") << QByteArray("ISO_IR 126")
                                             << QByteArray("\xba\xe4\xf1\xf5\xec\xe1")
                                             << QString::fromUtf8("Διο");
        // The umlaut is missing from the Greek set, so the dataset turns to UTF-8. The Greek name
        // must be re-encoded with it, or its old bytes would be read under the wrong set.
        QTest::newRow("Latin-1 in ISO_IR 126") << QByteArray("ISO_IR 126") << QByteArray("\xc4\xe9\xef")
                                               << QString::fromUtf8("Müller") << QByteArray("ISO_IR 192")
                                               << QByteArray("M\xc3\xbcller") << QString::fromUtf8("Διο");
        QTest::newRow("Greek in ISO_IR 100") << QByteArray("ISO_IR 100") << QByteArray("M\xfcller")
                                             << QString::fromUtf8("Ίδρυμα") << QByteArray("ISO_IR 192")
                                             << QString::fromUtf8("Ίδρυμα").toUtf8() << QString::fromUtf8("Müller");
        // JIS X 0208 holds Cyrillic and kanji: written in the file's own
        // extension; a yen sign (JIS X 0201, not named) or an umlaut is not.
        const QByteArray yamada("Yamada^Tarou=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B");
        // Each two-byte run is opened by ESC $ B and closed by ESC ( B. The space between the
        // words is ASCII, so the text leaves the kanji set before it and enters it again after it.
        QTest::newRow("Cyrillic and CJK in ISO 2022 IR 87")
            << QByteArray("\\ISO 2022 IR 87") << yamada << QString::fromUtf8("Инт 病院")
            << QByteArray("\\ISO 2022 IR 87") << QByteArray("\x1b$B'*'_'d\x1b(B \x1b$BIB1!\x1b(B")
            << QString::fromUtf8("Yamada^Tarou=山田^太郎");
        // One character outside the set is enough: the two kanji would fit, but a text is never
        // split between encodings, so all of it becomes UTF-8.
        QTest::newRow("a yen sign in ISO 2022 IR 87")
            << QByteArray("\\ISO 2022 IR 87") << yamada << QString::fromUtf8("病院 ¥5") << QByteArray("ISO_IR 192")
            << QString::fromUtf8("病院 ¥5").toUtf8() << QString::fromUtf8("Yamada^Tarou=山田^太郎");
        QTest::newRow("Latin-1 in ISO 2022 IR 87")
            << QByteArray("\\ISO 2022 IR 87") << yamada << QString::fromUtf8("Müller") << QByteArray("ISO_IR 192")
            << QByteArray("M\xc3\xbcller") << QString::fromUtf8("Yamada^Tarou=山田^太郎");
        // Hangul in the 8-bit form: ESC $ ) C before each run.
        const QByteArray hong("Hong^Gildong=\x1b$)C\xfb\xf3^\x1b$)C\xd1\xce\xd4\xd7");
        // No escape leads back to ASCII: Hangul bytes have the high bit set and ASCII bytes do
        // not, so both can stand side by side. The escape comes after the delimiter, where the run
        // begins.
        QTest::newRow("Hangul in ISO 2022 IR 149")
            << QByteArray("\\ISO 2022 IR 149") << hong << QString::fromUtf8("Seoul^병원")
            << QByteArray("\\ISO 2022 IR 149") << QByteArray("Seoul^\x1b$)C\xba\xb4\xbf\xf8")
            << QString::fromUtf8("Hong^Gildong=洪^吉洞");
        // The literal is split before its last letter because "a" is a hex digit: written in one
        // piece, \xb1a would be read as a single escape.
        QTest::newRow("Spanish in ISO 2022 IR 149")
            << QByteArray("\\ISO 2022 IR 149") << hong << QString::fromUtf8("Peña") << QByteArray("ISO_IR 192")
            << QByteArray("Pe\xc3\xb1" "a") << QString::fromUtf8("Hong^Gildong=洪^吉洞");
        // A plain ASCII text must not bring in a character set; the attribute stays absent and
        // reads back as empty.
        QTest::newRow("ASCII needs no set") << QByteArray() << QByteArray("DOE^JOHN") << QString("Clinic 7")
                                            << QByteArray() << QByteArray("Clinic 7") << QString("DOE^JOHN");
    }
    void typedTextsKeepTheirLetters()
    {
        QFETCH(QByteArray, characterSet);
        QFETCH(QByteArray, nameBytes);
        QFETCH(QString, typed);
        QFETCH(QByteArray, writtenSet);
        QFETCH(QByteArray, writtenBytes);
        QFETCH(QString, nameAfter);
        auto* file = new DcmFileFormat;
        DcmDataset* data = file->getDataset();
        // An empty column means that the attribute is missing, which is a different case from one
        // present with no value.
        if (!characterSet.isEmpty())
            data->putAndInsertString(DCM_SpecificCharacterSet, characterSet.constData());
        data->putAndInsertString(DCM_PatientName, nameBytes.constData());
        ZeDicom dicom;
        // The object works on this very file and not on a copy, so the checks below can see
        // through data what setTextValue() changed.
        dicom.setFileFormat(file);
        QVERIFY(dicom.setTextValue("InstitutionName", typed));
        OFString set;
        // Reads all values joined by backslashes. A read of the first value alone would give an
        // empty text for "\\ISO 2022 IR 87".
        data->findAndGetOFStringArray(DCM_SpecificCharacterSet, set);
        QCOMPARE(QByteArray(set.c_str()), writtenSet);
        const char* bytes = nullptr;
        // Takes the raw bytes straight from the dataset. Checking only through stringValue() would
        // let an encoder and a decoder with the same mistake cancel each other out.
        QVERIFY(data->findAndGetString(DCM_InstitutionName, bytes).good());
        QCOMPARE(QByteArray(bytes), writtenBytes);
        QCOMPARE(dicom.stringValue("InstitutionName"), typed);
        // What was already there reads the same in the set it is now in.
        QCOMPARE(dicom.stringValue("PatientName"), nameAfter);
    }

    // Every set the encoder writes in, round trip: a typed text written in
    // the file's own set (never turned to UTF-8), the file saved and read
    // again by the viewer's decoder gives the text typed. A set added to the
    // table without a text here fails.
    void everyCharacterSetRoundTrips()
    {
        // Each text must fit its set, since one foreign letter would turn the dataset to UTF-8 and
        // change the set. It also needs letters beyond ASCII, or its bytes would equal the UTF-8
        // form and fail the check below.
        const QHash<QString, QString> typed{
            {"ISO_IR 100", QString::fromUtf8("Müller Ærø")},
            {"ISO_IR 101", QString::fromUtf8("Łódź Příbram")},
            {"ISO_IR 109", QString::fromUtf8("Ħamrun Għargħur")},
            {"ISO_IR 110", QString::fromUtf8("Ķekava Šiauliai")},
            {"ISO_IR 144", QString::fromUtf8("Москва")},
            {"ISO_IR 127", QString::fromUtf8("مستشفى")},
            {"ISO_IR 126", QString::fromUtf8("Ίδρυμα")},
            {"ISO_IR 138", QString::fromUtf8("בית חולים")},
            {"ISO_IR 148", QString::fromUtf8("İstanbul Şişli")},
            {"ISO_IR 203", QString::fromUtf8("Œuvre 5 €")},
            {"ISO_IR 166", QString::fromUtf8("โรงพยาบาล")},
            {"GB18030", QString::fromUtf8("北京医院 €")},
            {"GBK", QString::fromUtf8("北京医院")},
            {"ISO 2022 IR 87", QString::fromUtf8("東京 病院")},
            {"ISO 2022 IR 149", QString::fromUtf8("서울 병원")},
            {"ISO 2022 IR 58", QString::fromUtf8("北京 医院")},
            {"ISO_IR 192", QString::fromUtf8("Zürich 東京 Москва")},
        };
        // UTF-8 is put in by hand; the other terms come from the encoder's own table, so a new
        // entry is tested without a change to the loop.
        QStringList terms{"ISO_IR 192"};
        // A set used by code extension comes second, behind an empty first value, which gives a
        // term such as "\\ISO 2022 IR 87".
        for (const ZeDicomCharacterSet& set : zeDicomCharacterSets())
            terms << QString::fromLatin1(set.codeExtension ? "\\" : "") + QString::fromLatin1(set.term);
        QTemporaryDir dir;
        for (const QString& term : qAsConst(terms)) {
            // The keys of typed have no backslash. The term is copied first because remove() works
            // in place and the full term is still needed.
            const QString text = typed.value(QString(term).remove(QLatin1Char('\\')));
            // value() gives an empty text for a key it does not have, so a set without a sample is
            // named here instead of passing on an empty string.
            QVERIFY2(!text.isEmpty(), qPrintable("no text for " + term));
            auto* file = new DcmFileFormat;
            DcmDataset* data = file->getDataset();
            // The two UIDs are what DCMTK builds the file's meta header from when saving, and
            // Modality is there because load() refuses a file without it.
            data->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
            data->putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.3680043.2.1143.99.1");
            data->putAndInsertString(DCM_Modality, "OT");
            data->putAndInsertString(DCM_SpecificCharacterSet, term.toLatin1().constData());
            ZeDicom written;
            written.setFileFormat(file);
            QVERIFY2(written.setTextValue("InstitutionName", text), qPrintable(term));
            OFString set;
            data->findAndGetOFStringArray(DCM_SpecificCharacterSet, set);
            QCOMPARE(QString::fromLatin1(set.c_str()), term);
            const char* bytes = nullptr;
            QVERIFY(data->findAndGetString(DCM_InstitutionName, bytes).good());
            // Catches UTF-8 bytes stored under another set's name. The UTF-8 term itself is left
            // out, as there the two must be equal.
            if (term != "ISO_IR 192")
                QVERIFY2(QByteArray(bytes) != text.toUtf8(), qPrintable(term));
            // Numbered by position, because the terms contain spaces and backslashes that do not
            // belong in a file name.
            const QString path = dir.filePath(QString::number(terms.indexOf(term)) + ".dcm");
            QVERIFY(file->saveFile(path.toLocal8Bit().constData(), EXS_LittleEndianExplicit).good());
            // A fresh object reads from disk, so the result depends only on what was saved and not
            // on any state of the writing object.
            ZeDicom read(path);
            try {
                read.load();
            } catch (const QString& message) {
                QFAIL(qPrintable(term + ": " + message));
            }
            QCOMPARE(read.stringValue("InstitutionName"), text);
        }
    }

    // A copy made UTF-8 keeps every character its LT, ST and UT texts hold:
    // form feeds, line breaks and tabs are theirs; only what is shown drops
    // the form feed.
    void convertedTextsKeepTheirControls()
    {
        auto* file = new DcmFileFormat;
        DcmDataset* data = file->getDataset();
        data->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 126");
        // "Διο" FF "Α" CR LF "Β" TAB "Γ" in ISO 8859-7.
        const QByteArray greek("\xc4\xe9\xef\f\xc1\r\n\xc2\t\xc3");
        const QString text = QString::fromUtf8("Διο\fΑ\r\nΒ\tΓ");
        // One attribute for each of the three VRs: PatientComments is LT, InstitutionAddress is ST
        // and TextValue is UT.
        const DcmTagKey tags[] = {DCM_PatientComments, DCM_InstitutionAddress, DCM_TextValue};
        for (const DcmTagKey& tag : tags)
            data->putAndInsertString(tag, greek.constData());
        ZeDicom dicom;
        dicom.setFileFormat(file);
        // The umlaut has no place in the Greek set and so forces the conversion of the other
        // texts. The institution name is only the trigger here.
        QVERIFY(dicom.setTextValue("InstitutionName", QString::fromUtf8("Müller")));
        OFString set;
        data->findAndGetOFStringArray(DCM_SpecificCharacterSet, set);
        QCOMPARE(QByteArray(set.c_str()), QByteArray("ISO_IR 192"));
        for (const DcmTagKey& tag : tags) {
            const char* bytes = nullptr;
            QVERIFY(data->findAndGetString(tag, bytes).good());
            // Compared as stored bytes, form feed included. A conversion that went through the
            // displayed text would have lost that character for good.
            QCOMPARE(QByteArray(bytes), text.toUtf8());
        }
        // The form feed alone is missing from the shown text; line break and tab remain.
        QCOMPARE(dicom.stringValue("PatientComments"), QString(text).remove(QLatin1Char('\f')));
    }

    void unloadedObject()
    {
        // Nothing was loaded or set, so there is no dataset. Readers must answer with an empty
        // text and an error, and the writer with false, instead of following a null pointer.
        ZeDicom dicom;
        QString error;
        QCOMPARE(dicom.stringValue("PatientName", &error), QString());
        QVERIFY(!error.isEmpty());
        QCOMPARE(dicom.frameStringValue("PerFrameFunctionalGroupsSequence.PixelMeasuresSequence.PixelSpacing",
                                        0, &error),
                 QString());
        QVERIFY(!dicom.setStringValue("PatientName", "X"));
    }

    // The first column picks the function in texts(). Recognised values are shown day first and,
    // for a date-time, with the time in front; all others come back exactly as stored.
    void texts_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("date") << "date"
                              << "20190305"
                              << "05/03/2019";
        QTest::newRow("date-time") << "dateTime"
                                   << "20190305101530"
                                   << "10:15:30 05/03/2019";
        QTest::newRow("time with fraction") << "time"
                                            << "101530.123"
                                            << "10:15:30";
        QTest::newRow("time") << "time"
                              << "101530"
                              << "10:15:30";
        // Older forms and values that fit no form: those are shown as stored.
        QTest::newRow("dotted date") << "date"
                                     << "1993.04.30"
                                     << "30/04/1993";
        QTest::newRow("padded date") << "date"
                                     << " 19930430 "
                                     << "30/04/1993";
        // A year alone is too little to build a date from, so it is shown unchanged.
        QTest::newRow("year only") << "date"
                                   << "1993"
                                   << "1993";
        QTest::newRow("empty date") << "date"
                                    << ""
                                    << "";
        // This form is not parsed. It only looks converted because the stored text passes through.
        QTest::newRow("day first") << "date"
                                   << "30/04/1993"
                                   << "30/04/1993";
        // The digits have the right shape, but the calendar has no 31 February, so the text is
        // kept instead of being moved to March.
        QTest::newRow("no such day") << "date"
                                     << "19930231"
                                     << "19930231";
        // Separators must be used throughout or not at all; the same rule holds for the colons of
        // a time.
        QTest::newRow("mixed dots") << "date"
                                    << "1993.0430"
                                    << "1993.0430";
        QTest::newRow("colon time") << "time"
                                    << "11:27:24"
                                    << "11:27:24";
        // The fraction is cut off and not rounded: 24.5 seconds show as 24.
        QTest::newRow("colon time, fraction") << "time"
                                              << "11:27:24.5"
                                              << "11:27:24";
        // Missing minutes or seconds are shown as 00.
        QTest::newRow("hours and minutes") << "time"
                                           << "1127"
                                           << "11:27:00";
        QTest::newRow("colon hours and minutes") << "time"
                                                 << "11:27"
                                                 << "11:27:00";
        QTest::newRow("hours") << "time"
                               << "11"
                               << "11:00:00";
        QTest::newRow("mixed separators") << "time"
                                          << "11:2724"
                                          << "11:2724";
        QTest::newRow("no such time") << "time"
                                      << "256000"
                                      << "256000";
        // Five digits can't be divided into pairs for hours, minutes and seconds, so no guess is
        // made.
        QTest::newRow("odd digit count") << "time"
                                         << "11272"
                                         << "11272";
        QTest::newRow("date-time, older forms") << "dateTime"
                                                << "1993.04.30 11:27:24"
                                                << "11:27:24 30/04/1993";
        // The fraction and the offset are dropped, and the clock time is shown as written, not
        // shifted by the offset's hour.
        QTest::newRow("date-time with fraction and offset") << "dateTime"
                                                            << "19930430112724.5+0100"
                                                            << "11:27:24 30/04/1993";
        QTest::newRow("date-time, date only") << "dateTime"
                                              << "19930430"
                                              << "30/04/1993";
        QTest::newRow("date-time, year only") << "dateTime"
                                              << "1993"
                                              << "1993";
    }

    void texts()
    {
        QFETCH(QString, function);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // Every name other than "date" and "time" ends in dateTimeText(), so a misspelt name in a
        // row would silently test that function.
        const QString result = function == "date"   ? dateText(input)
                               : function == "time" ? timeText(input)
                                                    : dateTimeText(input);
        QCOMPARE(result, expected);
    }

    void timeFromText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QTime>("expected");
        QTest::newRow("six digits") << "101530.250000" << QTime(10, 15, 30, 250);
        // The digits are a decimal fraction and not a count: .25 means 250 ms, and .5 below means
        // 500 ms.
        QTest::newRow("two digits") << "101530.25" << QTime(10, 15, 30, 250);
        QTest::newRow("one digit") << "101530.5" << QTime(10, 15, 30, 500);
        QTest::newRow("no fraction") << "101530" << QTime(10, 15, 30, 0);
        QTest::newRow("colons") << "11:27:24" << QTime(11, 27, 24);
        QTest::newRow("colons, fraction") << "11:27:24.5" << QTime(11, 27, 24, 500);
        QTest::newRow("plain") << "112724" << QTime(11, 27, 24);
        QTest::newRow("hours and minutes") << "1127" << QTime(11, 27);
        QTest::newRow("hours") << "11" << QTime(11, 0);
        QTest::newRow("padded") << " 112724 " << QTime(11, 27, 24);
        QTest::newRow("empty") << "" << QTime();
        // At most six fraction digits are accepted. A seventh makes the whole time invalid instead
        // of being cut off.
        QTest::newRow("seven fraction digits") << "101530.1234567" << QTime();
        QTest::newRow("no such time") << "246000" << QTime();
        // Unlike timeText(), which returns such a text unchanged, this function answers with an
        // invalid QTime.
        QTest::newRow("not a time") << "noon" << QTime();
        QTest::newRow("mixed separators") << "11:2724" << QTime();
    }

    void timeFromText()
    {
        QFETCH(QString, input);
        QFETCH(QTime, expected);
        // The leading :: is needed because this slot has the same name and would hide the
        // function; the slot itself takes no argument.
        const QTime time = ::timeFromText(input);
        // Validity is checked on its own first, so a failure says at once whether the text was
        // wrongly accepted or wrongly refused.
        QCOMPARE(time.isValid(), expected.isValid());
        QCOMPARE(time, expected);
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc file included after it
// holds the meta-object code for the class above, which has no header of its own.
QTEST_GUILESS_MAIN(TestDicomReaders)
#include "tst_dicomreaders.moc"
