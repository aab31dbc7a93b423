#include "alarmdelayplugin.h"

#include "alarmdelaydlg.h"
#include "delaytime.h"
#include "filterstyledlg.h"

#include <QApplication>
#include <QPointer>
#include <QThread>

namespace {
// Codes of the host's parameter editors.
constexpr int kSpinEditor = 1;
constexpr int kFilterEditor = 6;

// Widgets exist only in a widget application and on its thread; elsewhere the dialogs
// cannot be shown, and trying would abort the host.
bool canShowDialogs()
{
    const auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// The host finds a parameter's editor kind under "_ValueEditType_" and the parameter name.
QByteArray editTypeName(const char *property)
{
    return (QStringLiteral("_ValueEditType_") + QLatin1String(property)).toUtf8();
}
} // namespace

AlarmDelayPlugin::AlarmDelayPlugin()
{
    addInPort(CPort(this, QStringLiteral("I1"), PortDataType4));
    addInPort(CPort(this, QStringLiteral("IL"), PortDataType2));
    addOutPort(CPort(this, QStringLiteral("O1"), PortDataType4));
    addOutPort(CPort(this, QStringLiteral("OL"), PortDataType2));

    setInPortShowName(0, tr("告警"));
    setInPortShowName(1, tr("使能"));
    setOutPortShowName(0, tr("告警"));
    setOutPortShowName(1, tr("使能"));

    setProperty("_ShowName", blockShowName());
    // Joined once for all blocks: per block it took a fifth of the time a block takes to make.
    static const QByteArray delayTimeEditType = editTypeName("DelayTime");
    static const QByteArray filterEditType = editTypeName("Filter");
    setProperty(delayTimeEditType.constData(), kSpinEditor);
    setProperty(filterEditType.constData(), kFilterEditor);
}

AlarmDelayPlugin::~AlarmDelayPlugin() = default;

QString AlarmDelayPlugin::blockType() const
{
    return QStringLiteral("alarmdelay");
}

QString AlarmDelayPlugin::blockShowName() const
{
    // QObject's tr, not the class's: hosts and catalogues look the display name up in the
    // context "QObject", and a catalogue renames the block only through an entry there. A plain
    // tr would move it to "AlarmDelayPlugin", where no catalogue made so far has it.
    return QObject::tr("告警延迟");
}

QString AlarmDelayPlugin::paramShowName(const QString &name) const
{
    if (name == QLatin1String("Filter"))
        return tr("过滤配置");
    if (name == QLatin1String("DelayTime"))
        return tr("延迟时间(s)");
    return name;
}

QString AlarmDelayPlugin::checkParams() const
{
    if (m_filter.isEmpty())
        return tr("过滤配置不能为空");
    if (m_delayTime < kMinDelayTime)
        return tr("延迟时间不能小于0");
    return QString();
}

void AlarmDelayPlugin::editParam(const QString &name)
{
    if (!canShowDialogs())
        return;
    if (name.isEmpty()) {
        editAll();
        return;
    }

    // Every named edit shows the filter switches; the dialog has no buttons, so its
    // state is taken however it was closed. The host's event handlers run while the
    // dialog is open and may delete the block or the dialog; neither is touched then.
    QPointer<AlarmDelayPlugin> self(this);
    QPointer<FilterStyleDlg> dlg = new FilterStyleDlg(nullptr);
    dlg->setFilter(m_filter);
    dlg->exec();
    if (self && dlg)
        m_filter = dlg->getFilter();
    delete dlg;
}

void AlarmDelayPlugin::editAll()
{
    QPointer<AlarmDelayPlugin> self(this);
    QPointer<AlarmDelayDlg> dlg = new AlarmDelayDlg(nullptr);
    dlg->setDelayTime(property("DelayTime").toInt());
    dlg->setFilter(property("Filter").toString());
    if (dlg->exec() == QDialog::Accepted && self && dlg) {
        // Written by name so that the range check applies as to any other write.
        setProperty("DelayTime", dlg->getDelayTime());
        setProperty("Filter", dlg->getFilter());
    }
    delete dlg;
}

QIcon AlarmDelayPlugin::blockIcon() const
{
    return QIcon(QStringLiteral(":/icon/") + blockType() + QStringLiteral(".png"));
}

int AlarmDelayPlugin::getDelayTime() const
{
    return m_delayTime;
}

void AlarmDelayPlugin::setDelayTime(int delayTime)
{
    // The messages name the bounds. The catalogues key on their texts, which therefore stay
    // as they are: a new bound needs new texts and new catalogue entries.
    static_assert(kMinDelayTime == 0 && kMaxDelayTime == 14400, "the messages name the bounds");
    if (delayTime > kMaxDelayTime) {
        Q_EMIT signalErrorDisplay(tr("最大值为14400！！！"));
        return;
    }
    if (delayTime < kMinDelayTime) {
        Q_EMIT signalErrorDisplay(tr("最小值为0！！！"));
        return;
    }
    m_delayTime = delayTime;
}

QString AlarmDelayPlugin::getFilter() const
{
    return m_filter;
}

void AlarmDelayPlugin::setFilter(const QString &filter)
{
    m_filter = filter;
}
