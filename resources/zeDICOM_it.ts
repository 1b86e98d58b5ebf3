<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it">
<context>
    <name>ZeDicom</name>
    <message>
        <source>Unnamed Study</source>
        <translation>Studio senza nome</translation>
    </message>
</context>
<context>
    <name>ZeDicomImage</name>
    <message>
        <source>No image available
in RAW DATA type</source>
        <translation>Nessuna immagine disponibile
nel tipo RAW DATA</translation>
    </message>
    <message>
        <source>NO IMAGE AVAILABLE ON CURRENT CD-ROM.
IT&apos;S POSSIBLE TO FIND THE IMAGE ON THE OTHERS CD-ROM
YOU HAVE BEEN PROVIDED.</source>
        <translation>NESSUNA IMMAGINE DISPONIBILE SUL CD-ROM CORRENTE.
L&apos;IMMAGINE PUÒ TROVARSI SUGLI ALTRI CD-ROM
CHE LE SONO STATI FORNITI.</translation>
    </message>
    <message>
        <source>Image cannot be displayed</source>
        <translation>Impossibile visualizzare l&apos;immagine</translation>
    </message>
    <message>
        <source>Angle</source>
        <translation>Angolo</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>GSPS 8-bit applied</source>
        <translation>GSPS 8 bit applicata</translation>
    </message>
    <message>
        <source>VOI LUT applied</source>
        <translation>VOI LUT applicata</translation>
    </message>
    <message>
        <source>HF</source>
        <translation>FO</translation>
    </message>
    <message>
        <source>VF</source>
        <translation>FV</translation>
    </message>
    <message>
        <source>Calibrated manually</source>
        <translation>Calibraz. manuale</translation>
    </message>
</context>
<context>
    <name>ZePatientDialog</name>
    <message>
        <source>Study</source>
        <translation>Studio</translation>
    </message>
    <message>
        <source>Patient ID</source>
        <translation>ID paziente</translation>
    </message>
    <message>
        <source>Patient Name</source>
        <translation>Nome paziente</translation>
    </message>
    <message>
        <source>Study Date</source>
        <translation>Data studio</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Descrizione</translation>
    </message>
    <message>
        <source>Modality</source>
        <translation>Modalità</translation>
    </message>
    <message>
        <source>Series</source>
        <translation>Serie</translation>
    </message>
    <message>
        <source>Images</source>
        <translation>Immagini</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Apri</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Study Selection on box</source>
        <translation>Selezione studio nel riquadro</translation>
    </message>
    <message>
        <source>Study Selection</source>
        <translation>Selezione studio</translation>
    </message>
</context>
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
<context>
    <name>ZeWindowsDialog</name>
    <message>
        <source>Change WL/WW</source>
        <translation>Modifica WL/WW</translation>
    </message>
</context>
</TS>
