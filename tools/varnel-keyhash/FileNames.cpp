// SPDX-License-Identifier: Apache-2.0
#include "FileNames.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>

namespace varnel {

std::string nameBytes(const QString &name)
{
#if defined(_WIN32)
    return name.toUtf8().toStdString();
#else
    return name.toUtf8().toStdString();
#endif
}

QString nameFromBytes(const std::string &bytes)
{
    const QByteArray data(bytes.data(), static_cast<int>(bytes.size()));
#if defined(_WIN32)
    return QString::fromUtf8(data);
#else
    return QString::fromUtf8(data);
#endif
}

QStringList expandWildcards(const QStringList &arguments)
{
    QStringList expanded;
    for (const QString &argument : arguments) {
        const bool wild = argument.contains('*') || argument.contains('?');
        if (!wild || argument == "-" || QFileInfo::exists(argument)) {
            expanded << argument;
            continue;
        }
        const auto slash = std::max(argument.lastIndexOf('/'), argument.lastIndexOf('\\'));
        const QString folder = argument.left(slash + 1);
        const QString pattern = argument.mid(slash + 1);
        QStringList matches;
        if (!folder.contains('*') && !folder.contains('?')) {
            matches = QDir(folder.isEmpty() ? QString(".") : folder)
                          .entryList({pattern}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                     QDir::Name | QDir::IgnoreCase);
        }
        if (matches.isEmpty()) {
            expanded << argument;
            continue;
        }
        for (const QString &match : matches)
            expanded << folder + match;
    }
    return expanded;
}

} // namespace varnel
