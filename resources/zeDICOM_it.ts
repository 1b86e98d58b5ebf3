<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it">
<context>
    <name>ZeValueTool</name>
    <message>
        <source>Value:</source>
        <translation>Valore:</translation>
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
        <translation>%1 x %2 pixel richiedono %3 MB, più dei %4 MB disponibili per le immagini</translation>
    </message>
</context>
<context>
    <name>ZeDicom</name>
    <message>
        <source>Photometric interpretation %1 not supported with this transfer syntax</source>
        <translation>Interpretazione fotometrica %1 non supportata con questa sintassi di trasferimento</translation>
    </message>
    <message>
        <source>Unnamed Study</source>
        <translation>Studio senza nome</translation>
    </message>
    <message>
        <source>Pixel data too short: %1 bytes for %2 frames of %3 x %4</source>
        <translation>Dati dei pixel troppo corti: %1 byte per %2 fotogrammi di %3 x %4</translation>
    </message>
    <message>
        <source>RLE header of frame %1 not valid: %2</source>
        <translation>Intestazione RLE del fotogramma %1 non valida: %2</translation>
    </message>
    <message>
        <source>fragment of %1 bytes</source>
        <translation>frammento di %1 byte</translation>
    </message>
    <message>
        <source>%1 segments, %2 expected</source>
        <translation>%1 segmenti, attesi %2</translation>
    </message>
    <message>
        <source>segment %1 at offset %2 of %3 bytes</source>
        <translation>segmento %1 alla posizione %2 di %3 byte</translation>
    </message>
    <message>
        <source>JPEG stream of frame %1 (%2 x %3, %4 samples of %5 bits) does not match the image (%6 x %7, %8 samples of %9 bits)</source>
        <translation>Il flusso JPEG del fotogramma %1 (%2 x %3, %4 campioni di %5 bit) non corrisponde all&apos;immagine (%6 x %7, %8 campioni di %9 bit)</translation>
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
    <name>ZeCalibrationTool</name>
    <message>
        <source>This image has several calibrated areas and cannot be calibrated by hand.</source>
        <translation>Questa immagine ha più aree calibrate e non può essere calibrata manualmente.</translation>
    </message>
</context>
<context>
    <name>ZeGridBoxItem</name>
    <message>
        <source>The image is not calibrated. To perform a measure you need to calibrate the image. Continue?</source>
        <translation>L'immagine non è calibrata. Per eseguire una misura è necessario calibrare l'immagine. Continuare?</translation>
    </message>
    <message>
        <source>This area of the image has no pixel spacing: measures cannot be taken in it.</source>
        <translation>Quest'area dell'immagine non ha una dimensione del pixel: non vi si possono eseguire misure.</translation>
    </message>
    <message>
        <source>Backward</source>
        <translation>Indietro</translation>
    </message>
    <message>
        <source>Set frames per second</source>
        <translation>Imposta i fotogrammi al secondo</translation>
    </message>
    <message>
        <source>Frames per second</source>
        <translation>Fotogrammi al secondo</translation>
    </message>
    <message>
        <source>WARNING</source>
        <comment>no localizer</comment>
        <translation>ATTENZIONE</translation>
    </message>
    <message>
        <source>No image set as localizer</source>
        <translation>Nessuna immagine impostata come localizer</translation>
    </message>
    <message>
        <source>%1%2: %3</source>
        <translation>%1%2: %3</translation>
    </message>
    <message>
        <source>The memory is not available to print the series</source>
        <translation>La memoria non è disponibile per stampare la serie</translation>
    </message>
    <message>
        <source>The memory is not available to export the series</source>
        <translation>La memoria non è disponibile per esportare la serie</translation>
    </message>
    <message>
        <source>The memory is not available to view the current series on multigrid</source>
        <translation>La memoria non è disponibile per visualizzare la serie corrente su griglia multipla</translation>
    </message>
    <message>
        <source>Exporting images</source>
        <translation>Esportazione immagini</translation>
    </message>
    <message>
        <source>Loading images to print preview</source>
        <translation>Caricamento immagini per l'anteprima di stampa</translation>
    </message>
    <message>
        <source>Sync with</source>
        <translation>Sincronizza con</translation>
    </message>
    <message>
        <source>Link with</source>
        <translation>Collega con</translation>
    </message>
    <message>
        <source>Box %1</source>
        <translation>Riquadro %1</translation>
    </message>
    <message>
        <source>Apply this action to series</source>
        <translation>Applica questa azione alla serie</translation>
    </message>
    <message>
        <source>Apply subtraction</source>
        <translation>Applica sottrazione</translation>
    </message>
    <message>
        <source>Remove subtraction</source>
        <translation>Rimuovi sottrazione</translation>
    </message>
    <message>
        <source>Original WL/WW</source>
        <translation>WL/WW originale</translation>
    </message>
    <message>
        <source>Loading images</source>
        <translation>Caricamento immagini</translation>
    </message>
    <message>
        <source>Vertebral morphometry</source>
        <translation>Morfometria vertebrale</translation>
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
        <translation>box n</translation>
    </message>
    <message>
        <source>All series</source>
        <translation>Tutte le serie</translation>
    </message>
    <message>
        <source>All bookmarks series</source>
        <translation>Tutte le serie dei segnalibri</translation>
    </message>
    <message>
        <source>Set WW/WL manually</source>
        <translation>Imposta WW/WL manualmente</translation>
    </message>
    <message>
        <source>Original WW/WL</source>
        <translation>WW/WL originale</translation>
    </message>
    <message>
        <source>Change view mode to 2D</source>
        <translation>Cambia la modalità di visualizzazione in 2D</translation>
    </message>
    <message>
        <source>Change view mode to CINE</source>
        <translation>Cambia la modalità di visualizzazione in CINE</translation>
    </message>
    <message>
        <source>Expand/Contract this box</source>
        <translation>Espandi/Riduci questo riquadro</translation>
    </message>
    <message>
        <source>DICOM dump of the selected image</source>
        <translation>Dump DICOM dell&apos;immagine selezionata</translation>
    </message>
    <message>
        <source>Change the win/level of the views using presets</source>
        <translation>Cambia finestra/livello delle viste con i valori predefiniti</translation>
    </message>
