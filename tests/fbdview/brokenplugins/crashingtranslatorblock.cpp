#include "sampleblock.h"

#include <QCoreApplication>
#include <QTranslator>

#include <csignal>

// Would install a catalogue of its own when edited, but crashes as the library loads.
class CrashingTranslatorBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE CrashingTranslatorBlock() = default;

    void editParam(const QString &name) override
    {
        QCoreApplication::installTranslator(&m_translator);
        SampleBlock::editParam(name);
    }

private:
    QTranslator m_translator;
};

namespace {
[[maybe_unused]] const int kCrash = [] {
    std::raise(SIGSEGV);
    return 0;
}();
} // namespace

#include "crashingtranslatorblock.moc"
