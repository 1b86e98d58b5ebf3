<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>ZeValueTool</name>
    <message>
        <source>Value:</source>
        <translation>Wert:</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X:</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y:</translation>
    </message>
</context>
<context>
    <name>ZeCacheHandler</name>
    <message>
        <source>%1 x %2 pixels need %3 MB, more than the %4 MB available for images</source>
        <translation>%1 x %2 Pixel benötigen %3 MB, mehr als die %4 MB, die für Bilder verfügbar sind</translation>
    </message>
</context>
<context>
    <name>ZeDicom</name>
    <message>
        <source>Photometric interpretation %1 not supported with this transfer syntax</source>
        <translation>Photometrische Interpretation %1 wird mit dieser Transfersyntax nicht unterstützt</translation>
    </message>
    <message>
        <source>Unnamed Study</source>
        <translation>Unbenannte Studie</translation>
    </message>
    <message>
        <source>Pixel data too short: %1 bytes for %2 frames of %3 x %4</source>
        <translation>Pixeldaten zu kurz: %1 Bytes für %2 Bilder von %3 x %4</translation>
    </message>
    <message>
        <source>RLE header of frame %1 not valid: %2</source>
        <translation>RLE-Kopf von Bild %1 ungültig: %2</translation>
    </message>
    <message>
        <source>fragment of %1 bytes</source>
        <translation>Fragment von %1 Bytes</translation>
    </message>
    <message>
        <source>%1 segments, %2 expected</source>
        <translation>%1 Segmente, %2 erwartet</translation>
    </message>
    <message>
        <source>segment %1 at offset %2 of %3 bytes</source>
        <translation>Segment %1 an Position %2 von %3 Bytes</translation>
    </message>
    <message>
        <source>JPEG stream of frame %1 (%2 x %3, %4 samples of %5 bits) does not match the image (%6 x %7, %8 samples of %9 bits)</source>
        <translation>JPEG-Datenstrom von Bild %1 (%2 x %3, %4 Abtastwerte zu %5 Bit) passt nicht zum Bild (%6 x %7, %8 Abtastwerte zu %9 Bit)</translation>
    </message>
</context>
<context>
    <name>ZeDicomImage</name>
    <message>
        <source>No image available
in RAW DATA type</source>
        <translation>Kein Bild verfügbar
im Typ RAW DATA</translation>
    </message>
    <message>
        <source>NO IMAGE AVAILABLE ON CURRENT CD-ROM.
IT&apos;S POSSIBLE TO FIND THE IMAGE ON THE OTHERS CD-ROM
YOU HAVE BEEN PROVIDED.</source>
        <translation>KEIN BILD AUF DER AKTUELLEN CD-ROM VERFÜGBAR.
DAS BILD KANN SICH AUF DEN ANDEREN CD-ROMS
BEFINDEN, DIE IHNEN ÜBERGEBEN WURDEN.</translation>
    </message>
    <message>
        <source>Image cannot be displayed</source>
        <translation>Das Bild kann nicht angezeigt werden</translation>
    </message>
    <message>
        <source>Angle</source>
        <translation>Winkel</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>GSPS 8-bit applied</source>
        <translation>GSPS 8 bit unterstützt</translation>
    </message>
    <message>
        <source>VOI LUT applied</source>
        <translation>VOI LUT unterstützt</translation>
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
        <translation>manuelle Kalibrierung</translation>
    </message>
</context>
<context>
    <name>ZeCalibrationTool</name>
    <message>
        <source>This image has several calibrated areas and cannot be calibrated by hand.</source>
        <translation>Dieses Bild hat mehrere kalibrierte Bereiche und kann nicht von Hand kalibriert werden.</translation>
    </message>
</context>
<context>
    <name>ZeGridBoxItem</name>
    <message>
        <source>The image is not calibrated. To perform a measure you need to calibrate the image. Continue?</source>
        <translation>Das Bild ist nicht kalibriert. Für eine Messung muss das Bild kalibriert werden. Fortfahren?</translation>
    </message>
    <message>
        <source>This area of the image has no pixel spacing: measures cannot be taken in it.</source>
        <translation>Dieser Bildbereich hat keinen Pixelabstand: Darin können keine Messungen vorgenommen werden.</translation>
    </message>
    <message>
        <source>Backward</source>
        <translation>Rückwärts</translation>
    </message>
    <message>
        <source>Set frames per second</source>
        <translation>Bilder pro Sekunde einstellen</translation>
    </message>
    <message>
        <source>Frames per second</source>
        <translation>Bilder pro Sekunde</translation>
    </message>
    <message>
        <source>WARNING</source>
        <comment>no localizer</comment>
        <translation>ACHTUNG</translation>
    </message>
    <message>
        <source>No image set as localizer</source>
        <translation>Kein Bild als Localizer festgelegt</translation>
    </message>
    <message>
        <source>%1%2: %3</source>
        <translation>%1%2: %3</translation>
    </message>
    <message>
        <source>The memory is not available to print the series</source>
        <translation>Der Speicher reicht nicht aus, um die Serie zu drucken</translation>
    </message>
    <message>
        <source>The memory is not available to export the series</source>
        <translation>Der Speicher reicht nicht aus, um die Serie zu exportieren</translation>
    </message>
    <message>
        <source>The memory is not available to view the current series on multigrid</source>
        <translation>Der Speicher reicht nicht aus, um die aktuelle Serie im Mehrfachraster anzuzeigen</translation>
    </message>
    <message>
        <source>Exporting images</source>
        <translation>Bilder werden exportiert</translation>
    </message>
    <message>
        <source>Loading images to print preview</source>
        <translation>Bilder für die Druckvorschau werden geladen</translation>
    </message>
    <message>
        <source>Sync with</source>
        <translation>Synchronisieren mit</translation>
    </message>
    <message>
        <source>Link with</source>
        <translation>Verknüpfen mit</translation>
    </message>
    <message>
        <source>Box %1</source>
        <translation>Feld %1</translation>
    </message>
    <message>
        <source>Apply this action to series</source>
        <translation>Diese Aktion auf die Serie anwenden</translation>
    </message>
    <message>
        <source>Apply subtraction</source>
        <translation>Subtraktion anwenden</translation>
    </message>
    <message>
        <source>Remove subtraction</source>
        <translation>Subtraktion entfernen</translation>
    </message>
    <message>
        <source>Original WL/WW</source>
        <translation>Original-WL/WW</translation>
    </message>
    <message>
        <source>Loading images</source>
        <translation>Bilder werden geladen</translation>
    </message>
    <message>
        <source>Vertebral morphometry</source>
        <translation>Wirbelmorphometrie</translation>
    </message>
    <message>
        <source>SERIES</source>
        <translation>SERIE</translation>
    </message>
    <message>
        <source>WW/WL</source>
        <translation>WW/WL</translation>
    </message>
    <message>
        <source>box n</source>
        <translation>Feld n</translation>
    </message>
    <message>
        <source>All series</source>
        <translation>Alle Serien</translation>
    </message>
    <message>
        <source>All bookmarks series</source>
        <translation>Alle Lesezeichen-Serien</translation>
    </message>
    <message>
        <source>Set WW/WL manually</source>
        <translation>WW/WL manuell einstellen</translation>
    </message>
    <message>
        <source>Original WW/WL</source>
        <translation>Original-WW/WL</translation>
    </message>
    <message>
        <source>Change view mode to 2D</source>
        <translation>Ansichtsmodus auf 2D umschalten</translation>
    </message>
    <message>
        <source>Change view mode to CINE</source>
        <translation>Ansichtsmodus auf CINE umschalten</translation>
    </message>
    <message>
        <source>Expand/Contract this box</source>
        <translation>Dieses Feld vergrößern/verkleinern</translation>
    </message>
    <message>
        <source>DICOM dump of the selected image</source>
        <translation>DICOM-Dump des ausgewählten Bildes</translation>
    </message>
    <message>
        <source>Change the win/level of the views using presets</source>
        <translation>Fensterbreite/-mitte der Ansichten über Vorgaben ändern</translation>
    </message>