</context>
<context>
    <name>ZeGridItem</name>
    <message>
        <source>High quality disabled</source>
        <translation>Alta qualità non attiva</translation>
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
        <source>not a regular file</source>
        <translation>non è un file regolare</translation>
    </message>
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
        <source>Reading DICOM files</source>
        <translation>Lettura dei file DICOM</translation>
    </message>
    <message>
        <source>These files were left out:</source>
        <translation>Questi file sono stati esclusi:</translation>
    </message>
    <message>
        <source>A transfer to a PACS node is still running.</source>
        <translation>Un trasferimento verso un nodo PACS è ancora in corso.</translation>
    </message>
    <message>
        <source>The PACS node is not valid: %1</source>
        <translation>Il nodo PACS non è valido: %1</translation>
    </message>
    <message>
        <source>Sending images to PACS</source>
        <translation>Invio delle immagini al PACS</translation>
    </message>
    <message>
        <source>Succesfull export to PACS</source>
        <translation>Esportazione verso il PACS riuscita</translation>
    </message>
    <message>
        <source>There was an error on sending the image. The image was not sending to receiver.</source>
        <translation>Si è verificato un errore durante l'invio dell'immagine. L'immagine non è stata inviata al destinatario.</translation>
    </message>
    <message>
        <source>File: %1</source>
        <translation>File: %1</translation>
    </message>
    <message>
        <source>The sender stopped before it ended.</source>
        <translation>Il programma di invio si è interrotto prima di terminare.</translation>
    </message>
    <message>
        <source>The sender stopped before it ended: %1</source>
        <translation>Il programma di invio si è interrotto prima di terminare: %1</translation>
    </message>
    <message>
        <source>The sender ended with exit code %1.</source>
        <translation>Il programma di invio è terminato con il codice di uscita %1.</translation>
    </message>
    <message>
        <source>The sender ended with exit code %1: %2</source>
        <translation>Il programma di invio è terminato con il codice di uscita %1: %2</translation>
    </message>
    <message>
        <source>The sender could not be started: %1</source>
        <translation>Non è stato possibile avviare il programma di invio: %1</translation>
    </message>
    <message>
        <source>No mail sent. Try to send it manually using your favorite mail client. Get the attachment file</source>
        <translation>Nessuna e-mail inviata. Provare a inviarla manualmente con il proprio programma di posta. Prendere il file allegato</translation>
    </message>
    <message>
        <source>on</source>
        <translation>in</translation>
    </message>
    <message>
        <source>Press OK to open the directory.</source>
        <translation>Premere OK per aprire la cartella.</translation>
    </message>
    <message>
        <source>Prepare email with attachment</source>
        <translation>Prepara e-mail con allegato</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Miniatures</source>
        <translation>Miniature</translation>
    </message>
    <message>
        <source>current study</source>
        <translation>studio corrente</translation>
    </message>
    <message>
        <source>Grid Thickness</source>
        <translation>Spessore griglia</translation>
    </message>
    <message>
        <source>Thickness:</source>
        <translation>Spessore:</translation>
    </message>
    <message>
        <source>About Zelvano</source>
        <translation>Informazioni su Zelvano</translation>
    </message>
    <message>
        <source>This product uses the DICOM toolkit DCMTK, Copyright (C) %1 %2.</source>
        <translation>Questo prodotto utilizza il toolkit DICOM DCMTK, Copyright (C) %1 %2.</translation>
    </message>
    <message>
        <source>Ctrl+D</source>
        <translation>Ctrl+D</translation>
    </message>
    <message>
        <source>The image is not calibrated. To perform a measure you need to calibrate the image. Continue?</source>
        <translation>L'immagine non è calibrata. Per eseguire una misura è necessario calibrare l'immagine. Continuare?</translation>
    </message>
    <message>
        <source>Loading sorted images</source>
        <translation>Caricamento immagini ordinate</translation>
    </message>
    <message>
        <source>No measures</source>
        <translation>Nessuna misura</translation>
    </message>
    <message>
        <source>It was selected to remove all measures on the present view. Continue</source>
        <translation>È stata richiesta la rimozione di tutte le misure della vista corrente. Continuare</translation>
    </message>
    <message>
        <source>It was selected to remove the selected measures.  Continue</source>
        <translation>È stata richiesta la rimozione delle misure selezionate.  Continuare</translation>
    </message>
    <message>
        <source>Pixel spacing values not valid</source>
        <translation>Valori di pixel spacing non validi</translation>
    </message>
    <message>
        <source>WARNING</source>
        <translation>ATTENZIONE</translation>
    </message>
    <message>
        <source>Image calibration</source>
        <translation>Calibrazione immagine</translation>
    </message>
    <message>
        <source>CM:</source>
        <translation>CM:</translation>
    </message>
    <message>
        <source>You selected a value equal to</source>
        <translation>Hai selezionato un valore pari a</translation>
    </message>
    <message>
        <source>Continue?</source>
        <translation>Continuare?</translation>
    </message>
    <message>
        <source>Apply to all series</source>
        <translation>Applica a tutte le serie</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Originale</translation>
    </message>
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
    <message>
        <source>Statusbar</source>
        <translation>Barra di stato</translation>
    </message>
    <message>
        <source>Shift+B</source>
        <translation>Shift+B</translation>
    </message>
    <message>
        <source>Export not complete to</source>
        <translation>Esportazione non completata in</translation>
    </message>
    <message>
        <source>Succesfull export to</source>
        <translation>Esportazione riuscita in</translation>
    </message>
    <message>
        <source>to</source>
        <translation>in</translation>
    </message>
    <message>
        <source>Export with errors to</source>
        <translation>Esportazione con errori in</translation>
    </message>
    <message>
        <source>There was an error on saving the image. The image was not save it.</source>
        <translation>Si è verificato un errore nel salvataggio dell'immagine. L'immagine non è stata salvata.</translation>
    </message>
    <message>
        <source>Exporting images</source>
        <translation>Esportazione immagini</translation>
    </message>
    <message>
        <source>Exporting DICOM file</source>
        <translation>Esportazione file DICOM</translation>
    </message>
    <message>
        <source>There was an error on saving the image</source>
        <translation>Si è verificato un errore nel salvataggio dell'immagine</translation>
    </message>
    <message>
        <source>Do you really want to exit?</source>
        <translation>Vuoi davvero uscire?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sì</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Cleaning before closing</source>
        <translation>Pulizia prima della chiusura</translation>
    </message>
    <message>
        <source>There is not enough memory to load the images. The application will close.</source>
        <translation>La memoria non è sufficiente per caricare le immagini. L'applicazione verrà chiusa.</translation>
    </message>
    <message>
        <source>The memory is not available to view the study on Multibox Modality</source>
        <translation>La memoria non è disponibile per visualizzare lo studio in modalità multiriquadro</translation>
    </message>
    <message>
        <source>It is possible to use this feature once the CD content is analyzed. Check the progress bar below on the left side of the status bar.</source>
        <translation>È possibile usare questa funzione una volta analizzato il contenuto del CD. Controlla la barra di avanzamento in basso a sinistra nella barra di stato.</translation>
    </message>
    <message>
        <source>The memory size is not enough to display multiple views. Single image view was enabled</source>
        <translation>La memoria non è sufficiente per visualizzare più viste. È stata attivata la vista a immagine singola</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>Ctrl+Shift+O</source>
        <translation>Ctrl+Shift+O</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <source>Ctrl+R</source>
        <translation>Ctrl+R</translation>
    </message>
    <message>
        <source>Ctrl+K</source>
        <translation>Ctrl+K</translation>
    </message>
    <message>
        <source>Ctrl+Shift+S</source>
        <translation>Ctrl+Shift+S</translation>
    </message>
    <message>
        <source>Ctrl+X</source>
        <translation>Ctrl+X</translation>
    </message>
    <message>
        <source>Ctrl+Shift+L</source>
        <translation>Ctrl+Shift+L</translation>
    </message>
    <message>
        <source>Ctrl+I</source>
        <translation>Ctrl+I</translation>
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
        <translation>Ctrl+H</translation>
    </message>
    <message>
        <source>Ctrl+Shift+N</source>
        <translation>Ctrl+Shift+N</translation>
    </message>
    <message>
        <source>Ctrl+B</source>
        <translation>Ctrl+B</translation>
    </message>
    <message>
        <source>Shift+T</source>
        <translation>Shift+T</translation>
    </message>
    <message>
        <source>Shift+S</source>
        <translation>Shift+S</translation>
    </message>
    <message>
        <source>Shift+L</source>
        <translation>Shift+L</translation>
    </message>
    <message>
        <source>Shift+A</source>
        <translation>Shift+A</translation>
    </message>
    <message>
        <source>Shift+R</source>
        <translation>Shift+R</translation>
    </message>
    <message>
        <source>Shift+C</source>
        <translation>Shift+C</translation>
    </message>
    <message>
        <source>Ctrl+Up</source>
        <translation>Ctrl+Up</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>Ctrl+W</source>
        <translation>Ctrl+W</translation>
    </message>
    <message>
        <source>Ctrl+L</source>
        <translation>Ctrl+L</translation>
    </message>
    <message>
        <source>Ctrl+Shift+P</source>
        <translation>Ctrl+Shift+P</translation>
    </message>
    <message>
        <source>Ctrl+F</source>
        <translation>Ctrl+F</translation>
    </message>
    <message>
        <source>Ctrl+N</source>
        <translation>Ctrl+N</translation>
    </message>
    <message>
        <source>Ctrl+A</source>
        <translation>Ctrl+A</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Apri</translation>
    </message>
    <message>
        <source>Open an existing study</source>
        <translation>Apri uno studio esistente</translation>
    </message>
    <message>
        <source>Open from file</source>
        <translation>Apri da file</translation>
    </message>
    <message>
        <source>Open an existing study from file</source>
        <translation>Apri uno studio esistente da file</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Esci</translation>
    </message>
    <message>
        <source>Exit application</source>
        <translation>Esci dall&apos;applicazione</translation>
    </message>
    <message>
        <source>Report</source>
        <translation>Referto</translation>
    </message>
    <message>
        <source>Show study reports</source>
        <translation>Mostra i referti dello studio</translation>
    </message>
    <message>
        <source>Key Object Document Box</source>
        <translation>Riquadro Key Object Document</translation>
    </message>
    <message>
        <source>Show Key Object Document Box</source>
        <translation>Mostra il riquadro Key Object Document</translation>
    </message>
    <message>
        <source>Study Main Box</source>
        <translation>Riquadro principale dello studio</translation>
    </message>
    <message>
        <source>Show Study Main Box</source>
        <translation>Mostra il riquadro principale dello studio</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Esporta</translation>
    </message>
    <message>
        <source>Export image/series/study</source>
        <translation>Esporta immagine/serie/studio</translation>
    </message>
    <message>
        <source>Lens settings</source>
        <translation>Impostazioni lente</translation>
    </message>
    <message>
        <source>Change lens settings</source>
        <translation>Modifica le impostazioni della lente</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>DICOM dump of the selected image</source>
        <translation>Dump DICOM dell&apos;immagine selezionata</translation>
    </message>
    <message>
        <source>Grid thickness</source>
        <translation>Spessore griglia</translation>
    </message>
    <message>
        <source>Change grid thickness</source>
        <translation>Modifica lo spessore della griglia</translation>
    </message>
    <message>
        <source>Background color</source>
        <translation>Colore di sfondo</translation>
    </message>
    <message>
        <source>Change background color</source>
        <translation>Modifica il colore di sfondo</translation>
    </message>
    <message>
        <source>Selection color</source>
        <translation>Colore selezione</translation>
    </message>
    <message>
        <source>Change selection color</source>
        <translation>Modifica il colore della selezione</translation>
    </message>
    <message>
        <source>Rules color</source>
        <translation>Colore righelli</translation>
    </message>
    <message>
        <source>Change rules color</source>
        <translation>Modifica il colore dei righelli</translation>
    </message>
    <message>
        <source>Color LUT</source>
        <translation>LUT colore</translation>
    </message>
    <message>
        <source>Guide</source>
        <translation>Guida</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Schermo intero</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Release notes</source>
        <translation>Note di rilascio</translation>
    </message>
    <message>
        <source>About &amp;Zelvano</source>
        <translation>Informazioni su &amp;Zelvano</translation>
    </message>
    <message>
        <source>&amp;Abilita Menu</source>
        <translation>&amp;Abilita Menu</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Barra degli strumenti</translation>
    </message>
    <message>
        <source>Show/hide toolbar</source>
        <translation>Mostra/nascondi la barra degli strumenti</translation>
    </message>
    <message>
        <source>Show/hide status bar</source>
        <translation>Mostra/nascondi la barra di stato</translation>
    </message>
    <message>
        <source>Scrollbar</source>
        <translation>Barra di scorrimento</translation>
    </message>
    <message>
        <source>Show/hide scrollbar</source>
        <translation>Mostra/nascondi la barra di scorrimento</translation>
    </message>
    <message>
        <source>Show localizer</source>
        <translation>Mostra localizzatore</translation>
    </message>
    <message>
        <source>Show/hide localizer</source>
        <translation>Mostra/nascondi il localizzatore</translation>
    </message>
    <message>
        <source>Show annotations</source>
        <translation>Mostra annotazioni</translation>
    </message>
    <message>
        <source>Show/hide annotations</source>
        <translation>Mostra/nascondi le annotazioni</translation>
    </message>
    <message>
        <source>Show rules</source>
        <translation>Mostra righelli</translation>
    </message>
    <message>
        <source>Show/hide rules</source>
        <translation>Mostra/nascondi i righelli</translation>
    </message>
    <message>
        <source>Color LUT Bar</source>
        <translation>Barra LUT colore</translation>
    </message>
    <message>
        <source>Show/hide Color LUT Bar</source>
        <translation>Mostra/nascondi la barra LUT colore</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>Go to default view</source>
        <translation>Vai alla vista predefinita</translation>
    </message>
    <message>
        <source>Next image</source>
        <translation>Immagine successiva</translation>
    </message>
    <message>
        <source>Go to next image</source>
        <translation>Vai all&apos;immagine successiva</translation>
    </message>
    <message>
        <source>Previous image</source>
        <translation>Immagine precedente</translation>
    </message>
    <message>
        <source>Go to previous image</source>
        <translation>Vai all&apos;immagine precedente</translation>
    </message>
    <message>
        <source>Next series</source>
        <translation>Serie successiva</translation>
    </message>
    <message>
        <source>Go to next series</source>
        <translation>Vai alla serie successiva</translation>
    </message>
    <message>
        <source>Previous series</source>
        <translation>Serie precedente</translation>
    </message>
    <message>
        <source>Go to previous series</source>
        <translation>Vai alla serie precedente</translation>
    </message>
    <message>
        <source>Remove selected measures</source>
        <translation>Rimuovi le misure selezionate</translation>
    </message>
    <message>
        <source>Subtraction</source>
        <translation>Sottrazione</translation>
    </message>
    <message>
        <source>Enable/Disable subtraction option</source>
        <translation>Abilita/disabilita l&apos;opzione di sottrazione</translation>
    </message>
    <message>
        <source>WL/WW</source>
        <translation>WL/WW</translation>
    </message>
    <message>
        <source>Change WL/WW</source>
        <translation>Modifica WL/WW</translation>
    </message>
    <message>
        <source>Flip Image Horizontal</source>
        <translation>Rifletti immagine orizzontalmente</translation>
    </message>
    <message>
        <source>Flip Image Vertical</source>
        <translation>Rifletti immagine verticalmente</translation>
    </message>
    <message>
        <source>Apply VOI LUT</source>
        <translation>Applica VOI LUT</translation>
    </message>
    <message>
        <source>View GSPS</source>
        <translation>Visualizza GSPS</translation>
    </message>
    <message>
        <source>Measures</source>
        <translation>Misure</translation>
    </message>
    <message>
        <source>Distance</source>
        <translation>Distanza</translation>
    </message>
    <message>
        <source>Ellisse</source>
        <translation>Ellisse</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Area</translation>
    </message>
    <message>
        <source>Circle</source>
        <translation>Cerchio</translation>
    </message>
    <message>
        <source>Angle</source>
        <translation>Angolo</translation>
    </message>
    <message>
        <source>Angle between line</source>
        <translation>Angolo tra rette</translation>
    </message>
    <message>
        <source>Morphometry</source>
        <translation>Morfometria</translation>
    </message>
    <message>
        <source>Arrow</source>
        <translation>Freccia</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Valore</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Testo</translation>
    </message>
    <message>
        <source>Calibrate</source>
        <translation>Calibra</translation>
    </message>
    <message>
        <source>Remove all measures</source>
        <translation>Rimuovi tutte le misure</translation>
    </message>
    <message>
        <source>Change level of apply of operations</source>
        <translation>Modifica il livello di applicazione delle operazioni</translation>
    </message>
    <message>
        <source>Apply to Image</source>
        <translation>Applica all&apos;immagine</translation>
    </message>
    <message>
        <source>Apply to Series</source>
        <translation>Applica alla serie</translation>
    </message>
    <message>
        <source>Apply to View</source>
        <translation>Applica alla vista</translation>
    </message>
    <message>
        <source>B/W Inverse</source>
        <translation>Inverso B/N</translation>
    </message>
    <message>
        <source>Annotations style</source>
        <translation>Stile annotazioni</translation>
    </message>
    <message>
        <source>Annotations Font</source>
        <translation>Carattere annotazioni</translation>
    </message>
    <message>
        <source>Annotations Color</source>
        <translation>Colore annotazioni</translation>
    </message>
    <message>
        <source>Reset default font</source>
        <translation>Ripristina il carattere predefinito</translation>
    </message>
    <message>
        <source>Reset default color</source>
        <translation>Ripristina il colore predefinito</translation>
    </message>
    <message>
        <source>Misure Colors</source>
        <translation>Colori misure</translation>
    </message>
    <message>
        <source>Automatic color</source>
        <translation>Colore automatico</translation>
    </message>
    <message>
        <source>Measure color</source>
        <translation>Colore misura</translation>
    </message>
    <message>
        <source>Change measure color</source>
        <translation>Modifica il colore delle misure</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>Ruota</translation>
    </message>
    <message>
        <source>Rotate manually</source>
        <translation>Ruota manualmente</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Ripristina</translation>
    </message>
    <message>
        <source>Cursor</source>
        <translation>Cursore</translation>
    </message>
    <message>
        <source>Move immagine</source>
        <translation>Sposta immagine</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Seleziona</translation>
    </message>
    <message>
        <source>Select images and measures</source>
        <translation>Seleziona immagini e misure</translation>
    </message>
    <message>
        <source>Lens</source>
        <translation>Lente</translation>
    </message>
    <message>
        <source>Reset default position</source>
        <translation>Ripristina la posizione predefinita</translation>
    </message>
    <message>
        <source>Sort images by</source>
        <translation>Ordina le immagini per</translation>
    </message>
    <message>
        <source>Sort by Number - Increasing</source>
        <translation>Ordina per numero - crescente</translation>
    </message>
    <message>
        <source>Sort by Number - Decreasing</source>
        <translation>Ordina per numero - decrescente</translation>
    </message>
    <message>
        <source>Sort by Position - Increasing</source>
        <translation>Ordina per posizione - crescente</translation>
    </message>
    <message>
        <source>Sort by Position - Decreasing</source>
        <translation>Ordina per posizione - decrescente</translation>
    </message>
    <message>
        <source>Sort by Acquisition Time</source>
        <translation>Ordina per ora di acquisizione</translation>
    </message>
    <message>
        <source>Sort by Content Time</source>
        <translation>Ordina per ora del contenuto</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Zoom In/Out</source>
        <translation>Ingrandisci/riduci</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>Adatta</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normale</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Visualizza</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>Strumenti</translation>
    </message>
    <message>
        <source>&amp;?</source>
        <translation>&amp;?</translation>
    </message>
    <message>
        <source>User Toolbar</source>
        <translation>Barra utente</translation>
    </message>
    <message>
        <source>REPORT</source>
        <translation>REFERTO</translation>
    </message>
    <message>
        <source>MINIATURE</source>
        <translation>MINIATURE</translation>
    </message>
    <message>
        <source>PREVIOUS</source>
        <translation>PRECEDENTE</translation>
    </message>
    <message>
        <source>HOME</source>
        <translation>HOME</translation>
    </message>
    <message>
        <source>NEXT</source>
        <translation>SUCCESSIVA</translation>
    </message>
    <message>
        <source>Advanced
