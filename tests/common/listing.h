// SPDX-License-Identifier: MIT
// What a folder holds, for the tests that hold a folder to be left as it
// was: a file or folder made, rewritten or removed shows.
#pragma once

#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

namespace common {

// Every entry under dir, with its size, inode and modification time; sorted.
inline QStringList listing(const QString& dir)
{
    QStringList entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info { };
        if (lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        entries << path
                + QStringLiteral(" %1 %2 %3.%4")
                      .arg(qint64(info.st_size))
                      .arg(quint64(info.st_ino))
                      .arg(qint64(info.st_mtim.tv_sec))
                      .arg(qint64(info.st_mtim.tv_nsec));
    }
    entries.sort();
    return entries;
}

} // namespace common
