#pragma once

#include <cblock.h>

#include <QPluginLoader>
#include <QScopedPointer>
#include <QTest>

// Loads the built alarm delay plug-in the way a host does and makes blocks from it.
class PluginFixture
{
public:
    PluginFixture()
        : m_loader(path())
    {}

    // The plug-in under test: FBD_TEST_PLUGIN when it is set, so that one test program can
    // check the builds of other tool chains and installed copies, else the one it was built for.
    static QString path()
    {
        const QString given = qEnvironmentVariable("FBD_TEST_PLUGIN");
        return given.isEmpty() ? QStringLiteral(ALARMDELAY_PLUGIN_PATH) : given;
    }

    // The root instance, or null with a test failure message.
    QObject *root()
    {
        QObject *instance = m_loader.instance();
        if (!instance)
            qWarning("cannot load %s: %s",
                     qPrintable(m_loader.fileName()),
                     qPrintable(m_loader.errorString()));
        return instance;
    }

    // A new block from the class's invokable constructor; the caller owns it.
    CBlock *newBlock()
    {
        QObject *instance = root();
        if (!instance)
            return nullptr;
        return qobject_cast<CBlock *>(instance->metaObject()->newInstance());
    }

    QPluginLoader &loader() { return m_loader; }

private:
    QPluginLoader m_loader;
};