menu</source>
        <translation>Menu
avanzato</translation>
    </message>
    <message>
        <source>Enable advanced menu</source>
        <translation>Abilita il menu avanzato</translation>
    </message>
    <message>
        <source>EXIT</source>
        <translation>ESCI</translation>
    </message>
    <message>
        <source>Advanced Menu Toolbar</source>
        <translation>Barra del menu avanzato</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Stampa</translation>
    </message>
    <message>
        <source>Print option</source>
        <translation>Opzioni di stampa</translation>
    </message>
    <message>
        <source>KEY
IMAGES</source>
        <translation>IMMAGINI
CHIAVE</translation>
    </message>
    <message>
        <source>STUDY</source>
        <translation>STUDIO</translation>
    </message>
    <message>
        <source>Box</source>
        <translation>Riquadri</translation>
    </message>
    <message>
        <source>Choose layout of display boxes</source>
        <translation>Scegli la disposizione dei riquadri</translation>
    </message>
    <message>
        <source>Choose localizer</source>
        <translation>Scegli localizzatore</translation>
    </message>
    <message>
        <source>Enable localizer view</source>
        <translation>Abilita la vista del localizzatore</translation>
    </message>
    <message>
        <source>Inverse</source>
        <translation>Inverso</translation>
    </message>
    <message>
        <source>Simple
