#ifndef PROCSTATUS_H
#define PROCSTATUS_H

#include <QByteArray>
#include <QFile>
#include <QString>

// A memory field of /proc/<process>/<file> in bytes, -1 if it cannot be read.
// process is a pid or "self"; file is "status" (VmRSS, VmHWM, ...) or
// "smaps_rollup" (Pss, Anonymous, ...), both of which give kB.
inline qint64 procMemoryBytes(const QString &process, const char *field, const char *file = "status")
{
    QFile status(QStringLiteral("/proc/%1/%2").arg(process, QLatin1String(file)));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith(prefix))
            continue;
        // "VmHWM:     123456 kB"
        const QList<QByteArray> words = line.mid(prefix.size()).simplified().split(' ');
        bool ok = false;
        const qint64 kilobytes = words.value(0).toLongLong(&ok);
        return ok ? kilobytes * 1024 : -1;
    }
    return -1;
}

#endif
