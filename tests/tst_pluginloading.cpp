#include "pluginfixture.h"

#include <QDirIterator>
#include <QImage>
#include <QJsonObject>
#include <QLibrary>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QWidget>

namespace {
// Every path under ":/", folders included.
QStringList resourcePaths()
{
    QStringList paths;
    QDirIterator it(QStringLiteral(":/"),
                    QDir::AllEntries | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    paths.sort();
    return paths;
}

// A property's flag word as moc wrote it into the class's meta-object data: the header's
// properties entry gives where the table starts; each row begins with name, type and flags.
uint propertyFlags(const QMetaObject *mo, int ownIndex)
{
    const uint *data = mo->d.data;
    const uint revision = data[0];
    const uint table = data[7];
    const uint rowSize = revision >= 9 ? 5 : 3;
    return data[table + uint(ownIndex) * rowSize + 2];
}
} // namespace

class PluginLoadingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void metadata();
    void entryPoints();
    void rootInstance();
    void casts();
    void metaObject();
    void newInstance();
    void propertiesByName();
    void resources();

private:
    QStringList m_resourcesBefore;
};

void PluginLoadingTest::initTestCase()
{
    qInfo("plug-in under test: %s", qPrintable(PluginFixture::path()));
    QVERIFY2(QFileInfo::exists(PluginFixture::path()), qPrintable(PluginFixture::path()));
    // Before anything here loads the plug-in, but with the Qt libraries it links loaded, as
    // in a host: they register resources of their own.
    QVERIFY(QWidget::staticMetaObject.className());
    m_resourcesBefore = resourcePaths();
}

void PluginLoadingTest::metadata()
{
    QPluginLoader loader(PluginFixture::path());
    const QJsonObject meta = loader.metaData();
    // Exactly what Qt writes for Q_PLUGIN_METADATA(IID ...) and nothing of ours: the
    // architecture the plug-in needs has another name on each Qt.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const QString architecture = QStringLiteral("archlevel");
#else
    const QString architecture = QStringLiteral("archreq");
#endif
    QStringList members{QStringLiteral("IID"),
                        QStringLiteral("className"),
                        QStringLiteral("debug"),
                        QStringLiteral("version"),
                        architecture};
#if QT_VERSION < QT_VERSION_CHECK(5, 12, 0)
    // Qt's binary JSON record holds the empty object of the metadata file that is not given;
    // the CBOR record of later Qt leaves it out.
    members.append(QStringLiteral("MetaData"));
#endif
    members.sort();
    QCOMPARE(meta.keys(), members);
    QCOMPARE(meta.value(QLatin1String("IID")).toString(), QStringLiteral("FBD Interface/1.0"));
    QCOMPARE(meta.value(QLatin1String("className")).toString(), QStringLiteral("AlarmDelayPlugin"));
    QVERIFY(meta.value(QLatin1String("debug")).isBool());
    // The toolkit records the major and minor version it was built with.
    QCOMPARE(meta.value(QLatin1String("version")).toInt(), QT_VERSION & 0xffff00);
    QVERIFY(meta.value(QLatin1String("MetaData")).toObject().isEmpty());
    // Reading the metadata must not create the root instance.
    QVERIFY(!loader.isLoaded());
}

void PluginLoadingTest::entryPoints()
{
    QLibrary library(PluginFixture::path());
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    QVERIFY(library.resolve("qt_plugin_instance"));
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Qt 6: the record comes as data and size, and begins with the header of its format.
    using QueryMetadata = QPluginMetaData (*)();
    auto query = reinterpret_cast<QueryMetadata>(library.resolve("qt_plugin_query_metadata_v2"));
    QVERIFY(query);
    QVERIFY(!library.resolve("qt_plugin_query_metadata"));
    const QPluginMetaData record = query();
    QCOMPARE(query().data, record.data);
    QVERIFY(record.size > sizeof(QPluginMetaData::Header));
    const auto *header = static_cast<const QPluginMetaData::Header *>(record.data);
    QCOMPARE(header->version, QPluginMetaData::CurrentMetaDataVersion);
    QCOMPARE(int(header->qt_major_version), QT_VERSION_MAJOR);
    QCOMPARE(int(header->qt_minor_version), QT_VERSION_MINOR);
#else
    // Qt 5: the record is found by its magic text, followed by CBOR.
    using QueryMetadata = const char *(*)();
    auto query = reinterpret_cast<QueryMetadata>(library.resolve("qt_plugin_query_metadata"));
    QVERIFY(query);
    QVERIFY(!library.resolve("qt_plugin_query_metadata_v2"));
    const char *record = query();
    QCOMPARE(query(), record);
    QVERIFY(qstrncmp(record, "QTMETADATA !", 12) == 0);
#endif
}

