#pragma once

#include <QString>

// Desktop services the viewer asks of the system.
class ZePlatform
{
public:
    // Opens a folder in the desktop's file browser. The folder goes out as a
    // file URL, so that names holding '#', '%' or '?' open the right place.
    // The outcome is not looked at.
    static void openFolder(const QString& path);

    // The DICOM sender: "storescu" in the application's folder when that is a
    // regular executable file, else the system's "/usr/bin/storescu".
    static QString storescuPath(const QString& applicationFolder);
};