</context>
<context>
    <name>ZeGridItem</name>
    <message>
        <source>High quality disabled</source>
        <translation>High Quality nicht aktiviert</translation>
    </message>
</context>
<context>
    <name>ZePatientDialog</name>
    <message>
        <source>Study</source>
        <translation>Studie</translation>
    </message>
    <message>
        <source>Patient ID</source>
        <translation>Patienten-ID</translation>
    </message>
    <message>
        <source>Patient Name</source>
        <translation>Patientenname</translation>
    </message>
    <message>
        <source>Study Date</source>
        <translation>Studiendatum</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Modality</source>
        <translation>Modalität</translation>
    </message>
    <message>
        <source>Series</source>
        <translation>Serien</translation>
    </message>
    <message>
        <source>Images</source>
        <translation>Bilder</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Study Selection on box</source>
        <translation>Studienauswahl im Feld</translation>
    </message>
    <message>
        <source>Study Selection</source>
        <translation>Studienauswahl</translation>
    </message>
</context>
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
        <source>not a regular file</source>
        <translation>keine reguläre Datei</translation>
    </message>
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
        <source>Reading DICOM files</source>
        <translation>DICOM-Dateien werden gelesen</translation>
    </message>
    <message>
        <source>These files were left out:</source>
        <translation>Diese Dateien wurden ausgelassen:</translation>
    </message>
    <message>
        <source>A transfer to a PACS node is still running.</source>
        <translation>Eine Übertragung an einen PACS-Knoten läuft noch.</translation>
    </message>
    <message>
        <source>The PACS node is not valid: %1</source>
        <translation>Der PACS-Knoten ist ungültig: %1</translation>
    </message>
    <message>
        <source>Sending images to PACS</source>
        <translation>Bilder werden an das PACS gesendet</translation>
    </message>
    <message>
        <source>Succesfull export to PACS</source>
        <translation>Export an das PACS erfolgreich</translation>
    </message>
    <message>
        <source>There was an error on sending the image. The image was not sending to receiver.</source>
        <translation>Beim Senden des Bildes ist ein Fehler aufgetreten. Das Bild wurde nicht an den Empfänger gesendet.</translation>
    </message>
    <message>
        <source>File: %1</source>
        <translation>Datei: %1</translation>
    </message>
    <message>
        <source>The sender stopped before it ended.</source>
        <translation>Das Sendeprogramm wurde vor seinem Ende abgebrochen.</translation>
    </message>
    <message>
        <source>The sender stopped before it ended: %1</source>
        <translation>Das Sendeprogramm wurde vor seinem Ende abgebrochen: %1</translation>
    </message>
    <message>
        <source>The sender ended with exit code %1.</source>
        <translation>Das Sendeprogramm wurde mit dem Exit-Code %1 beendet.</translation>
    </message>
    <message>
        <source>The sender ended with exit code %1: %2</source>
        <translation>Das Sendeprogramm wurde mit dem Exit-Code %1 beendet: %2</translation>
    </message>
    <message>
        <source>The sender could not be started: %1</source>
        <translation>Das Sendeprogramm konnte nicht gestartet werden: %1</translation>
    </message>
    <message>
        <source>No mail sent. Try to send it manually using your favorite mail client. Get the attachment file</source>
        <translation>Keine E-Mail gesendet. Versuchen Sie, sie manuell mit Ihrem E-Mail-Programm zu senden. Die Anhangsdatei</translation>
    </message>
    <message>
        <source>on</source>
        <translation>liegt in</translation>
    </message>
    <message>
        <source>Press OK to open the directory.</source>
        <translation>Drücken Sie OK, um den Ordner zu öffnen.</translation>
    </message>
    <message>
        <source>Prepare email with attachment</source>
        <translation>E-Mail mit Anhang vorbereiten</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Miniatures</source>
        <translation>Miniaturen</translation>
    </message>
    <message>
        <source>current study</source>
        <translation>aktuelle Studie</translation>
    </message>
    <message>
        <source>Grid Thickness</source>
        <translation>Rasterstärke</translation>
    </message>
    <message>
        <source>Thickness:</source>
        <translation>Stärke:</translation>
    </message>
    <message>
        <source>About Zelvano</source>
        <translation>Über Zelvano</translation>
    </message>
    <message>
        <source>This product uses the DICOM toolkit DCMTK, Copyright (C) %1 %2.</source>
        <translation>Dieses Produkt verwendet das DICOM-Toolkit DCMTK, Copyright (C) %1 %2.</translation>
    </message>
    <message>
        <source>The image is not calibrated. To perform a measure you need to calibrate the image. Continue?</source>
        <translation>Das Bild ist nicht kalibriert. Für eine Messung muss das Bild kalibriert werden. Fortfahren?</translation>
    </message>
    <message>
        <source>Loading sorted images</source>
        <translation>Sortierte Bilder werden geladen</translation>
    </message>
    <message>
        <source>No measures</source>
        <translation>Keine Messungen</translation>
    </message>
    <message>
        <source>It was selected to remove all measures on the present view. Continue</source>
        <translation>Es wurde gewählt, alle Messungen der aktuellen Ansicht zu entfernen. Fortfahren</translation>
    </message>
    <message>
        <source>It was selected to remove the selected measures.  Continue</source>
        <translation>Es wurde gewählt, die ausgewählten Messungen zu entfernen.  Fortfahren</translation>
    </message>
    <message>
        <source>Pixel spacing values not valid</source>
        <translation>Pixelabstandswerte ungültig</translation>
    </message>
    <message>
        <source>WARNING</source>
        <translation>WARNUNG</translation>
    </message>
    <message>
        <source>Image calibration</source>
        <translation>Bildkalibrierung</translation>
    </message>
    <message>
        <source>CM:</source>
        <translation>CM:</translation>
    </message>
    <message>
        <source>You selected a value equal to</source>
        <translation>Sie haben einen Wert gewählt von</translation>
    </message>
    <message>
        <source>Continue?</source>
        <translation>Fortfahren?</translation>
    </message>
    <message>
        <source>Apply to all series</source>
        <translation>Auf alle Serien anwenden</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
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
    <message>
        <source>Statusbar</source>
        <translation>Statusleiste</translation>
    </message>
    <message>
        <source>Shift+B</source>
        <translation>Umschalt+B</translation>
    </message>
    <message>
        <source>Export not complete to</source>
        <translation>Export nicht vollständig nach</translation>
    </message>
    <message>
        <source>Succesfull export to</source>
        <translation>Erfolgreich exportiert nach</translation>
    </message>
    <message>
        <source>to</source>
        <translation>nach</translation>
    </message>
    <message>
        <source>Export with errors to</source>
        <translation>Export mit Fehlern nach</translation>
    </message>
    <message>
        <source>There was an error on saving the image. The image was not save it.</source>
        <translation>Beim Speichern des Bildes ist ein Fehler aufgetreten. Das Bild wurde nicht gespeichert.</translation>
    </message>
    <message>
        <source>Exporting images</source>
        <translation>Bilder werden exportiert</translation>
    </message>
    <message>
        <source>Exporting DICOM file</source>
        <translation>DICOM-Datei wird exportiert</translation>
    </message>
    <message>
        <source>There was an error on saving the image</source>
        <translation>Beim Speichern des Bildes ist ein Fehler aufgetreten</translation>
    </message>
    <message>
        <source>Do you really want to exit?</source>
        <translation>Wollen Sie das Programm wirklich beenden?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Cleaning before closing</source>
        <translation>Aufräumen vor dem Beenden</translation>
    </message>
    <message>
        <source>There is not enough memory to load the images. The application will close.</source>
        <translation>Der Speicher reicht nicht aus, um die Bilder zu laden. Das Programm wird beendet.</translation>
    </message>
    <message>
        <source>The memory is not available to view the study on Multibox Modality</source>
        <translation>Der Speicher reicht nicht aus, um die Studie im Mehrfeldmodus anzuzeigen</translation>
    </message>
    <message>
        <source>It is possible to use this feature once the CD content is analyzed. Check the progress bar below on the left side of the status bar.</source>
        <translation>Diese Funktion ist verfügbar, sobald der Inhalt der CD analysiert ist. Beachten Sie den Fortschrittsbalken links unten in der Statusleiste.</translation>
    </message>
    <message>
        <source>The memory size is not enough to display multiple views. Single image view was enabled</source>
        <translation>Der Speicher reicht nicht aus, um mehrere Ansichten anzuzeigen. Die Einzelbildansicht wurde aktiviert</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Strg+O</translation>
    </message>
    <message>
        <source>Ctrl+Shift+O</source>
        <translation>Strg+Umschalt+O</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Strg+Q</translation>
    </message>
    <message>
        <source>Ctrl+R</source>
        <translation>Strg+R</translation>
    </message>
    <message>
        <source>Ctrl+K</source>
        <translation>Strg+K</translation>
    </message>
    <message>
        <source>Ctrl+Shift+S</source>
        <translation>Strg+Umschalt+S</translation>
    </message>
    <message>
        <source>Ctrl+X</source>
        <translation>Strg+X</translation>
    </message>
    <message>
        <source>Ctrl+Shift+L</source>
        <translation>Strg+Umschalt+L</translation>
    </message>
    <message>
        <source>Ctrl+I</source>
        <translation>Strg+I</translation>
    </message>
    <message>
        <source>F1</source>
        <translation>F1</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message>
        <source>Ctrl+H</source>
        <translation>Strg+H</translation>
    </message>
    <message>
        <source>Ctrl+Shift+N</source>
        <translation>Strg+Umschalt+N</translation>
    </message>
    <message>
        <source>Ctrl+B</source>
        <translation>Strg+B</translation>
    </message>
    <message>
        <source>Shift+T</source>
        <translation>Umschalt+T</translation>
    </message>
    <message>
        <source>Shift+S</source>
        <translation>Umschalt+S</translation>
    </message>
    <message>
        <source>Shift+L</source>
        <translation>Umschalt+L</translation>
    </message>
    <message>
        <source>Shift+A</source>
        <translation>Umschalt+A</translation>
    </message>
    <message>
        <source>Shift+R</source>
        <translation>Umschalt+R</translation>
    </message>
    <message>
        <source>Shift+C</source>
        <translation>Umschalt+C</translation>
    </message>
    <message>
        <source>Ctrl+Up</source>
        <translation>Strg+Bild auf</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Bild ab</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Bild auf</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Rechts</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>Ctrl+W</source>
        <translation>Strg+W</translation>
    </message>
    <message>
        <source>Ctrl+D</source>
        <translation>Strg+D</translation>
    </message>
    <message>
        <source>Ctrl+L</source>
        <translation>Strg+L</translation>
    </message>
    <message>
        <source>Ctrl+Shift+P</source>
        <translation>Strg+Umschalt+P</translation>
    </message>
    <message>
        <source>Ctrl+F</source>
        <translation>Strg+F</translation>
    </message>
    <message>
        <source>Ctrl+N</source>
        <translation>Strg+N</translation>
    </message>
    <message>
        <source>Ctrl+A</source>
        <translation>Strg+A</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Open an existing study</source>
        <translation>Eine vorhandene Studie öffnen</translation>
    </message>
    <message>
        <source>Open from file</source>
        <translation>Aus Datei öffnen</translation>
    </message>
    <message>
        <source>Open an existing study from file</source>
        <translation>Eine vorhandene Studie aus einer Datei öffnen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Exit application</source>
        <translation>Anwendung beenden</translation>
    </message>
    <message>
        <source>Report</source>
        <translation>Befund</translation>
    </message>
    <message>
        <source>Show study reports</source>
        <translation>Befunde der Studie anzeigen</translation>
    </message>
    <message>
        <source>Key Object Document Box</source>
        <translation>Key-Object-Dokument-Box</translation>
    </message>
    <message>
        <source>Show Key Object Document Box</source>
        <translation>Key-Object-Dokument-Box anzeigen</translation>
    </message>
    <message>
        <source>Study Main Box</source>
        <translation>Hauptbox der Studie</translation>
    </message>
    <message>
        <source>Show Study Main Box</source>
        <translation>Hauptbox der Studie anzeigen</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>Export image/series/study</source>
        <translation>Bild/Serie/Studie exportieren</translation>
    </message>
    <message>
        <source>Lens settings</source>
        <translation>Lupeneinstellungen</translation>
    </message>
    <message>
        <source>Change lens settings</source>
        <translation>Lupeneinstellungen ändern</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>DICOM dump of the selected image</source>
        <translation>DICOM-Dump des ausgewählten Bildes</translation>
    </message>
    <message>
        <source>Grid thickness</source>
        <translation>Gitterstärke</translation>
    </message>
    <message>
        <source>Change grid thickness</source>
        <translation>Gitterstärke ändern</translation>
    </message>
    <message>
        <source>Background color</source>
        <translation>Hintergrundfarbe</translation>
    </message>
    <message>
        <source>Change background color</source>
        <translation>Hintergrundfarbe ändern</translation>
    </message>
    <message>
        <source>Selection color</source>
        <translation>Auswahlfarbe</translation>
    </message>
    <message>
        <source>Change selection color</source>
        <translation>Auswahlfarbe ändern</translation>
    </message>
    <message>
        <source>Rules color</source>
        <translation>Linealfarbe</translation>
    </message>
    <message>
        <source>Change rules color</source>
        <translation>Linealfarbe ändern</translation>
    </message>
    <message>
        <source>Color LUT</source>
        <translation>Farb-LUT</translation>
    </message>
    <message>
        <source>Guide</source>
        <translation>Anleitung</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Release notes</source>
        <translation>Versionshinweise</translation>
    </message>
    <message>
        <source>About &amp;Zelvano</source>
        <translation>Über &amp;Zelvano</translation>
    </message>
    <message>
        <source>&amp;Abilita Menu</source>
        <translation>Menü &amp;aktivieren</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>Show/hide toolbar</source>
        <translation>Werkzeugleiste ein-/ausblenden</translation>
    </message>
    <message>
        <source>Show/hide status bar</source>
        <translation>Statusleiste ein-/ausblenden</translation>
    </message>
    <message>
        <source>Scrollbar</source>
        <translation>Bildlaufleiste</translation>
    </message>
    <message>
        <source>Show/hide scrollbar</source>
        <translation>Bildlaufleiste ein-/ausblenden</translation>
    </message>
    <message>
        <source>Show localizer</source>
        <translation>Lokalisierer anzeigen</translation>
    </message>
    <message>
        <source>Show/hide localizer</source>
        <translation>Lokalisierer ein-/ausblenden</translation>
    </message>
    <message>
        <source>Show annotations</source>
        <translation>Anmerkungen anzeigen</translation>
    </message>
    <message>
        <source>Show/hide annotations</source>
        <translation>Anmerkungen ein-/ausblenden</translation>
    </message>
    <message>
        <source>Show rules</source>
        <translation>Lineale anzeigen</translation>
    </message>
    <message>
        <source>Show/hide rules</source>
        <translation>Lineale ein-/ausblenden</translation>
    </message>
    <message>
        <source>Color LUT Bar</source>
        <translation>Farb-LUT-Leiste</translation>
    </message>
    <message>
        <source>Show/hide Color LUT Bar</source>
        <translation>Farb-LUT-Leiste ein-/ausblenden</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Go to default view</source>
        <translation>Zur Standardansicht</translation>
    </message>
    <message>
        <source>Next image</source>
        <translation>Nächstes Bild</translation>
    </message>
    <message>
        <source>Go to next image</source>
        <translation>Zum nächsten Bild</translation>
    </message>
    <message>
        <source>Previous image</source>
        <translation>Vorheriges Bild</translation>
    </message>
    <message>
        <source>Go to previous image</source>
        <translation>Zum vorherigen Bild</translation>
    </message>
    <message>
        <source>Next series</source>
        <translation>Nächste Serie</translation>
    </message>
    <message>
        <source>Go to next series</source>
        <translation>Zur nächsten Serie</translation>
    </message>
    <message>
        <source>Previous series</source>
        <translation>Vorherige Serie</translation>
    </message>
    <message>
        <source>Go to previous series</source>
        <translation>Zur vorherigen Serie</translation>
    </message>
    <message>
        <source>Remove selected measures</source>
        <translation>Ausgewählte Messungen entfernen</translation>
    </message>
    <message>
        <source>Subtraction</source>
        <translation>Subtraktion</translation>
    </message>
    <message>
        <source>Enable/Disable subtraction option</source>
        <translation>Subtraktion ein-/ausschalten</translation>
    </message>
    <message>
        <source>WL/WW</source>
        <translation>WL/WW</translation>
    </message>
    <message>
        <source>Change WL/WW</source>
        <translation>WL/WW ändern</translation>
    </message>
    <message>
        <source>Flip Image Horizontal</source>
        <translation>Bild horizontal spiegeln</translation>
    </message>
    <message>
        <source>Flip Image Vertical</source>
        <translation>Bild vertikal spiegeln</translation>
    </message>
    <message>
        <source>Apply VOI LUT</source>
        <translation>VOI-LUT anwenden</translation>
    </message>
    <message>
        <source>View GSPS</source>
        <translation>GSPS anzeigen</translation>
    </message>
    <message>
        <source>Measures</source>
        <translation>Messungen</translation>
    </message>
    <message>
        <source>Distance</source>
        <translation>Abstand</translation>
    </message>
    <message>
        <source>Ellisse</source>
        <translation>Ellipse</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Fläche</translation>
    </message>
    <message>
        <source>Circle</source>
        <translation>Kreis</translation>
    </message>
    <message>
        <source>Angle</source>
        <translation>Winkel</translation>
    </message>
    <message>
        <source>Angle between line</source>
        <translation>Winkel zwischen Linien</translation>
    </message>
    <message>
        <source>Morphometry</source>
        <translation>Morphometrie</translation>
    </message>
    <message>
        <source>Arrow</source>
        <translation>Pfeil</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Calibrate</source>
        <translation>Kalibrieren</translation>
    </message>
    <message>
        <source>Remove all measures</source>
        <translation>Alle Messungen entfernen</translation>
    </message>
    <message>
        <source>Change level of apply of operations</source>
        <translation>Anwendungsbereich der Operationen ändern</translation>
    </message>
    <message>
        <source>Apply to Image</source>
        <translation>Auf Bild anwenden</translation>
    </message>
    <message>
        <source>Apply to Series</source>
        <translation>Auf Serie anwenden</translation>
    </message>
    <message>
        <source>Apply to View</source>
        <translation>Auf Ansicht anwenden</translation>
    </message>
    <message>
        <source>B/W Inverse</source>
        <translation>S/W invertiert</translation>
    </message>
    <message>
        <source>Annotations style</source>
        <translation>Stil der Anmerkungen</translation>
    </message>
    <message>
        <source>Annotations Font</source>
        <translation>Schrift der Anmerkungen</translation>
    </message>
    <message>
        <source>Annotations Color</source>
        <translation>Farbe der Anmerkungen</translation>
    </message>
    <message>
        <source>Reset default font</source>
        <translation>Standardschrift wiederherstellen</translation>
    </message>
    <message>
        <source>Reset default color</source>
        <translation>Standardfarbe wiederherstellen</translation>
    </message>
    <message>
        <source>Misure Colors</source>
        <translation>Messungsfarben</translation>
    </message>
    <message>
        <source>Automatic color</source>
        <translation>Automatische Farbe</translation>
    </message>
    <message>
        <source>Measure color</source>
        <translation>Messungsfarbe</translation>
    </message>
    <message>
        <source>Change measure color</source>
        <translation>Messungsfarbe ändern</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>Drehen</translation>
    </message>
    <message>
        <source>Rotate manually</source>
        <translation>Frei drehen</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Cursor</source>
        <translation>Cursor</translation>
    </message>
    <message>
        <source>Move immagine</source>
        <translation>Bild verschieben</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>Select images and measures</source>
        <translation>Bilder und Messungen auswählen</translation>
    </message>
    <message>
        <source>Lens</source>
        <translation>Lupe</translation>
    </message>
    <message>
        <source>Reset default position</source>
        <translation>Standardposition wiederherstellen</translation>
    </message>
    <message>
        <source>Sort images by</source>
        <translation>Bilder sortieren nach</translation>
    </message>
    <message>
        <source>Sort by Number - Increasing</source>
        <translation>Nach Nummer - aufsteigend</translation>
    </message>
    <message>
        <source>Sort by Number - Decreasing</source>
        <translation>Nach Nummer - absteigend</translation>
    </message>
    <message>
        <source>Sort by Position - Increasing</source>
        <translation>Nach Position - aufsteigend</translation>
    </message>
    <message>
        <source>Sort by Position - Decreasing</source>
        <translation>Nach Position - absteigend</translation>
    </message>
    <message>
        <source>Sort by Acquisition Time</source>
        <translation>Nach Aufnahmezeit</translation>
    </message>
    <message>
        <source>Sort by Content Time</source>
        <translation>Nach Inhaltszeit</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Zoom In/Out</source>
        <translation>Vergrößern/Verkleinern</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>Einpassen</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>Werkzeuge</translation>
    </message>
    <message>
        <source>&amp;?</source>
        <translation>&amp;?</translation>
    </message>
    <message>
        <source>User Toolbar</source>
        <translation>Benutzerleiste</translation>
    </message>
    <message>
        <source>REPORT</source>
        <translation>BEFUND</translation>
    </message>
    <message>
        <source>MINIATURE</source>
        <translation>MINIATUREN</translation>
    </message>
    <message>
        <source>PREVIOUS</source>
        <translation>ZURÜCK</translation>
    </message>
    <message>
        <source>HOME</source>
        <translation>START</translation>
    </message>
    <message>
        <source>NEXT</source>
        <translation>WEITER</translation>
    </message>
    <message>
        <source>Advanced
