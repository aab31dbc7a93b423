// Prints each argument that QLocale takes for a language, one a line. The kit refuses a
// catalogue named for anything else: QTranslator looks catalogues up by the locale's
// names, so a host would never load it.
#include <QLocale>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (QLocale(QString::fromLatin1(argv[i])).language() != QLocale::C)
            std::printf("%s\n", argv[i]);
    }
    return 0;
}
