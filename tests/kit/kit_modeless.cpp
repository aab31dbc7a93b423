#include "kitblock.h"

// Opens its dialog with open() and returns at once, before the user has closed it.
class KitModeless : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE KitModeless()
        : KitBlock(QStringLiteral("kit_modeless"))
    {}

    void editParam(const QString &) override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        auto *dialog = new QDialog;
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    }
};

#include "kit_modeless.moc"
