#include "KeyFile.h"

#include <QtCore/QByteArray>

#include <cstdio>

namespace varnel {

FilePtr openKeyFile(const QString &path)
{
    // The C library would stop at a zero character and open another file.
    if (path.contains(QChar(u'\0')))
        return nullptr;
#if defined(_WIN32)
    // fopen reads a narrow path in the ANSI code page, which cannot name every
    // file; the UTF-16 form can.
    return FilePtr(_wfopen(reinterpret_cast<const wchar_t *>(path.utf16()), L"r"));
#else
    const QByteArray fileName = path.toUtf8();
    return FilePtr(std::fopen(fileName.constData(), "r"));
#endif
}

} // namespace varnel