void PluginLoadingTest::rootInstance()
{
    PluginFixture fixture;
    QObject *first = fixture.root();
    QVERIFY(first);
    QCOMPARE(fixture.root(), first);
    QVERIFY(!first->parent());

    first->setProperty("DelayTime", 300);
    delete first;

    QObject *second = fixture.root();
    QVERIFY(second);
    QCOMPARE(second->property("DelayTime").toInt(), 120);
    QCOMPARE(second->property("Filter").toString(), QString());
    QCOMPARE(fixture.root(), second);
}

void PluginLoadingTest::casts()
{
    PluginFixture fixture;
    QObject *root = fixture.root();
    QVERIFY(root);

    CBlock *block = qobject_cast<CBlock *>(root);
    QVERIFY(block);
    QCOMPARE(static_cast<QObject *>(block), root);
    QCOMPARE(root->qt_metacast(nullptr), nullptr);
    QCOMPARE(root->qt_metacast("AlarmDelayPlugin"), static_cast<void *>(root));
    QCOMPARE(root->qt_metacast("FBD Interface/1.0"), static_cast<void *>(block));
    QCOMPARE(root->qt_metacast("CBlock"), static_cast<void *>(block));
    QCOMPARE(root->qt_metacast("QObject"), static_cast<void *>(root));
    QCOMPARE(root->qt_metacast("AlarmDelayDlg"), nullptr);
    QVERIFY(root->inherits("CBlock"));
}

void PluginLoadingTest::metaObject()
{
    PluginFixture fixture;
    QObject *root = fixture.root();
    QVERIFY(root);
    const QMetaObject *mo = root->metaObject();

    QCOMPARE(mo->className(), "AlarmDelayPlugin");
    QCOMPARE(mo->superClass(), &CBlock::staticMetaObject);
    // Nothing of its own but two properties and one constructor.
    QCOMPARE(mo->methodCount(), mo->methodOffset());
    QCOMPARE(mo->methodOffset(), CBlock::staticMetaObject.methodCount());
    QCOMPARE(mo->enumeratorCount(), mo->enumeratorOffset());
    QCOMPARE(mo->enumeratorOffset(), CBlock::staticMetaObject.enumeratorCount());
    QCOMPARE(mo->classInfoCount(), mo->classInfoOffset());
    QCOMPARE(mo->classInfoOffset(), CBlock::staticMetaObject.classInfoCount());
    QCOMPARE(mo->propertyOffset(), CBlock::staticMetaObject.propertyCount());
    QCOMPARE(mo->propertyCount() - mo->propertyOffset(), 2);

    // Readable, writable, the standard setter name, designable, scriptable, stored, user;
    // Qt 5 also marks EDITABLE as resolved at run time, a flag Qt 6 no longer has.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const uint flags = 0x00115103;
#else
    const uint flags = 0x00195103;
#endif
    const char *names[] = {"DelayTime", "Filter"};
    const char *typeNames[] = {"int", "QString"};
    const int types[] = {QMetaType::Int, QMetaType::QString};
    for (int i = 0; i < 2; ++i) {
        const QMetaProperty p = mo->property(mo->propertyOffset() + i);
        QCOMPARE(p.name(), names[i]);
        QCOMPARE(p.typeName(), typeNames[i]);
        QCOMPARE(p.userType(), types[i]);
        QCOMPARE(QString::number(propertyFlags(mo, i), 16), QString::number(flags, 16));
        QVERIFY(p.isReadable());
        QVERIFY(p.isWritable());
        QVERIFY(p.isStored());
        QVERIFY(p.isDesignable());
        QVERIFY(p.isScriptable());
        QVERIFY(p.isUser());
        QVERIFY(!p.isResettable());
        QVERIFY(!p.hasNotifySignal());
        QVERIFY(!p.isConstant());
        QVERIFY(!p.isFinal());
        QVERIFY(!p.isEnumType());
    }

    QCOMPARE(mo->constructorCount(), 1);
    const QMetaMethod constructor = mo->constructor(0);
    QCOMPARE(constructor.methodSignature(), QByteArray("AlarmDelayPlugin()"));
    QCOMPARE(constructor.parameterCount(), 0);
    QCOMPARE(constructor.name(), QByteArray("AlarmDelayPlugin"));
    QCOMPARE(constructor.methodType(), QMetaMethod::Constructor);
    QCOMPARE(constructor.access(), QMetaMethod::Public);
}

