#include "kitblock.h"

#include <QTranslator>

namespace {
// What the block's own catalogue would be, once loaded.
class OwnCatalogue : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
};
} // namespace

// Installs a catalogue of its own for each block, where the host installs the catalogues.
class KitTranslator : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE KitTranslator()
        : KitBlock(QStringLiteral("kit_translator"))
    {
        QCoreApplication::installTranslator(&m_catalogue);
    }

private:
    OwnCatalogue m_catalogue;
};

#include "kit_translator.moc"