Menu</source>
        <translation>Menu
semplice</translation>
    </message>
    <message>
        <source>Disable advanced menu</source>
        <translation>Disabilita il menu avanzato</translation>
    </message>
    <message>
        <source>Reports</source>
        <translation>Referti</translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation>ERRORE</translation>
    </message>
    <message>
        <source>EXPORT</source>
        <translation>ESPORTAZIONE</translation>
    </message>
    <message>
        <source>Link not valid</source>
        <translation>Collegamento non valido</translation>
    </message>
    <message>
        <source>The schema %1 is not valid</source>
        <translation>Lo schema %1 non è valido</translation>
    </message>
    <message>
        <source>No parameters on link</source>
        <translation>Nessun parametro nel link</translation>
    </message>
    <message>
        <source>Too many SOP Instance UID</source>
        <translation>Troppi SOP InstanceUID presenti</translation>
    </message>
    <message>
        <source>Too many frameNumber</source>
        <translation>Troppi Frame Number presenti</translation>
    </message>
    <message>
        <source>Wrong arguments</source>
        <translation>Argomenti errati</translation>
    </message>
    <message>
        <source>The linked image does not exist</source>
        <translation>L'immagine collegata non esiste</translation>
    </message>
    <message>
        <source>or is not loaded yet. Wait until the CD content is analyzed.</source>
        <translation>o non è ancora stata caricata.Attendere fino al termine dell'analisi del contenuto del cd.</translation>
    </message>
    <message>
        <source>Full Screen mode. To go back to NORMAL mode press F5 or ESC button</source>
        <translation>Modalità schermo intero. Per tornare alla modalità NORMALE premere F5 o ESC</translation>
    </message>
    <message>
        <source>It&apos;s not possible to view all the series on Multibox Modality</source>
        <translation>Non è possibile visualizzare tutte le serie in modalità Multibox</translation>
    </message>
    <message>
        <source>It&apos;s not possible to view all the series on Study Multibox Modality</source>
        <translation>Non è possibile visualizzare tutte le serie in modalità Multibox dello studio</translation>
    </message>
    <message>
        <source>It&apos;s not possible to view Study Images on Key Object Box</source>
        <translation>Non è possibile visualizzare le immagini dello studio nel riquadro Key Object</translation>
    </message>
    <message>
        <source>It&apos;s possible to view Key Object Images only on Key Object Box</source>
        <translation>Le immagini Key Object si possono visualizzare solo nel riquadro Key Object</translation>
    </message>
    <message>
        <source>There is a running print job. The closure can stop this job. Continue?</source>
        <translation>È in corso una stampa. La chiusura può interromperla. Continuare?</translation>
    </message>
    <message>
        <source>It is possible to print only one image at time with MPEG-2.</source>
        <translation>Con MPEG-2 è possibile stampare una sola immagine alla volta.</translation>
    </message>
    <message>
        <source>Add all images of current series</source>
        <translation>Aggiungere tutte le immagini della serie corrente</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this job</source>
        <translation>Eliminare davvero questo lavoro di stampa</translation>
    </message>
    <message>
        <source>Print Preview</source>
        <translation>Anteprima di stampa</translation>
    </message>
    <message>
        <source>Clear queue</source>
        <translation>Svuota coda</translation>
    </message>
    <message>
        <source>Page setup</source>
        <translation>Imposta pagina</translation>
    </message>
    <message>
        <source>Print images</source>
        <translation>Stampa immagini</translation>
    </message>
    <message>
        <source>Delete page</source>
        <translation>Elimina pagina</translation>
    </message>
    <message>
        <source>Delete image</source>
        <translation>Elimina immagine</translation>
    </message>
    <message>
        <source>Pack images</source>
        <translation>Compatta immagini</translation>
    </message>
    <message>
        <source>Clear job</source>
        <translation>Annulla lavoro</translation>
    </message>
    <message>
        <source>Add image</source>
        <translation>Aggiungi immagine</translation>
    </message>
    <message>
        <source>F8</source>
        <translation>F8</translation>
    </message>
    <message>
        <source>Add selected image to print page</source>
        <translation>Aggiungi l&apos;immagine selezionata alla pagina di stampa</translation>
    </message>
    <message>
        <source>Ctrl+P</source>
        <translation>Ctrl+P</translation>
    </message>
    <message>
        <source>Add Rect</source>
        <translation>Aggiungi rettangolo</translation>
    </message>
    <message>
        <source>Select a rectangle to add to print page</source>
        <translation>Seleziona un rettangolo da aggiungere alla pagina di stampa</translation>
    </message>
    <message>
        <source>Page Setup</source>
        <translation>Imposta pagina</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>Edit page setup</source>
        <translation>Modifica impostazione pagina</translation>
    </message>
    <message>
        <source>Delete all pages</source>
        <translation>Elimina tutte le pagine</translation>
    </message>
    <message>
        <source>Measurement grid</source>
        <translation>Griglia di misura</translation>
    </message>
    <message>
        <source>Show/hide the measurement grid</source>
        <translation>Mostra/nascondi la griglia di misura</translation>
    </message>
    <message>
        <source>Shift+G</source>
        <translation>Shift+G</translation>
    </message>
    <message>
        <source>Images not exported:</source>
        <translation>Immagini non esportate:</translation>
    </message>
    <message>
        <source>frame %1</source>
        <translation>fotogramma %1</translation>
    </message>
    <message>
        <source>the image cannot be decoded</source>
        <translation>l&apos;immagine non può essere decodificata</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>e altre %1</translation>
    </message>
    <message>
        <source>Images that cannot be decoded are not printed:</source>
        <translation>Le immagini che non possono essere decodificate non vengono stampate:</translation>
    </message>
    <message>
        <source>The receiver does not accept %1.</source>
        <translation>Il destinatario non accetta %1.</translation>
    </message>