menu</source>
        <translation>Erweitertes
Menü</translation>
    </message>
    <message>
        <source>Enable advanced menu</source>
        <translation>Erweitertes Menü aktivieren</translation>
    </message>
    <message>
        <source>EXIT</source>
        <translation>BEENDEN</translation>
    </message>
    <message>
        <source>Advanced Menu Toolbar</source>
        <translation>Leiste des erweiterten Menüs</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>Print option</source>
        <translation>Druckoptionen</translation>
    </message>
    <message>
        <source>KEY
IMAGES</source>
        <translation>SCHLÜSSEL-
BILDER</translation>
    </message>
    <message>
        <source>STUDY</source>
        <translation>STUDIE</translation>
    </message>
    <message>
        <source>Box</source>
        <translation>Boxen</translation>
    </message>
    <message>
        <source>Choose layout of display boxes</source>
        <translation>Anordnung der Anzeigeboxen wählen</translation>
    </message>
    <message>
        <source>Choose localizer</source>
        <translation>Lokalisierer wählen</translation>
    </message>
    <message>
        <source>Enable localizer view</source>
        <translation>Lokalisiereransicht einschalten</translation>
    </message>
    <message>
        <source>Inverse</source>
        <translation>Invertieren</translation>
    </message>
    <message>
        <source>Simple
