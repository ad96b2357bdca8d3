// SPDX-License-Identifier: Apache-2.0
// A host application of an installed libVarnel: prints the key hash of the
// PEM public key file named on its command line, and the version of the
// library that it runs with.

#include <KeyHashHelper.h>
#include <VarnelLib.h>

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s KEY-FILE\n", argv[0]);
        return 2;
    }
    const QString hash = KeyHashHelper::getKeyHash(QString::fromLocal8Bit(argv[1]));
    if (hash.isNull()) {
        std::fprintf(stderr, "%s: %s: cannot be opened\n", argv[0], argv[1]);
        return 1;
    }
    std::printf("%s\nlibVarnel %s\n", hash.toLatin1().constData(), VarnelLib::getVersion());
    return 0;
}