</context>
<context>
    <name>ZeWindowsDialog</name>
    <message>
        <source>Change WL/WW</source>
        <translation>Modifica WL/WW</translation>
    </message>
</context>
<context>
    <name>ZeLocalizerDialog</name>
    <message>
        <source>Set localizer</source>
        <translation>Imposta localizer</translation>
    </message>
    <message>
        <source>Double click on the image to set as localizer</source>
        <translation>Doppio clic sull&apos;immagine da usare come localizer</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
</context>
<context>
    <name>ZeLocalizerButton</name>
    <message>
        <source>Choose localizer</source>
        <translation>Scegli localizer</translation>
    </message>
    <message>
        <source>Choose the image to set as localizer</source>
        <translation>Scegli l'immagine da usare come localizer</translation>
    </message>
</context>
<context>
    <name>ZeFrameTimeButton</name>
    <message>
        <source>Decrease/Increase speed</source>
        <translation>Diminuisci/Aumenta velocità</translation>
    </message>
</context>
<context>
    <name>ZeGridButton</name>
    <message>
        <source>Grid</source>
        <translation>Griglia</translation>
    </message>
    <message>
        <source>Change grid</source>
        <translation>Cambia griglia</translation>
    </message>
</context>
<context>
    <name>ZeGridMenu</name>
    <message>
        <source>Matrix</source>
        <translation>Matrice</translation>
    </message>
    <message>
        <source>Not allowed</source>
        <translation>Non consentito</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