Menu</source>
        <translation>Einfaches
Menü</translation>
    </message>
    <message>
        <source>Disable advanced menu</source>
        <translation>Erweitertes Menü ausschalten</translation>
    </message>
    <message>
        <source>Reports</source>
        <translation>Befunde</translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation>FEHLER</translation>
    </message>
    <message>
        <source>EXPORT</source>
        <translation>EXPORT</translation>
    </message>
    <message>
        <source>Link not valid</source>
        <translation>Verknüpfung nicht zulässig</translation>
    </message>
    <message>
        <source>The schema %1 is not valid</source>
        <translation>Schema %1 nicht zulässig</translation>
    </message>
    <message>
        <source>No parameters on link</source>
        <translation>Kein Parameter in der Verknüpfung</translation>
    </message>
    <message>
        <source>Too many SOP Instance UID</source>
        <translation>Zu viele SOP InstanceUID</translation>
    </message>
    <message>
        <source>Too many frameNumber</source>
        <translation>Zu viele Framenummern</translation>
    </message>
    <message>
        <source>Wrong arguments</source>
        <translation>Falsche Themen</translation>
    </message>
    <message>
        <source>The linked image does not exist</source>
        <translation>Das verknüpfte Bild existiert nicht</translation>
    </message>
    <message>
        <source>or is not loaded yet. Wait until the CD content is analyzed.</source>
        <translation>oder wurde noch nicht geladen. Bitte warten Sie, bis der Inhalt der CD vollständig analysiert wurde.</translation>
    </message>
    <message>
        <source>Full Screen mode. To go back to NORMAL mode press F5 or ESC button</source>
        <translation>Vollbildmodus. Um zum NORMALEN Modus zurückzukehren, drücken Sie F5 oder ESC</translation>
    </message>
    <message>
        <source>It&apos;s not possible to view all the series on Multibox Modality</source>
        <translation>Im Mehrfeldmodus können nicht alle Serien angezeigt werden</translation>
    </message>
    <message>
        <source>It&apos;s not possible to view all the series on Study Multibox Modality</source>
        <translation>Im Mehrfeldmodus der Studie können nicht alle Serien angezeigt werden</translation>
    </message>
    <message>
        <source>It&apos;s not possible to view Study Images on Key Object Box</source>
        <translation>Studienbilder können nicht im Key-Object-Feld angezeigt werden</translation>
    </message>
    <message>
        <source>It&apos;s possible to view Key Object Images only on Key Object Box</source>
        <translation>Key-Object-Bilder können nur im Key-Object-Feld angezeigt werden</translation>
    </message>
    <message>
        <source>There is a running print job. The closure can stop this job. Continue?</source>
        <translation>Ein Druckauftrag läuft. Das Schließen kann diesen Auftrag abbrechen. Fortfahren?</translation>
    </message>
    <message>
        <source>It is possible to print only one image at time with MPEG-2.</source>
        <translation>Mit MPEG-2 kann nur ein Bild auf einmal gedruckt werden.</translation>
    </message>
    <message>
        <source>Add all images of current series</source>
        <translation>Alle Bilder der aktuellen Serie hinzufügen</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this job</source>
        <translation>Möchten Sie diesen Druckauftrag wirklich löschen</translation>
    </message>
    <message>
        <source>Print Preview</source>
        <translation>Druckvorschau</translation>
    </message>
    <message>
        <source>Clear queue</source>
        <translation>Warteschlange leeren</translation>
    </message>
    <message>
        <source>Page setup</source>
        <translation>Seite einrichten</translation>
    </message>
    <message>
        <source>Print images</source>
        <translation>Bilder drucken</translation>
    </message>
    <message>
        <source>Delete page</source>
        <translation>Seite löschen</translation>
    </message>
    <message>
        <source>Delete image</source>
        <translation>Bild löschen</translation>
    </message>
    <message>
        <source>Pack images</source>
        <translation>Bilder zusammenschieben</translation>
    </message>
    <message>
        <source>Clear job</source>
        <translation>Auftrag löschen</translation>
    </message>
    <message>
        <source>Add image</source>
        <translation>Bild hinzufügen</translation>
    </message>
    <message>
        <source>F8</source>
        <translation>F8</translation>
    </message>
    <message>
        <source>Add selected image to print page</source>
        <translation>Ausgewähltes Bild zur Druckseite hinzufügen</translation>
    </message>
    <message>
        <source>Ctrl+P</source>
        <translation>Strg+P</translation>
    </message>
    <message>
        <source>Add Rect</source>
        <translation>Rechteck hinzufügen</translation>
    </message>
    <message>
        <source>Select a rectangle to add to print page</source>
        <translation>Ein Rechteck für die Druckseite auswählen</translation>
    </message>
    <message>
        <source>Page Setup</source>
        <translation>Seite einrichten</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Strg+S</translation>
    </message>
    <message>
        <source>Edit page setup</source>
        <translation>Seiteneinrichtung bearbeiten</translation>
    </message>
    <message>
        <source>Delete all pages</source>
        <translation>Alle Seiten löschen</translation>
    </message>
    <message>
        <source>Measurement grid</source>
        <translation>Messraster</translation>
    </message>
    <message>
        <source>Show/hide the measurement grid</source>
        <translation>Messraster ein-/ausblenden</translation>
    </message>
    <message>
        <source>Shift+G</source>
        <translation>Umschalt+G</translation>
    </message>
    <message>
        <source>Images not exported:</source>
        <translation>Nicht exportierte Bilder:</translation>
    </message>
    <message>
        <source>frame %1</source>
        <translation>Einzelbild %1</translation>
    </message>
    <message>
        <source>the image cannot be decoded</source>
        <translation>das Bild kann nicht dekodiert werden</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>und %1 weitere</translation>
    </message>
    <message>
        <source>Images that cannot be decoded are not printed:</source>
        <translation>Bilder, die nicht dekodiert werden können, werden nicht gedruckt:</translation>
    </message>
    <message>
        <source>The receiver does not accept %1.</source>
        <translation>Der Empfänger akzeptiert %1 nicht.</translation>
    </message>
