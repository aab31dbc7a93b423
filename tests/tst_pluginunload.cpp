#include <QFile>
#include <QImage>
#include <QPluginLoader>
#include <QTest>

// Runs in a process of its own: once a library is opened with Qt's default plug-in
// hints it stays mapped for the life of the process.
class PluginUnloadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void iconFollowsLoading();
};

void PluginUnloadTest::iconFollowsLoading()
{
    const QString iconPath = QStringLiteral(":/icon/alarmdelay.png");
    QVERIFY(!QFile::exists(iconPath));

    for (int cycle = 0; cycle < 3; ++cycle) {
        QPluginLoader loader(QStringLiteral(ALARMDELAY_PLUGIN_PATH));
        loader.setLoadHints({});
        QVERIFY(!QFile::exists(iconPath));
        QVERIFY2(loader.instance(), qPrintable(loader.errorString()));
        QVERIFY(QFile::exists(iconPath));
        const QImage icon(iconPath);
        QCOMPARE(icon.size(), QSize(30, 30));
        QVERIFY(icon.hasAlphaChannel());
        QVERIFY(loader.unload());
        QVERIFY(!QFile::exists(iconPath));
    }
}

QTEST_GUILESS_MAIN(PluginUnloadTest)
#include "tst_pluginunload.moc"
