#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

// What ffprobe reads back from the first video stream of a file: codec_name,
// width, height, r_frame_rate and nb_read_frames (the frames decoded).
inline QMap<QString, QString> ffprobeVideo(const QString& file)
{
    QMap<QString, QString> values;
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                 "stream=codec_name,width,height,r_frame_rate,nb_read_frames", "-of", "default=noprint_wrappers=1",
                 file});
    if (!probe.waitForFinished(120000) || probe.exitCode() != 0)
        return values;
    for (const QString& line : QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return values;
}