</context>
<context>
    <name>ZeWindowsDialog</name>
    <message>
        <source>Change WL/WW</source>
        <translation>WL/WW ändern</translation>
    </message>
</context>
<context>
    <name>ZeLocalizerDialog</name>
    <message>
        <source>Set localizer</source>
        <translation>Localizer festlegen</translation>
    </message>
    <message>
        <source>Double click on the image to set as localizer</source>
        <translation>Doppelklick auf das Bild, das als Localizer dienen soll</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>ZeLocalizerButton</name>
    <message>
        <source>Choose localizer</source>
        <translation>Localizer wählen</translation>
    </message>
    <message>
        <source>Choose the image to set as localizer</source>
        <translation>Das Bild wählen, das als Localizer dient</translation>
    </message>
</context>
<context>
    <name>ZeFrameTimeButton</name>
    <message>
        <source>Decrease/Increase speed</source>
        <translation>Geschwindigkeit verringern/erhöhen</translation>
    </message>
</context>
<context>
    <name>ZeGridButton</name>
    <message>
        <source>Grid</source>
        <translation>Raster</translation>
    </message>
    <message>
        <source>Change grid</source>
        <translation>Raster ändern</translation>
    </message>
</context>
<context>
    <name>ZeGridMenu</name>
    <message>
        <source>Matrix</source>
        <translation>Matrix</translation>
    </message>
    <message>
        <source>Not allowed</source>
        <translation>Nicht erlaubt</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>ZeSeriesDescriptionButton</name>
    <message>
        <source>PATIENT</source>
        <translation>PATIENT</translation>
    </message>
    <message>
        <source>Id</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Sex</source>
        <translation>Geschlecht</translation>
    </message>
    <message>
        <source>BirthDate</source>
        <translation>Geburtsdatum</translation>
    </message>
    <message>
        <source>SERIES</source>
        <translation>SERIE</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>No name</source>
        <translation>Kein Name</translation>
    </message>
    <message>
        <source>Series Description Code Sequence</source>
        <translation>Codesequenz der Serienbeschreibung</translation>
    </message>
    <message>
        <source>Series Number</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>Modality</source>
        <translation>Modalität</translation>
    </message>
    <message>
        <source>Series Date</source>
        <translation>Seriendatum</translation>
    </message>
    <message>
        <source>Series time</source>
        <translation>Serienzeit</translation>
    </message>
    <message>
        <source>Series Instance UID</source>
        <translation>Serieninstanz-UID</translation>
    </message>
    <message>
        <source>Number of images</source>
        <translation>Anzahl der Bilder</translation>
    </message>
    <message>
        <source>STUDY</source>
        <translation>STUDIE</translation>
    </message>
    <message>
        <source>Accession Number</source>
        <translation>Zugangsnummer</translation>
    </message>
    <message>
        <source>Study Date</source>
        <translation>Studiendatum</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Vertebra name</source>
        <translation>Wirbelname</translation>
    </message>
    <message>
        <source>Anterior height</source>
        <translation>Vordere Höhe</translation>
    </message>
    <message>
        <source>Central height</source>
        <translation>Mittlere Höhe</translation>
    </message>
    <message>
        <source>Posterior height</source>
        <translation>Hintere Höhe</translation>
    </message>
    <message>
        <source>Antero-posterior ratio</source>
        <translation>Anterior-posterior-Verhältnis</translation>
    </message>
    <message>
        <source>Middle-posterior ratio</source>
        <translation>Mitte-posterior-Verhältnis</translation>
    </message>
    <message>
        <source>Near Vertebrae ratio</source>
        <translation>Verhältnis zu Nachbarwirbeln</translation>
    </message>
    <message>
        <source>No fracture suspect found</source>
        <translation>Kein Frakturverdacht gefunden</translation>
    </message>
    <message>
        <source>Suspect</source>
        <translation>Verdacht</translation>
    </message>
    <message>
        <source>Suspect wedge fracture</source>
        <translation>Verdacht auf Keilfraktur</translation>
    </message>
    <message>
        <source>Anterior height reduced of</source>
        <translation>Vordere Höhe vermindert um</translation>
    </message>
    <message>
        <source>Suspect biconcave fracture</source>
        <translation>Verdacht auf bikonkave Fraktur</translation>
    </message>
    <message>
        <source>Central height reduced of</source>
        <translation>Mittlere Höhe vermindert um</translation>
    </message>
    <message>
        <source>Suspect crush fracture (collapse)</source>
        <translation>Verdacht auf Kompressionsfraktur (Einbruch)</translation>
    </message>
    <message>
        <source>borderline</source>
        <translation>grenzwertig</translation>
    </message>
    <message>
        <source>mild</source>
        <translation>leicht</translation>
    </message>
    <message>
        <source>moderate</source>
        <translation>mittelgradig</translation>
    </message>
    <message>
        <source>severe</source>
        <translation>schwer</translation>
    </message>
    <message>
        <source>Not assessable: no usable pixel spacing</source>
        <translation>Nicht beurteilbar: kein verwendbarer Pixelabstand</translation>
    </message>
