<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>ZeSplashScreen</name>
    <message>
        <source>Initialization</source>
        <translation>Initialisierung</translation>
    </message>
</context>
<context>
    <name>ZeTempFolders</name>
    <message>
        <source>Cannot create the folder %1</source>
        <translation>Der Ordner %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>Cannot write in the folder %1</source>
        <translation>In den Ordner %1 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Too many folders in %1</source>
        <translation>Zu viele Ordner in %1</translation>
    </message>
</context>
<context>
    <name>ZeWindow</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Reading DICOMDIR</source>
        <translation>DICOMDIR wird gelesen</translation>
    </message>
    <message>
        <source>No DICOMDIR</source>
        <translation>Kein DICOMDIR</translation>
    </message>
    <message>
        <source>No DICOMDIR or wrong DICOM file</source>
        <translation>Kein DICOMDIR oder ungültige DICOM-Datei</translation>
    </message>
    <message>
        <source>Impossible to create DICOMDIR. Wrong DICOM files</source>
        <translation>DICOMDIR kann nicht erstellt werden. Ungültige DICOM-Dateien</translation>
    </message>
    <message>
        <source>Select a DICOMDIR or one or more DICOM files to open</source>
        <translation>Wählen Sie ein DICOMDIR oder eine oder mehrere DICOM-Dateien zum Öffnen</translation>
    </message>
</context>
</TS>
