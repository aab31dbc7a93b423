#include <QObject>
#include <QtPlugin>

// A Qt plug-in that exports data besides its entry points: a variable, a zeroed one and a
// constant. The export check must refuse each of them.
extern "C" {
Q_DECL_EXPORT int exported_table[] = {1, 2};
Q_DECL_EXPORT int exported_counter;
Q_DECL_EXPORT extern const int exported_constant;
const int exported_constant = 3;
}

class ExportingDataPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
};

#include "exportingdataplugin.moc"
