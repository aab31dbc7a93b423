#include "pluginfixture.h"

#include <QJsonObject>
#include <QLibrary>
#include <QMetaProperty>
#include <QSignalSpy>

class PluginLoadingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void metadata();
    void entryPoints();
    void rootInstance();
    void casts();
    void metaObject();
    void newInstance();
    void propertiesByName();
};

void PluginLoadingTest::metadata()
{
    QPluginLoader loader(QStringLiteral(ALARMDELAY_PLUGIN_PATH));
    const QJsonObject meta = loader.metaData();
    QCOMPARE(meta.value(QLatin1String("IID")).toString(), QStringLiteral("FBD Interface/1.0"));
    QCOMPARE(meta.value(QLatin1String("className")).toString(), QStringLiteral("AlarmDelayPlugin"));
    QVERIFY(meta.value(QLatin1String("debug")).isBool());
    // The toolkit records the major and minor version it was built with.
    QCOMPARE(meta.value(QLatin1String("version")).toInt(), QT_VERSION & 0xffff00);
    QVERIFY(meta.value(QLatin1String("MetaData")).toObject().isEmpty());
    // The architecture the plug-in needs has another name on each Qt.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const QLatin1String architecture("archlevel"), other("archreq");
#else
    const QLatin1String architecture("archreq"), other("archlevel");
#endif
    QVERIFY2(meta.contains(architecture), qPrintable(meta.keys().join(QLatin1Char(' '))));
    QVERIFY(!meta.contains(other));
    // Reading the metadata must not create the root instance.
    QVERIFY(!loader.isLoaded());
}

void PluginLoadingTest::entryPoints()
{
    QLibrary library(QStringLiteral(ALARMDELAY_PLUGIN_PATH));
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
    QCOMPARE(mo->methodCount(), mo->methodOffset());
    QCOMPARE(mo->enumeratorCount(), mo->enumeratorOffset());
    QCOMPARE(mo->classInfoCount(), mo->classInfoOffset());
    QCOMPARE(mo->propertyCount() - mo->propertyOffset(), 2);

    const char *names[] = {"DelayTime", "Filter"};
    const int types[] = {QMetaType::Int, QMetaType::QString};
    for (int i = 0; i < 2; ++i) {
        const QMetaProperty p = mo->property(mo->propertyOffset() + i);
        QCOMPARE(p.name(), names[i]);
        QCOMPARE(p.userType(), types[i]);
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
    }

    QCOMPARE(mo->constructorCount(), 1);
    QCOMPARE(mo->constructor(0).parameterCount(), 0);
    QCOMPARE(mo->constructor(0).name(), QByteArray("AlarmDelayPlugin"));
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

QTEST_GUILESS_MAIN(PluginLoadingTest)
#include "tst_pluginloading.moc"