</context>
<context>
    <name>ZeSeriesDescriptionButton</name>
    <message>
        <source>PATIENT</source>
        <translation>PAZIENTE</translation>
    </message>
    <message>
        <source>Id</source>
        <translation>Id</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nome</translation>
    </message>
    <message>
        <source>Sex</source>
        <translation>Sesso</translation>
    </message>
    <message>
        <source>BirthDate</source>
        <translation>Data di nascita</translation>
    </message>
    <message>
        <source>SERIES</source>
        <translation>SERIE</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Descrizione</translation>
    </message>
    <message>
        <source>No name</source>
        <translation>Senza nome</translation>
    </message>
    <message>
        <source>Series Description Code Sequence</source>
        <translation>Sequenza dei codici della descrizione della serie</translation>
    </message>
    <message>
        <source>Series Number</source>
        <translation>Numero della serie</translation>
    </message>
    <message>
        <source>Modality</source>
        <translation>Modalità</translation>
    </message>
    <message>
        <source>Series Date</source>
        <translation>Data della serie</translation>
    </message>
    <message>
        <source>Series time</source>
        <translation>Ora della serie</translation>
    </message>
    <message>
        <source>Series Instance UID</source>
        <translation>UID di istanza della serie</translation>
    </message>
    <message>
        <source>Number of images</source>
        <translation>Numero di immagini</translation>
    </message>
    <message>
        <source>STUDY</source>
        <translation>STUDIO</translation>
    </message>
    <message>
        <source>Accession Number</source>
        <translation>Numero di accettazione</translation>
    </message>
    <message>
        <source>Study Date</source>
        <translation>Data dello studio</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Vertebra name</source>
        <translation>Nome vertebra</translation>
    </message>
    <message>
        <source>Anterior height</source>
        <translation>Altezza anteriore</translation>
    </message>
    <message>
        <source>Central height</source>
        <translation>Altezza centrale</translation>
    </message>
    <message>
        <source>Posterior height</source>
        <translation>Altezza posteriore</translation>
    </message>
    <message>
        <source>Antero-posterior ratio</source>
        <translation>Rapporto antero-posteriore</translation>
    </message>
    <message>
        <source>Middle-posterior ratio</source>
        <translation>Rapporto medio-posteriore</translation>
    </message>
    <message>
        <source>Near Vertebrae ratio</source>
        <translation>Rapporto vertebre vicine</translation>
    </message>
    <message>
        <source>No fracture suspect found</source>
        <translation>Nessun sospetto di frattura</translation>
    </message>
    <message>
        <source>Suspect</source>
        <translation>Sospetto</translation>
    </message>
    <message>
        <source>Suspect wedge fracture</source>
        <translation>Sospetta frattura a cuneo</translation>
    </message>
    <message>
        <source>Anterior height reduced of</source>
        <translation>Altezza anteriore ridotta di</translation>
    </message>
    <message>
        <source>Suspect biconcave fracture</source>
        <translation>Sospetta frattura biconcava</translation>
    </message>
    <message>
        <source>Central height reduced of</source>
        <translation>Altezza centrale ridotta di</translation>
    </message>
    <message>
        <source>Suspect crush fracture (collapse)</source>
        <translation>Sospetta frattura da schiacciamento (collasso)</translation>
    </message>
    <message>
        <source>borderline</source>
        <translation>al limite</translation>
    </message>
    <message>
        <source>mild</source>
        <translation>lieve</translation>
    </message>
    <message>
        <source>moderate</source>
        <translation>moderata</translation>
    </message>
    <message>
        <source>severe</source>
        <translation>grave</translation>
    </message>
    <message>
        <source>Not assessable: no usable pixel spacing</source>
        <translation>Non valutabile: nessuna spaziatura dei pixel utilizzabile</translation>
    </message>
