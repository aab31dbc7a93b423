#include "sampleblock.h"

#include <QTranslator>

// Translates its name with a catalogue of its own, which it loads but never installs, so
// that no translator change shows while it runs.
class TranslatorLoadBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE TranslatorLoadBlock() = default;

    QString blockShowName() const override
    {
        QTranslator own;
        if (own.load(QStringLiteral("sample_en"), QStringLiteral(":/i18n")))
            return own.translate("TranslatorLoadBlock", "Sample");
        return SampleBlock::blockShowName();
    }
};

#include "translatorloadblock.moc"
