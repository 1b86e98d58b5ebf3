<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it">
<context>
    <name>ZeSplashScreen</name>
    <message>
        <source>Initialization</source>
        <translation>Inizializzazione</translation>
    </message>
</context>
<context>
    <name>ZeTempFolders</name>
    <message>
        <source>Cannot create the folder %1</source>
        <translation>Impossibile creare la cartella %1</translation>
    </message>
    <message>
        <source>Cannot write in the folder %1</source>
        <translation>Impossibile scrivere nella cartella %1</translation>
    </message>
    <message>
        <source>Too many folders in %1</source>
        <translation>Troppe cartelle in %1</translation>
    </message>
</context>
<context>
    <name>ZeWindow</name>
    <message>
        <source>Error</source>
        <translation>Errore</translation>
    </message>
    <message>
        <source>Reading DICOMDIR</source>
        <translation>Lettura del DICOMDIR</translation>
    </message>
    <message>
        <source>No DICOMDIR</source>
        <translation>Nessun DICOMDIR</translation>
    </message>
    <message>
        <source>No DICOMDIR or wrong DICOM file</source>
        <translation>Nessun DICOMDIR o file DICOM non valido</translation>
    </message>
    <message>
        <source>Impossible to create DICOMDIR. Wrong DICOM files</source>
        <translation>Impossibile creare il DICOMDIR. File DICOM non validi</translation>
    </message>
    <message>
        <source>Select a DICOMDIR or one or more DICOM files to open</source>
        <translation>Selezionare un DICOMDIR o uno o più file DICOM da aprire</translation>
    </message>
</context>
</TS>