</context>
<context>
    <name>InfoTab</name>
    <message>
        <source>Group</source>
        <translation>Gruppo</translation>
    </message>
    <message>
        <source>Element</source>
        <translation>Elemento</translation>
    </message>
    <message>
        <source>Tag Description</source>
        <translation>Descrizione del tag</translation>
    </message>
    <message>
        <source>VR</source>
        <translation>VR</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Valore</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Lunghezza</translation>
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
        <translation>Dump del file DICOM </translation>
    </message>
    <message>
        <source>All</source>
        <translation>Completo</translation>
    </message>
    <message>
        <source>Patient</source>
        <translation>Paziente</translation>
    </message>
    <message>
        <source>Study</source>
        <translation>Esame</translation>
    </message>
    <message>
        <source>Physician</source>
        <translation>Medico</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Immagine</translation>
    </message>
</context>
<context>
    <name>ZeReleaseNoteWidget</name>
    <message>
        <source>Zelvano - Release Notes</source>
        <translation>Zelvano - Note di rilascio</translation>
    </message>
</context>
<context>
    <name>ZePdfInternalViewer</name>
    <message>
        <source>Copy to
clipoard</source>
        <translation>Copia negli appunti</translation>
    </message>
    <message>
        <source>Open
with</source>
        <translation>Apri con</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Tipo</translation>
    </message>
    <message>
        <source>Report</source>
        <translation>Referto</translation>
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
        <translation>Lettura del referto...</translation>
    </message>
    <message>
        <source>The report %1 cannot be shown:
%2</source>
        <translation>Il referto %1 non può essere mostrato:
%2</translation>
    </message>
</context>
<context>
    <name>ZePdfViewer</name>
    <message>
        <source>REPORTS</source>
        <translation>REFERTI</translation>
    </message>
    <message>
        <source>Reports</source>
        <translation>Referti</translation>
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
        <translation>Morfometria vertebrale</translation>
    </message>
    <message>
        <source>Vertebra</source>
        <translation>Vertebra</translation>
    </message>
</context>
<context>
    <name>ZeMorphometryHelp</name>
    <message>
        <source>This tool is not clinically validated</source>
        <translation>Questo strumento non è validato clinicamente</translation>
    </message>
</context>
<context>
    <name>DicomPage</name>
    <message>
        <source>The birth date &quot;%1&quot; is not a date. Type it as YYYYMMDD or DD/MM/YYYY, or leave ANONIMOUS to export no birth date.</source>
        <translation>La data di nascita &quot;%1&quot; non è una data. Scriverla come AAAAMMGG o GG/MM/AAAA, oppure lasciare ANONIMO per non esportare la data di nascita.</translation>
    </message>
    <message>
        <source>Export options</source>
        <translation>Opzioni di esportazione</translation>
    </message>
    <message>
        <source>Anonimyze</source>
        <translation>Sostituisci dati paziente</translation>
    </message>
    <message>
        <source>Patient Name</source>
        <translation>Nome paziente</translation>
    </message>
    <message>
        <source>Patient ID</source>
        <translation>ID paziente</translation>
    </message>
    <message>
        <source>Patient BirthDate</source>
        <translation>Data di nascita del paziente</translation>
    </message>
    <message>
        <source>Institution Name</source>
        <translation>Nome dell'istituto</translation>
    </message>
    <message>
        <source>ANONIMOUS</source>
        <translation>ANONIMO</translation>
    </message>
    <message>
        <source>Prepare email with attachment</source>
        <translation>Prepara e-mail con allegato</translation>
    </message>
</context>
<context>
    <name>ImagePage</name>
    <message>
        <source>Export format</source>
        <translation>Formato di esportazione</translation>
    </message>
    <message>
        <source>Destination node</source>
        <translation>Nodo di destinazione</translation>
    </message>
    <message>
        <source>Export options</source>
        <translation>Opzioni di esportazione</translation>
    </message>
    <message>
        <source>Export measures</source>
        <translation>Esporta misure</translation>
    </message>
    <message>
        <source>Export annotations</source>
        <translation>Esporta annotazioni</translation>
    </message>
    <message>
        <source>Prepare email with attachment</source>
        <translation>Prepara e-mail con allegato</translation>
    </message>
    <message>
        <source>Image quality</source>
        <translation>Qualità immagine</translation>
    </message>
</context>
<context>
    <name>NodePage</name>
    <message>
        <source>Destionation Node</source>
        <translation>Destinazione</translation>
    </message>
    <message>
        <source>Export destination</source>
        <translation>Destinazione dell'esportazione</translation>
    </message>
    <message>
        <source>IMAGE</source>
        <translation>IMMAGINE</translation>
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
        <translation>&amp;Selezione</translation>
    </message>
    <message>
        <source>Current image</source>
        <translation>Immagine corrente</translation>
    </message>
    <message>
        <source>Current view</source>
        <translation>Vista corrente</translation>
    </message>
    <message>
        <source>Current series</source>
        <translation>Serie corrente</translation>
    </message>
    <message>
        <source>Series on current box</source>
        <translation>Serie del riquadro corrente</translation>
    </message>
    <message>
        <source>It is possible to export the current series or series on box once the CD content is analyzed.</source>
        <translation>È possibile esportare la serie corrente o le serie del riquadro una volta analizzato il contenuto del CD.</translation>
    </message>
    <message>
        <source>Check the progress bar below on the left side</source>
        <translation>Controllare la barra di avanzamento in basso a sinistra</translation>
    </message>