</context>
<context>
    <name>InfoTab</name>
    <message>
        <source>Group</source>
        <translation>Gruppe</translation>
    </message>
    <message>
        <source>Element</source>
        <translation>Element</translation>
    </message>
    <message>
        <source>Tag Description</source>
        <translation>Tag-Beschreibung</translation>
    </message>
    <message>
        <source>VR</source>
        <translation>VR</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Länge</translation>
    </message>
    <message>
        <source>VM</source>
        <translation>VM</translation>
    </message>
</context>
<context>
    <name>ZeDumpWidget</name>
    <message>
        <source>Dump of the DICOM file </source>
        <translation>Dump der DICOM-Datei</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Vollständig</translation>
    </message>
    <message>
        <source>Patient</source>
        <translation>Patient</translation>
    </message>
    <message>
        <source>Study</source>
        <translation>Untersuchung</translation>
    </message>
    <message>
        <source>Physician</source>
        <translation>Arzt</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Bild</translation>
    </message>
</context>
<context>
    <name>ZeReleaseNoteWidget</name>
    <message>
        <source>Zelvano - Release Notes</source>
        <translation>Zelvano - Versionshinweise</translation>
    </message>
</context>
<context>
    <name>ZePdfInternalViewer</name>
    <message>
        <source>Copy to