void PluginLoadingTest::newInstance()
{
    PluginFixture fixture;
    QObject *root = fixture.root();
    QVERIFY(root);
    root->setProperty("DelayTime", 10);

    QScopedPointer<QObject> block(root->metaObject()->newInstance());
    QVERIFY(block);
    QVERIFY(block.data() != root);
    QVERIFY(!block->parent());
    QVERIFY(qobject_cast<CBlock *>(block.data()));
    QCOMPARE(block->property("DelayTime").toInt(), 120);
    QCOMPARE(root->property("DelayTime").toInt(), 10);

    QCOMPARE(root->metaObject()->newInstance(Q_ARG(int, 1)), nullptr);
    QCOMPARE(root->metaObject()->newInstance(QArgument<QObject *>("QObject*", root)), nullptr);
}

void PluginLoadingTest::propertiesByName()
{
    PluginFixture fixture;
    QScopedPointer<CBlock> block(fixture.newBlock());
    QVERIFY(block);
    QSignalSpy errors(block.data(), SIGNAL(signalErrorDisplay(QString)));

    QVERIFY(block->setProperty("DelayTime", 14400));
    QVERIFY(block->setProperty("Filter", QStringLiteral("x")));
    QCOMPARE(block->property("DelayTime").toInt(), 14400);
    QCOMPARE(block->property("Filter").toString(), QStringLiteral("x"));
    QCOMPARE(errors.count(), 0);

    // A refused value still reaches the setter: the property system reports the write as done.
    block->setProperty("DelayTime", 14401);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(block->property("DelayTime").toInt(), 14400);

    // A name the class does not declare becomes a dynamic property and reaches no setter.
    const int dynamicCount = block->dynamicPropertyNames().size();
    QVERIFY(!block->setProperty("delaytime", 5));
    QCOMPARE(block->dynamicPropertyNames().size(), dynamicCount + 1);
    QCOMPARE(block->property("DelayTime").toInt(), 14400);
    QCOMPARE(errors.count(), 1);
}

void PluginLoadingTest::resources()
{
    QLibrary library(PluginFixture::path());
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    // Loading adds the icon and its folder, and nothing else anywhere under ":/".
    QStringList added;
    const QStringList after = resourcePaths();
    for (const QString &path : after) {
        if (!m_resourcesBefore.contains(path))
            added.append(path);
    }
    QCOMPARE(added,
             (QStringList{QStringLiteral(":/icon"), QStringLiteral(":/icon/alarmdelay.png")}));
    QVERIFY(QFileInfo(QStringLiteral(":/icon")).isDir());
    const QImage icon(QStringLiteral(":/icon/alarmdelay.png"));
    QCOMPARE(icon.size(), QSize(30, 30));
}

QTEST_GUILESS_MAIN(PluginLoadingTest)
#include "tst_pluginloading.moc"