</context>
<context>
    <name>PacsPage</name>
    <message>
        <source>Export options</source>
        <translation>Opzioni di esportazione</translation>
    </message>
    <message>
        <source>Pacs info</source>
        <translation>Dati PACS</translation>
    </message>
    <message>
        <source>Predefined settings</source>
        <translation>Impostazioni predefinite</translation>
    </message>
    <message>
        <source>Add new</source>
        <translation>Aggiungi nuovo</translation>
    </message>
    <message>
        <source>Sender AETitle</source>
        <translation>AETitle mittente</translation>
    </message>
    <message>
        <source>Receiver AETitle</source>
        <translation>AETitle destinatario</translation>
    </message>
    <message>
        <source>Pacs address</source>
        <translation>Indirizzo PACS</translation>
    </message>
    <message>
        <source>Pacs port</source>
        <translation>Porta PACS</translation>
    </message>
</context>
<context>
    <name>VideoPage</name>
    <message>
        <source>Export format</source>
        <translation>Formato di esportazione</translation>
    </message>
    <message>
        <source>Video format</source>
        <translation>Formato video</translation>
    </message>
    <message>
        <source>Export options</source>
        <translation>Opzioni di esportazione</translation>
    </message>
    <message>
        <source>Export measures</source>
        <translation>Esporta misure</translation>
    </message>
    <message>
        <source>Export annotations</source>
        <translation>Esporta annotazioni</translation>
    </message>
</context>
<context>
    <name>ZeExportWizard</name>
    <message>
        <source>Back</source>
        <translation>Indietro</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Avanti</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Esporta</translation>
    </message>
    <message>
        <source>Choose directory to export</source>
        <translation>Scegliere la cartella di esportazione</translation>
    </message>
    <message>
        <source>ANONIMOUS</source>
        <translation>ANONIMO</translation>
    </message>
</context>
<context>
    <name>ZeLensSettings</name>
    <message>
        <source>Lens Settings</source>
        <translation>Impostazioni lente</translation>
    </message>
    <message>
        <source>Diameter</source>
        <translation>Diametro</translation>
    </message>
    <message>
        <source>Zoom level</source>
        <translation>Livello di zoom</translation>
    </message>
    <message>
        <source>Glass Border</source>
        <translation>Bordo della lente</translation>
    </message>
</context>
<context>
    <name>ZeCoreController</name>
    <message>
        <source>Images of the series that could not be loaded for printing: %1</source>
        <translation>Immagini della serie che non è stato possibile caricare per la stampa: %1</translation>
    </message>
</context>
<context>
    <name>ZePageSetup</name>
    <message>
        <source>Display</source>
        <translation>Visualizza</translation>
    </message>
    <message>
        <source>Page Setup</source>
        <translation>Imposta pagina</translation>
    </message>
    <message>
        <source>Rows</source>
        <translation>Righe</translation>
    </message>
    <message>
        <source>Columns</source>
        <translation>Colonne</translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation>Orientamento</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>Verticale</translation>
    </message>
    <message>
        <source>Landscape</source>
        <translation>Orizzontale</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Opzioni</translation>
    </message>
    <message>
        <source>Print annotations</source>
        <translation>Stampa annotazioni</translation>
    </message>
    <message>
        <source>Print localizer</source>
        <translation>Stampa localizzatore</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Anteprima</translation>
    </message>
</context>
<context>
    <name>ZePacsNode</name>
    <message>
        <source>Sender AETitle</source>
        <translation>AETitle mittente</translation>
    </message>
    <message>
        <source>Receiver AETitle</source>
        <translation>AETitle destinatario</translation>
    </message>
    <message>
        <source>Pacs address</source>
        <translation>Indirizzo PACS</translation>
    </message>
    <message>
        <source>Pacs port</source>
        <translation>Porta PACS</translation>
    </message>
</context>
<context>
    <name>ZeMediumRuntime</name>
    <message>
        <source>The Qt plugin %1 is missing from the medium.</source>
        <translation>Il plugin Qt %1 manca dal supporto.</translation>
    </message>
    <message>
        <source>The Qt plugin %1 cannot be loaded: %2</source>
        <translation>Il plugin Qt %1 non può essere caricato: %2</translation>
    </message>
    <message>
        <source>The library %1 was loaded from %2, not from the medium.</source>
        <translation>La libreria %1 è stata caricata da %2, non dal supporto.</translation>
    </message>
    <message>
        <source>The library %1 is missing from the medium; %2 was loaded instead.</source>
        <translation>La libreria %1 manca dal supporto; è stata caricata %2 al suo posto.</translation>
    </message>
    <message>
        <source>The library %1 is missing from the medium.</source>
        <translation>La libreria %1 manca dal supporto.</translation>
    </message>
</context>
<context>
    <name>ZePdfLibrary</name>
    <message>
        <source>the page has no valid size</source>
        <translation>la pagina non ha una dimensione valida</translation>
    </message>
    <message>
        <source>rendering takes longer than %1 s</source>
        <translation>il rendering richiede più di %1 s</translation>
    </message>
    <message>
        <source>the page cannot be rendered</source>
        <translation>la pagina non può essere visualizzata</translation>
    </message>
</context>
<context>
    <name>ZeNativePDFWidget</name>
    <message>
        <source>rendering takes longer than %1 s</source>
        <translation>il rendering richiede più di %1 s</translation>
    </message>
    <message>
        <source>The document %1 cannot be shown: it is damaged, locked or not a PDF file.</source>
        <translation>Il documento %1 non può essere mostrato: è danneggiato, protetto o non è un file PDF.</translation>
    </message>
    <message>
        <source>The document %1 cannot be found.</source>
        <translation>Il documento %1 non è stato trovato.</translation>
    </message>
    <message>
        <source>The document %1 has %2 pages: documents of more than %3 pages are not shown.</source>
        <translation>Il documento %1 ha %2 pagine: i documenti di più di %3 pagine non vengono mostrati.</translation>
    </message>
    <message>
        <source>Page %1 cannot be shown:
%2</source>
        <translation>La pagina %1 non può essere mostrata:
%2</translation>
    </message>
</context>
</TS>