clipoard</source>
        <translation>In Anmerkungen kopieren</translation>
    </message>
    <message>
        <source>Open
with</source>
        <translation>Öffnen mit</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>Report</source>
        <translation>Befund</translation>
    </message>
    <message>
        <source>PDF</source>
        <translation>PDF</translation>
    </message>
    <message>
        <source>SR DOC</source>
        <translation>SR DOC</translation>
    </message>
    <message>
        <source>Reading the report...</source>
        <translation>Der Befund wird gelesen...</translation>
    </message>
    <message>
        <source>The report %1 cannot be shown:
%2</source>
        <translation>Der Befund %1 kann nicht angezeigt werden:
%2</translation>
    </message>
</context>
<context>
    <name>ZePdfViewer</name>
    <message>
        <source>REPORTS</source>
        <translation>BEFUNDE</translation>
    </message>
    <message>
        <source>Reports</source>
        <translation>Befunde</translation>
    </message>
    <message>
        <source>PDF</source>
        <translation>PDF</translation>
    </message>
    <message>
        <source>SR DOC</source>
        <translation>SR DOC</translation>
    </message>
</context>
<context>
    <name>ZeMorphometryDialog</name>
    <message>
        <source>Vertebral morphometry</source>
        <translation>Wirbelmorphometrie</translation>
    </message>
    <message>
        <source>Vertebra</source>
        <translation>Wirbel</translation>
    </message>
</context>
<context>
    <name>ZeMorphometryHelp</name>
    <message>
        <source>This tool is not clinically validated</source>
        <translation>Dieses Werkzeug ist nicht klinisch validiert</translation>
    </message>
</context>
<context>
    <name>DicomPage</name>
    <message>
        <source>The birth date &quot;%1&quot; is not a date. Type it as YYYYMMDD or DD/MM/YYYY, or leave ANONIMOUS to export no birth date.</source>
        <translation>Das Geburtsdatum &quot;%1&quot; ist kein Datum. Geben Sie es als JJJJMMTT oder TT/MM/JJJJ ein, oder lassen Sie ANONYM stehen, um kein Geburtsdatum zu exportieren.</translation>
    </message>
    <message>
        <source>Export options</source>
        <translation>Exportoptionen</translation>
    </message>
    <message>
        <source>Anonimyze</source>
        <translation>Patientendaten ersetzen</translation>
    </message>
    <message>
        <source>Patient Name</source>
        <translation>Patientenname</translation>
    </message>
    <message>
        <source>Patient ID</source>
        <translation>Patienten-ID</translation>
    </message>
    <message>
        <source>Patient BirthDate</source>
        <translation>Geburtsdatum des Patienten</translation>
    </message>
    <message>
        <source>Institution Name</source>
        <translation>Name der Einrichtung</translation>
    </message>
    <message>
        <source>ANONIMOUS</source>
        <translation>ANONYM</translation>
    </message>
    <message>
        <source>Prepare email with attachment</source>
        <translation>E-Mail mit Anhang vorbereiten</translation>
    </message>
</context>
<context>
    <name>ImagePage</name>
    <message>
        <source>Export format</source>
        <translation>Exportformat</translation>
    </message>
    <message>
        <source>Destination node</source>
        <translation>Zielknoten</translation>
    </message>
    <message>
        <source>Export options</source>
        <translation>Exportoptionen</translation>
    </message>
    <message>
        <source>Export measures</source>
        <translation>Messungen exportieren</translation>
    </message>
    <message>
        <source>Export annotations</source>
        <translation>Anmerkungen exportieren</translation>
    </message>
    <message>
        <source>Prepare email with attachment</source>
        <translation>E-Mail mit Anhang vorbereiten</translation>
    </message>
    <message>
        <source>Image quality</source>
        <translation>Bildqualität</translation>
    </message>
