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
        : m_loader(QStringLiteral(ALARMDELAY_PLUGIN_PATH))
    {}

    // The root instance, or null with a test failure message.
    QObject *root()
    {
        QObject *instance = m_loader.instance();
        if (!instance)
            qWarning("cannot load %s: %s",
                     ALARMDELAY_PLUGIN_PATH,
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
