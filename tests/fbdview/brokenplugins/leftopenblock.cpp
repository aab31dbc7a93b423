#include "sampleblock.h"

// Shows its dialog with show() and returns; the dialog asks the block for its name as it
// goes, though the block may be gone by then.
class LeftOpenDialog : public QDialog
{
public:
    explicit LeftOpenDialog(CBlock *block)
        : m_block(block)
    {}
    ~LeftOpenDialog() override { setWindowTitle(m_block->blockShowName()); }

private:
    CBlock *m_block;
};

class LeftOpenBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE LeftOpenBlock() = default;

    void editParam(const QString &) override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        (new LeftOpenDialog(this))->show();
    }
};

#include "leftopenblock.moc"
