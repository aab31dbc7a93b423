#include "pulsecounterblock.h"

#include "pulsecounterdlg.h"

#include <QApplication>
#include <QPointer>
#include <QThread>

namespace {
constexpr int kMinLimit = 1;
constexpr int kMaxLimit = 9999;
constexpr int kMaxLabelLength = 32;

// Editor kinds for the parameters. The host defines what each code means; take the codes
// from its documentation.
constexpr int kNumberEditor = 1;
constexpr int kTextEditor = 2;
} // namespace

PulseCounterBlock::PulseCounterBlock()
{
    addInPort(CPort(this, QStringLiteral("CU"), PortDataType2));
    addInPort(CPort(this, QStringLiteral("R"), PortDataType2));
    addOutPort(CPort(this, QStringLiteral("Q"), PortDataType2));
    setInPortShowName(0, tr("计数"));
    setInPortShowName(1, tr("复位"));
    setOutPortShowName(0, tr("到达"));

    setProperty("_ShowName", blockShowName());
    setProperty("_ValueEditType_Limit", kNumberEditor);
    setProperty("_ValueEditType_Label", kTextEditor);
}

QString PulseCounterBlock::blockType() const
{
    return QStringLiteral("pulse_counter");
}

QString PulseCounterBlock::blockShowName() const
{
    return tr("脉冲计数器");
}

QString PulseCounterBlock::paramShowName(const QString &name) const
{
    if (name == QLatin1String("Limit"))
        return tr("计数上限");
    if (name == QLatin1String("Label"))
        return tr("标签");
    return QString();
}

QString PulseCounterBlock::checkParams() const
{
    if (m_label.size() > kMaxLabelLength)
        return tr("标签不能超过 %1 个字符").arg(kMaxLabelLength);
    return QString();
}

void PulseCounterBlock::setLimit(int limit)
{
    if (limit < kMinLimit || limit > kMaxLimit) {
        Q_EMIT signalErrorDisplay(tr("计数上限必须在 %1 到 %2 之间").arg(kMinLimit).arg(kMaxLimit));
        return;
    }
    m_limit = limit;
}

void PulseCounterBlock::editParam(const QString &name)
{
    Q_UNUSED(name) // one dialog edits both parameters
    // Dialogs need a widget application and its thread; elsewhere the edit changes nothing.
    const auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return;

    QPointer<PulseCounterBlock> self(this);
    QPointer<PulseCounterDlg> dialog = new PulseCounterDlg;
    dialog->setLimit(m_limit);
    dialog->setLabel(m_label);
    const int result = dialog->exec();
    // The host may delete the block or the dialog while the dialog's event loop runs.
    if (self && dialog && result == QDialog::Accepted) {
        setProperty("Limit", dialog->limit());
        setProperty("Label", dialog->label());
    }
    delete dialog;
}

QIcon PulseCounterBlock::blockIcon() const
{
    return QIcon(QStringLiteral(":/icon/pulse_counter.png"));
}
