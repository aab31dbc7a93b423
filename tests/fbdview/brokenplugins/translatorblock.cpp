#include "sampleblock.h"

#include <QCoreApplication>
#include <QTranslator>

#include <dlfcn.h>

namespace {
// What a block's own catalogue would be, loaded.
class OwnTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
};
} // namespace

// Installs a translator of its own for each block, as if the host did not, through a
// function it looks up as it runs, which its imports do not show.
class TranslatorBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE TranslatorBlock()
    {
        using Install = bool (*)(QTranslator *);
        const auto install = reinterpret_cast<Install>(
                dlsym(RTLD_DEFAULT, "_ZN16QCoreApplication17installTranslatorEP11QTranslator"));
        if (install)
            install(&m_translator);
    }

private:
    OwnTranslator m_translator;
};

#include "translatorblock.moc"
