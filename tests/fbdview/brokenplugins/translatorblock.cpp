#include "sampleblock.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {
// What a block's own catalogue would be, loaded.
class OwnTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
};
} // namespace

// Installs a translator of its own for each block, as if the host did not.
class TranslatorBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE TranslatorBlock() { QCoreApplication::installTranslator(&m_translator); }

private:
    OwnTranslator m_translator;
};

#include "translatorblock.moc"
