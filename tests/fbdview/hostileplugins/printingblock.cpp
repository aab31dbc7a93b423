#include "sampleblock.h"

#include <cstdio>
#include <iostream>

// Prints to standard output whenever it is asked anything, as a careless block might.
class PrintingBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE PrintingBlock()
    {
        std::printf("{\"valid\":true}\n");
        std::fflush(stdout);
    }

    QString checkParams() const override
    {
        std::cout << "checking" << std::endl;
        return QString();
    }
};

#include "printingblock.moc"
