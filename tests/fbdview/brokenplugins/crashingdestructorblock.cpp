#include "sampleblock.h"

#include <csignal>

// Crashes as a block goes whose icon was asked for: in a step after the icon was drawn.
class CrashingDestructorBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE CrashingDestructorBlock() = default;
    ~CrashingDestructorBlock() override
    {
        if (m_iconShown)
            std::raise(SIGSEGV);
    }

    QIcon blockIcon() const override
    {
        m_iconShown = true;
        return SampleBlock::blockIcon();
    }

private:
    mutable bool m_iconShown = false;
};

#include "crashingdestructorblock.moc"