</context>
<context>
    <name>NodePage</name>
    <message>
        <source>Destionation Node</source>
        <translation>Ziel</translation>
    </message>
    <message>
        <source>Export destination</source>
        <translation>Exportziel</translation>
    </message>
    <message>
        <source>IMAGE</source>
        <translation>BILD</translation>
    </message>
    <message>
        <source>VIDEO</source>
        <translation>VIDEO</translation>
    </message>
    <message>
        <source>PACS</source>
        <translation>PACS</translation>
    </message>
    <message>
        <source>&amp;Target</source>
        <translation>&amp;Auswahl</translation>
    </message>
    <message>
        <source>Current image</source>
        <translation>Aktuelles Bild</translation>
    </message>
    <message>
        <source>Current view</source>
        <translation>Aktuelle Ansicht</translation>
    </message>
    <message>
        <source>Current series</source>
        <translation>Aktuelle Serie</translation>
    </message>
    <message>
        <source>Series on current box</source>
        <translation>Serien des aktuellen Rahmens</translation>
    </message>
    <message>
        <source>It is possible to export the current series or series on box once the CD content is analyzed.</source>
        <translation>Die aktuelle Serie oder die Serien des Rahmens lassen sich exportieren, sobald der Inhalt der CD analysiert ist.</translation>
    </message>
    <message>
        <source>Check the progress bar below on the left side</source>
        <translation>Siehe die Fortschrittsanzeige unten links</translation>
    </message>
</context>
<context>
    <name>PacsPage</name>
    <message>
        <source>Export options</source>
        <translation>Exportoptionen</translation>
    </message>
    <message>
        <source>Pacs info</source>
        <translation>PACS-Angaben</translation>
    </message>
    <message>
        <source>Predefined settings</source>
        <translation>Voreinstellung</translation>
    </message>
    <message>
        <source>Add new</source>
        <translation>Neu hinzufügen</translation>
    </message>
    <message>
        <source>Sender AETitle</source>
        <translation>AE-Titel des Senders</translation>
    </message>
    <message>
        <source>Receiver AETitle</source>
        <translation>AE-Titel des Empfängers</translation>
    </message>
    <message>
        <source>Pacs address</source>
        <translation>PACS-Adresse</translation>
    </message>
    <message>
        <source>Pacs port</source>
        <translation>PACS-Port</translation>
    </message>
</context>
<context>
    <name>VideoPage</name>
    <message>
        <source>Export format</source>
        <translation>Exportformat</translation>
    </message>
    <message>
        <source>Video format</source>
        <translation>Videoformat</translation>
    </message>
    <message>
        <source>Export options</source>
        <translation>Exportoptionen</translation>
    </message>
    <message>
        <source>Export measures</source>
        <translation>Messungen exportieren</translation>
    </message>
    <message>
        <source>Export annotations</source>
        <translation>Anmerkungen exportieren</translation>
    </message>
</context>
<context>
    <name>ZeExportWizard</name>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>Choose directory to export</source>
        <translation>Exportordner wählen</translation>
    </message>
    <message>
        <source>ANONIMOUS</source>
        <translation>ANONYM</translation>
    </message>
</context>
<context>
    <name>ZeLensSettings</name>
    <message>
        <source>Lens Settings</source>
        <translation>Lupeneinstellungen</translation>
    </message>
    <message>
        <source>Diameter</source>
        <translation>Durchmesser</translation>
    </message>
    <message>
        <source>Zoom level</source>
        <translation>Zoomstufe</translation>
    </message>
    <message>
        <source>Glass Border</source>
        <translation>Glasrand</translation>
    </message>
</context>
<context>
    <name>ZeCoreController</name>
    <message>
        <source>Images of the series that could not be loaded for printing: %1</source>
        <translation>Bilder der Serie, die für den Druck nicht geladen werden konnten: %1</translation>
    </message>
</context>
<context>
    <name>ZePageSetup</name>
    <message>
        <source>Display</source>
        <translation>Anzeige</translation>
    </message>
    <message>
        <source>Page Setup</source>
        <translation>Seite einrichten</translation>
    </message>
    <message>
        <source>Rows</source>
        <translation>Zeilen</translation>
    </message>
    <message>
        <source>Columns</source>
        <translation>Spalten</translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation>Ausrichtung</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>Hochformat</translation>
    </message>
    <message>
        <source>Landscape</source>
        <translation>Querformat</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Print annotations</source>
        <translation>Anmerkungen drucken</translation>
    </message>
    <message>
        <source>Print localizer</source>
        <translation>Lokalisierer drucken</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
</context>
<context>
    <name>ZePacsNode</name>
    <message>
        <source>Sender AETitle</source>
        <translation>AETitle des Senders</translation>
    </message>
    <message>
        <source>Receiver AETitle</source>
        <translation>AETitle des Empfängers</translation>
    </message>
    <message>
        <source>Pacs address</source>
        <translation>PACS-Adresse</translation>
    </message>
    <message>
        <source>Pacs port</source>
        <translation>PACS-Port</translation>
    </message>
</context>
<context>
    <name>ZeMediumRuntime</name>
    <message>
        <source>The Qt plugin %1 is missing from the medium.</source>
        <translation>Das Qt-Plugin %1 fehlt auf dem Datenträger.</translation>
    </message>
    <message>
        <source>The Qt plugin %1 cannot be loaded: %2</source>
        <translation>Das Qt-Plugin %1 kann nicht geladen werden: %2</translation>
    </message>
    <message>
        <source>The library %1 was loaded from %2, not from the medium.</source>
        <translation>Die Bibliothek %1 wurde aus %2 geladen, nicht vom Datenträger.</translation>
    </message>
    <message>
        <source>The library %1 is missing from the medium; %2 was loaded instead.</source>
        <translation>Die Bibliothek %1 fehlt auf dem Datenträger; stattdessen wurde %2 geladen.</translation>
    </message>
    <message>
        <source>The library %1 is missing from the medium.</source>
        <translation>Die Bibliothek %1 fehlt auf dem Datenträger.</translation>
    </message>
</context>
<context>
    <name>ZePdfLibrary</name>
    <message>
        <source>the page has no valid size</source>
        <translation>die Seite hat keine gültige Größe</translation>
    </message>
    <message>
        <source>rendering takes longer than %1 s</source>
        <translation>das Rendern dauert länger als %1 s</translation>
    </message>
    <message>
        <source>the page cannot be rendered</source>
        <translation>die Seite kann nicht gerendert werden</translation>
    </message>
</context>
<context>
    <name>ZeNativePDFWidget</name>
    <message>
        <source>rendering takes longer than %1 s</source>
        <translation>das Rendern dauert länger als %1 s</translation>
    </message>
    <message>
        <source>The document %1 cannot be shown: it is damaged, locked or not a PDF file.</source>
        <translation>Das Dokument %1 kann nicht angezeigt werden: Es ist beschädigt, geschützt oder keine PDF-Datei.</translation>
    </message>
    <message>
        <source>The document %1 cannot be found.</source>
        <translation>Das Dokument %1 wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>The document %1 has %2 pages: documents of more than %3 pages are not shown.</source>
        <translation>Das Dokument %1 hat %2 Seiten: Dokumente mit mehr als %3 Seiten werden nicht angezeigt.</translation>
    </message>
    <message>
        <source>Page %1 cannot be shown:
%2</source>
        <translation>Seite %1 kann nicht angezeigt werden:
%2</translation>
    </message>
</context>
</TS>
